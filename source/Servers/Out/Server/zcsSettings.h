#pragma once

#include "ku/qlb/String.h"
#include "source/Common/zcsAlloc.h"

#include <chrono>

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

/// How long a client's connection may take to take one whole notification frame of `size` bytes, counted from the start
/// of its sending: 5 s, and 1 s for each MiB of it.
std::chrono::milliseconds zcsDeliveryDeadline(u64 size);

/// Puts `base` and `perMiB` in the place of those 5 s and 1 s, for tests that cannot wait so long.
void zcsSetDeliveryDeadline(std::chrono::milliseconds base, std::chrono::milliseconds perMiB);

/// How many bytes of frames may wait for one listener behind the one that is being sent to it: 4 MiB, or one frame of
/// any size.
u32 zcsBacklogBound();

/// Puts `bytes` in the place of those 4 MiB, for tests.
void zcsSetBacklogBound(u32 bytes);

/// How many bytes the backlogs of all listeners together may hold besides the frames that they share, counted as
/// CzcsListener does: 16 MiB.
u32 zcsListenersBound();

/// Puts `bytes` in the place of those 16 MiB, for tests.
void zcsSetListenersBound(u32 bytes);
