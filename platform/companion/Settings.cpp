#include <zcsCompanionHost.h>

#include <sys/random.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

constexpr i32 kOk = 0;
constexpr i32 kFailed = static_cast<i32>(0x80004005);
constexpr i32 kOutOfMemory = static_cast<i32>(0x8007000E);
constexpr i32 kInvalidArgument = static_cast<i32>(0x80070057);

constexpr u32 kSettingsVersion = 3;

std::mutex s_Lock;
companion::Settings s_Settings; // guarded by s_Lock
std::atomic<int> s_LastCookie = -1;

/// In a block for zcsFree; null when memory runs out.
char16_t* Widen(const std::string& text)
{
    auto* wide = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
    if (wide)
        std::ranges::transform(text, wide, [](u8 byte) { return byte; });
    return wide;
}

} // namespace

void companion::Configure(const Settings& settings)
{
    const std::scoped_lock guard(s_Lock);
    s_Settings = settings;
}

i32 zcsGetServerSettings(u32 version, u32* remoteAccess, char16_t** bootstrapEndpoint, char16_t** protocolSequence,
                         char16_t** endpoint, char16_t** notificationPort, char16_t** unused7, char16_t** unused8,
                         int* lastServerCookie, char16_t** startedEventSuffix, void*, u32, const char16_t*, void*,
                         void*, void*, void*)
{
    if (version != kSettingsVersion)
        return kInvalidArgument;

    const std::scoped_lock guard(s_Lock);
    if (remoteAccess)
        *remoteAccess = s_Settings.remoteAccess;
    if (lastServerCookie)
        *lastServerCookie = s_LastCookie;

    const std::string none;
    const std::pair<char16_t**, const std::string&> texts[] = {
        {bootstrapEndpoint, s_Settings.bootstrapEndpoint},
        {protocolSequence, s_Settings.protocolSequence},
        {endpoint, s_Settings.endpoint},
        {notificationPort, s_Settings.notificationPort},
        {unused7, none},
        {unused8, none},
        {startedEventSuffix, s_Settings.startedEventSuffix},
    };
    bool complete = true;
    for (const auto& [out, text] : texts) {
        if (out) {
            *out = Widen(text);
            complete = complete && *out;
        }
    }
    if (complete)
        return kOk;

    for (const auto& [out, text] : texts) {
        if (out)
            std::free(std::exchange(*out, nullptr));
    }
    return kOutOfMemory;
}

i32 zcsSetServerCookie(int cookie)
{
    s_LastCookie = cookie;
    return kOk;
}

i32 zcsGetServerIdentity(GUID* identity)
{
    const std::scoped_lock guard(s_Lock);
    *identity = s_Settings.serverIdentity;
    return kOk;
}

i32 zcsCreateGuid(GUID* guid)
{
    if (getentropy(guid, sizeof *guid) != 0)
        return kFailed;

    // Marks it as a random GUID of the standard variant.
    guid->Data3 = (guid->Data3 & 0x0FFF) | 0x4000;
    guid->Data4[0] = (guid->Data4[0] & 0x3F) | 0x80;
    return kOk;
}
