// The companion module's services, which the server imports by name. A negative result is a failure.
#pragma once

#include <cstdint>

#define ZCS_COMPANION_API __attribute__((visibility("default")))

struct _GUID;

extern "C" {

/// Fills every out-pointer that is not null. `version` is 3. Texts may come back null, which means empty; the caller
/// frees them with zcsFree.
ZCS_COMPANION_API std::int32_t zcsGetServerSettings(std::uint32_t version, std::uint32_t* remoteAccess,
                                                    char16_t** bootstrapEndpoint, char16_t** protocolSequence,
                                                    char16_t** endpoint, char16_t** notificationPort,
                                                    char16_t** unused7, char16_t** unused8, int* lastServerCookie,
                                                    char16_t** startedEventSuffix, void* unused11,
                                                    std::uint32_t unused12, const char16_t* unused13, void* unused14,
                                                    void* unused15, void* unused16, void* unused17);

/// Stores what zcsGetServerSettings reports as the last cookie. That is -1 until the first call.
ZCS_COMPANION_API std::int32_t zcsSetServerCookie(int cookie);

ZCS_COMPANION_API std::int32_t zcsGetServerIdentity(_GUID* identity);
ZCS_COMPANION_API std::int32_t zcsCreateGuid(_GUID* guid);
ZCS_COMPANION_API std::uint32_t zcsGetTraceFlags();

/// Arms the fault hook with the routine that the system symbol table holds as zcsFaultHook, or disarms it.
ZCS_COMPANION_API std::int32_t zcsRefreshHook();

/// The answer of the armed routine for this site, or 0. The routine may also throw std::bad_alloc.
ZCS_COMPANION_API int zcsTestHook(const char* site);

/// Upper-cases in place and returns `text`.
ZCS_COMPANION_API char16_t* zcsWcsupr(char16_t* text);

/// Writes to the system's error log. Allocates nothing.
ZCS_COMPANION_API void RtLog_listLog(int list, std::int32_t code, int flags, const char* message, const char* function);

/// A counter that never goes back, and its counts per second.
ZCS_COMPANION_API std::uint64_t kuTimestamp64();
ZCS_COMPANION_API std::uint32_t kuTimestampFreq();
}

namespace Kitbench {

class ZCS_COMPANION_API IStringObjectA {
public:
    /// Writes the object's text, terminated and cut to fit, and returns `buffer`.
    virtual char* GetStringContentsA(char* buffer, unsigned int size) = 0;

protected:
    ~IStringObjectA() = default;
};

} // namespace Kitbench

/// The trace output, and the base of the records that can be written to it. Lines stay whole across threads.
class ZCS_COMPANION_API zcs_zcTracer : public Kitbench::IStringObjectA {
public:
    static std::uint32_t GetTraceMask();

    /// Writes one line, whatever the mask. The flag is reserved.
    static void TraceOutput(char tag, const char* text, bool);

    /// Writes this record's text, tagged with its direction.
    void TraceArgsHelper();

protected:
    explicit zcs_zcTracer(char direction) : m_Direction(direction) {}
    ~zcs_zcTracer() = default;

private:
    std::uint32_t m_Direction;
};
