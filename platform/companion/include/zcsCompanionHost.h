// How whoever hosts the server tells the companion module its settings. Only platform/ and the tests include this.
#pragma once

#include "ku/qlb/Guid.h"

#include <zcsCompanion.h>

#include <string>

namespace companion {

struct Settings {
    u32 remoteAccess = 0;
    std::string bootstrapEndpoint;
    std::string protocolSequence = "ncacn_ip_tcp";
    std::string endpoint;
    std::string notificationPort;
    std::string startedEventSuffix;
    GUID serverIdentity{};
};

ZCS_COMPANION_API void Configure(const Settings& settings);

/// Serves as both the tracer's mask and the trace flags. It starts at 0; lines go to standard error.
ZCS_COMPANION_API void SetTraceMask(u32 mask);

/// The routine that zcsRefreshHook looks for, and its name in the system symbol table.
using FaultHook = int(const char* site);
constexpr const char* kFaultHookSymbol = "zcsFaultHook";

} // namespace companion
