// One listener of the notification channel: its connection, and the frames that it has yet to take.
#pragma once

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/Vector.h"
#include "source/Servers/Out/Server/zcsSocket.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>

/// One notification as it goes on the wire, a U32 length and the saved change list. It is held once for every listener
/// that it is for, until the last of them has taken it or been closed.
class CzcsFrame : ku::qlb::Noncopyable {
public:
    /// Throws std::bad_alloc.
    explicit CzcsFrame(std::span<const u8> changes);

    std::span<const u8> Bytes() const { return {m_Bytes.begin(), m_Bytes.size()}; }

private:
    ku::qlb::Vector<u8> m_Bytes;
};

/// A listener's connection, and its backlog: the frames queued for it that it has not taken whole, the one that is
/// being sent first. Only the sending task queues and sends; any task may close it.
class CzcsListener : ku::qlb::Noncopyable {
public:
    using Clock = std::chrono::steady_clock;

    explicit CzcsListener(CzcsSocket connection) : m_Connection(std::move(connection)) {}
    ~CzcsListener();

    /// What the backlogs of all listeners hold besides the frames, which they share: a reference for each frame in
    /// each backlog, counted as this many bytes.
    static constexpr std::size_t kEntryCost = 32;
    static std::size_t HeldByAll() { return s_Entries * kEntryCost; }

    int Descriptor() const { return m_Connection.Descriptor(); }
    bool IsClosed() const { return m_Closed; }

    /// Ends the connection both ways, which wakes a poll on it. The backlog goes when the sending task next sends.
    void Close();

    // For the sending task alone.

    /// Closes the listener instead, and lets its backlog go, when the frame would wait behind more than the bound.
    /// Throws std::bad_alloc.
    void Queue(std::shared_ptr<const CzcsFrame> frame);

    bool HasBacklog() const { return !m_Backlog.empty(); }
    std::size_t BacklogLength() const { return m_Backlog.size(); }

    /// Closes the listener, and lets its backlog go at once.
    void Drop();

    /// Sends what there is room for. A send that fails, or a frame that has not gone whole by the deadline that began
    /// with its sending, closes the listener. A closed listener lets its backlog go.
    void Send(Clock::time_point now);

    /// That of the frame that is being sent.
    Clock::time_point Deadline() const { return m_Deadline; }

private:
    /// The first frame's sending begins, and its deadline with it.
    void Begin(Clock::time_point now);
    void LetGo();

    CzcsSocket m_Connection;
    std::atomic<bool> m_Closed = false;

    static inline std::atomic<std::size_t> s_Entries = 0; // of every backlog together

    std::deque<std::shared_ptr<const CzcsFrame>> m_Backlog;
    std::size_t m_Waiting = 0;    // the bytes of the frames behind the first
    std::span<const u8> m_Unsent; // of the first frame; empty until its sending begins
    Clock::time_point m_Deadline;
};
