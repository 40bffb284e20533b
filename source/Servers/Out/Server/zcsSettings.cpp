#include "source/Servers/Out/Server/zcsSettings.h"

#include <zcsCompanion.h>

#include <atomic>

namespace {

std::atomic<std::chrono::milliseconds::rep> s_DeliveryBase = 5'000;
std::atomic<std::chrono::milliseconds::rep> s_DeliveryPerMiB = 1'000;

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
    const auto perMiB = static_cast<u64>(s_DeliveryPerMiB.load());
    return std::chrono::milliseconds(s_DeliveryBase +
                                     static_cast<std::chrono::milliseconds::rep>(perMiB * size / kMiB));
}

void zcsSetDeliveryDeadline(std::chrono::milliseconds base, std::chrono::milliseconds perMiB)
{
    s_DeliveryBase = base.count();
    s_DeliveryPerMiB = perMiB.count();
}
