// Injecting allocation failures, and seeing the lockdown that follows.
#pragma once

#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Common/zcsOutOfMemory.h"
#include "tests/support/FaultKinds.h"

#include <symLib.h>
#include <zcsCompanionHost.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

/// Fails one site, of either kind, for as long as this object lives. Every site that is passed meanwhile must be of
/// its kind, or the test fails.
class InjectedFault {
public:
    /// The site is passed `skip` times first, and then fails once.
    InjectedFault(const std::string& path, int number, int skip = 0)
        : m_Site('"' + path + '"' + std::to_string(number)), m_Countdown(skip)
    {
        s_Armed = this;
        symAdd(sysSymTbl, companion::kFaultHookSymbol, reinterpret_cast<void*>(&Hook));
        zcsRefreshHook();
    }

    ~InjectedFault()
    {
        symRemove(sysSymTbl, companion::kFaultHookSymbol);
        zcsRefreshHook();
    }

    bool Fired() const { return m_Countdown < 0; }

private:
    static int Hook(const char* text)
    {
        const std::string_view site = text;
        if (const std::string wrong = WrongKind(site); !wrong.empty()) {
            ADD_FAILURE() << wrong;
            return 0;
        }
        if (!site.ends_with(s_Armed->m_Site) || s_Armed->m_Countdown-- != 0)
            return 0;
        if (!site.starts_with("TestHookNT"))
            throw std::bad_alloc();
        return 1;
    }

    static inline InjectedFault* s_Armed = nullptr;

    const std::string m_Site;
    std::atomic<int> m_Countdown;
};

/// Holds the thread that passes a fault site, after `skip` passes, until the test resumes it. The site does not fail.
class PausedSite {
public:
    PausedSite(const std::string& path, int number, int skip = 0)
        : m_Site('"' + path + '"' + std::to_string(number)), m_Left(skip)
    {
        s_Armed = this;
        symAdd(sysSymTbl, companion::kFaultHookSymbol, reinterpret_cast<void*>(&Hook));
        zcsRefreshHook();
    }

    PausedSite(const PausedSite&) = delete;
    PausedSite& operator=(const PausedSite&) = delete;

    ~PausedSite()
    {
        Resume();
        symRemove(sysSymTbl, companion::kFaultHookSymbol);
        zcsRefreshHook();
    }

    void AwaitArrival() { m_Arrival.wait(); }

    void Resume()
    {
        if (!std::exchange(m_Resuming, true))
            m_Resumed.set_value();
    }

private:
    static int Hook(const char* text)
    {
        PausedSite& armed = *s_Armed;
        if (std::string_view(text).ends_with(armed.m_Site) && armed.m_Left-- == 0) {
            const std::shared_future<void> resumption = armed.m_Resumption; // outlives the pause
            armed.m_Arrived.set_value();
            resumption.wait();
        }
        return 0;
    }

    static inline PausedSite* s_Armed = nullptr;

    const std::string m_Site;
    std::atomic<int> m_Left;
    std::promise<void> m_Arrived;
    std::future<void> m_Arrival = m_Arrived.get_future();
    std::promise<void> m_Resumed;
    std::shared_future<void> m_Resumption = m_Resumed.get_future().share();
    bool m_Resuming = false;
};

/// Whether running out of memory has been reported. Also lifts the lockdown, as only a restart otherwise does.
inline bool TakeLockdown()
{
    ku::qlb::osdep::NamedEvent reports(kLockdownEventName, /*manualReset=*/false, /*initialState=*/false);
    bool lockedDown = false;
    while (reports.tryWait())
        lockedDown = true;
    return lockedDown;
}
