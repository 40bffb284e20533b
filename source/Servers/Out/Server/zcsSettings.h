#pragma once

#include "ku/qlb/String.h"
#include "source/Common/zcsAlloc.h"

/// Where each wanted setting is to go. Texts come from zcsAlloc, and null means empty.
struct zcsSettingsRequest {
    u32* remoteAccess = nullptr;
    WCHAR** bootstrapEndpoint = nullptr;
    WCHAR** protocolSequence = nullptr;
    WCHAR** endpoint = nullptr;
    WCHAR** notificationPort = nullptr;
    int* lastServerCookie = nullptr;
    WCHAR** startedEventSuffix = nullptr;
};

HRESULT zcsReadSettings(const zcsSettingsRequest& request);

/// The name of the event that the listener sets once it has tried to bring the service up.
ku::qlb::String zcsStartedEventName();
