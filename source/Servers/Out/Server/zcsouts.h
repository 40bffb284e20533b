// The module's exports.
#pragma once

#include "source/Common/zcsTypes.h"

#include <cstddef>

#define ZCSSVR_API extern "C" __attribute__((visibility("default")))

/// Starts the service on a task of its own. S_OK does not yet say that it listens: the started event is set once it
/// has tried. E_OUTOFMEMORY leaves what was started for the clean-up.
ZCSSVR_API HRESULT zcssvr_StartupLibraryInit();

/// Stops the service and every task of the module, and destroys what the clients left. Returns 0.
ZCSSVR_API int zcssvr_StartupLibraryCleanup();

/// Nine texts of the form key=value and then null. They live as long as the module.
ZCSSVR_API const char* const* nKUVersion_KVL_ZCS_SERVER_getVersionStringArray();

/// How many bytes what all clients together keep between requests may hold; 128 MiB at first. A request that would
/// pass it is refused. Not the target's: the host finds it by name.
ZCSSVR_API void zcssvr_HostSetHeldBudget(std::size_t bytes);
