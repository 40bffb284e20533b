#pragma once

#include "ku/qlb/Types.h"

#include <atomic>
#include <span>
#include <utility>

/// Owns a TCP socket that never blocks, or none. Failures leave their reason in errno.
class CzcsSocket {
public:
    CzcsSocket() = default;
    CzcsSocket(CzcsSocket&& other) noexcept : m_Descriptor(std::exchange(other.m_Descriptor, kNone)) {}
    ~CzcsSocket();

    CzcsSocket& operator=(CzcsSocket other) noexcept
    {
        std::swap(m_Descriptor, other.m_Descriptor);
        return *this;
    }

    static CzcsSocket Create();

    explicit operator bool() const { return m_Descriptor != kNone; }
    int Descriptor() const { return m_Descriptor; }

    /// To every local address. A port that an earlier run has just left can be had at once.
    bool Bind(u16 port);
    bool Listen(int backlog);

    /// The connection sends without delay.
    CzcsSocket Accept();

    /// Takes what has arrived, at most `room`, and moves `room` past it. False once the connection has ended.
    bool Receive(std::span<u8>& room);

    /// The most pieces that one SendSome takes, the least that any system must take in one call; those beyond wait
    /// for the next.
    static constexpr std::size_t kMostPieces = 16;

    /// Sends of the pieces, one after the other, what there is room for now, and gives how many bytes that was in
    /// `sent`. False once the connection has failed.
    bool SendSome(std::span<const std::span<const u8>> pieces, std::size_t& sent);

    /// Ends both directions, which wakes whoever is polling the socket.
    void Shutdown();

private:
    static constexpr int kNone = -1;

    explicit CzcsSocket(int descriptor);

    void SwitchOn(int level, int option);

    int m_Descriptor = kNone;
};

/// A descriptor that a poll sees as readable from a raise until the next clear, so that one poll can wait for sockets
/// and for news at once. Any task may raise it.
class CzcsWakeup {
public:
    CzcsWakeup();
    ~CzcsWakeup();
    CzcsWakeup(const CzcsWakeup&) = delete;
    CzcsWakeup& operator=(const CzcsWakeup&) = delete;

    /// -1 when there are no descriptors left to make it with; a poll must then look for news by itself now and then.
    int Descriptor() const { return m_Ends[0]; }

    void Raise();

    /// What was raised before is seen by whoever looks after the clear.
    void Clear();

private:
    int m_Ends[2] = {-1, -1}; // read, write
    std::atomic<bool> m_Raised = false;
};
