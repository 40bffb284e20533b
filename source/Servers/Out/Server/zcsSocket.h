#pragma once

#include "ku/qlb/Types.h"

#include <chrono>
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

    /// Sends both pieces whole. False when that fails, or is not done by `deadline`, however the peer takes them.
    bool Send(std::span<const u8> head, std::span<const u8> body, std::chrono::steady_clock::time_point deadline);

    /// Ends both directions, which wakes whoever is polling the socket.
    void Shutdown();

private:
    static constexpr int kNone = -1;

    explicit CzcsSocket(int descriptor);

    void SwitchOn(int level, int option);

    int m_Descriptor = kNone;
};
