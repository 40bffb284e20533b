#include "source/Servers/Out/Server/zcsSettings.h"

#include <zcsCompanion.h>

#include <atomic>

namespace {

// In milliseconds. Wider atomics would need a library of their own on a 32-bit target.
std::atomic<u32> s_DeliveryBase = 5'000;
std::atomic<u32> s_DeliveryPerMiB = 1'000;

std::atomic<u32> s_BacklogBound = 4 << 20;
std::atomic<u32> s_ListenersBound = 16 << 20;

} // namespace

HRESULT zcsReadSettings(const zcsSettingsRequest& request)
{
    constexpr u32 kSettingsVersion = 3;
    return zcsGetServerSettings(kSettingsVersion, request.remoteAccess, request.bootstrapEndpoint,
                                request.protocolSequence, request.endpoint, request.notificationPort, nullptr, nullptr,
                                request.lastServerCookie, request.startedEventSuffix, nullptr, 0, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
}

ku::qlb::String zcsStartedEventName()
{
    ku::qlb::String name(u"ZCSRpcStartedEvent");
    AllocPtr<WCHAR> suffix;
    if (SUCCEEDED(zcsReadSettings({.startedEventSuffix = suffix.Out()})))
        name += suffix.Get();
    return name;
}

std::chrono::milliseconds zcsDeliveryDeadline(u64 size)
{
    constexpr u64 kMiB = 1 << 20;
    const u64 milliseconds = s_DeliveryBase + s_DeliveryPerMiB * size / kMiB;
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

void zcsSetDeliveryDeadline(std::chrono::milliseconds base, std::chrono::milliseconds perMiB)
{
    s_DeliveryBase = static_cast<u32>(base.count());
    s_DeliveryPerMiB = static_cast<u32>(perMiB.count());
}

u32 zcsBacklogBound()
{
    return s_BacklogBound;
}

void zcsSetBacklogBound(u32 bytes)
{
    s_BacklogBound = bytes;
}

u32 zcsListenersBound()
{
    return s_ListenersBound;
}

void zcsSetListenersBound(u32 bytes)
{
    s_ListenersBound = bytes;
}
