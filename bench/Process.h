#pragma once

#include "ku/qlb/Noncopyable.h"
#include "platform/host/Require.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>

namespace bench {

/// A child process that does `work`, and ends with this object or with its parent. No other thread may be running.
class Process : ku::qlb::Noncopyable {
public:
    template <typename Work>
    explicit Process(Work work) : m_ID(fork())
    {
        host::Require(m_ID >= 0, "fork");
        if (m_ID != 0)
            return;

        prctl(PR_SET_PDEATHSIG, SIGKILL);
        try {
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zcsbench: %s\n", error.what());
        }
        _exit(1);
    }

    ~Process()
    {
        kill(m_ID, SIGTERM);
        waitpid(m_ID, nullptr, 0);
    }

    pid_t ID() const { return m_ID; }

private:
    const pid_t m_ID;
};

} // namespace bench
