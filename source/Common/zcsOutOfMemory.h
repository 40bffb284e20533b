// Running out of memory, and pretending to.
//
// Inside an operation every allocation failure, real or injected, is a std::bad_alloc. CatchOutOfMemory, around the
// operation, is where that becomes the report and E_OUTOFMEMORY.
//
// The report locks the server down for good, so no client may bring it there. The runtime below refuses a request as
// too busy while it would pass the request budget or while the memory allocated is past its limit, and serves again
// once there is room; what a client keeps has budgets of its own. A failure that reaches the report is one that those
// could not foresee.
#pragma once

#include "source/Common/zcsAlloc.h"

#include <zcsCompanion.h>

#include <memory>
#include <new>

/// The manual-reset named event that, once set, makes the server refuse its clients' requests for good.
constexpr const char* kLockdownEventName = "LockdownZCSEvent";

/// Locks the server down and logs the signature of the function that ran out.
void zcsReportOutOfMemory(const char* function);

/// The result of `body`, or after a std::bad_alloc the report and E_OUTOFMEMORY.
template <typename Body>
HRESULT CatchOutOfMemory(const char* signature, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        zcsReportOutOfMemory(signature);
        return E_OUTOFMEMORY;
    }
}

/// A place where a test can inject a failure. Its path and number are its fixed identity: they do not follow the
/// source text.
///
///     site := word '"' path '"' number
class FaultSite {
protected:
    constexpr FaultSite(std::string_view word, std::string_view path, int number)
    {
        char* out = m_Text;
        for (const std::string_view piece : {word, std::string_view("\""), path, std::string_view("\"")})
            out = std::copy(piece.begin(), piece.end(), out);

        int place = 1;
        while (place * 10 <= number)
            place *= 10;
        for (; place > 0; place /= 10)
            *out++ = static_cast<char>('0' + number / place % 10);
    }

    bool Ask() const { return zcsTestHook(m_Text) != 0; }

private:
    char m_Text[80] = {};
};

/// Stands before an allocation, which fails when the hook says so. All of these throw std::bad_alloc.
class AllocationSite : FaultSite {
public:
    constexpr AllocationSite(std::string_view path, int number) : FaultSite("TestHookNT", path, number) {}

    void Check() const
    {
        if (Ask())
            throw std::bad_alloc();
    }

    template <typename T, typename... Arguments>
    std::unique_ptr<T> New(Arguments&&... arguments) const
    {
        Check();
        return std::make_unique<T>(std::forward<Arguments>(arguments)...);
    }

    /// `count` elements from zcsAlloc, not initialised.
    template <typename T>
    AllocPtr<T> Alloc(u64 count = 1) const
    {
        Check();
        return zcsAllocOrThrow<T>(count);
    }
};

/// Stands before a container grows. The hook's answer is ignored; it injects a failure by throwing.
class GrowthSite : FaultSite {
public:
    constexpr GrowthSite(std::string_view path, int number) : FaultSite("TestHook", path, number) {}

    void Pass() const { Ask(); }
};
