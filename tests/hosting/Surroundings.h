// The ports and the trace output of a server that runs inside the test.
#pragma once

#include "source/Servers/Out/Server/zcsSocket.h"

#include <zcsCompanionHost.h>

#include <netinet/in.h>

#include <gmock/gmock.h>

#include <sstream>

/// A free port that is handed to nobody else. A server can still take it, until this socket listens.
struct ReservedPort {
    ReservedPort()
    {
        EXPECT_TRUE(socket.Bind(0));
        socklen_t size = sizeof address;
        getsockname(socket.Descriptor(), reinterpret_cast<sockaddr*>(&address), &size);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }

    std::string Text() const { return std::to_string(ntohs(address.sin_port)); }

    CzcsSocket socket = CzcsSocket::Create();
    sockaddr_in address{};
};

using Lines = std::vector<std::string>;

/// What is traced under `mask` while `work` runs: each line's tag, a space and its text.
template <typename Work>
Lines Traced(u32 mask, Work work)
{
    constexpr std::size_t kStampLength = sizeof "2000-01-01 00:00:00.000";

    testing::internal::CaptureStderr();
    companion::SetTraceMask(mask);
    work();
    companion::SetTraceMask(0);

    std::istringstream output(testing::internal::GetCapturedStderr());
    Lines lines;
    for (std::string line; std::getline(output, line);)
        lines.push_back(line.substr(kStampLength));
    return lines;
}
