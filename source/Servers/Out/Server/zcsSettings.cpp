#include "source/Servers/Out/Server/zcsSettings.h"

#include <zcsCompanion.h>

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
