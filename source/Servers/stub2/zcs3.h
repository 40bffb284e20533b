// The binding to the storage module. Whatever it loads stays until the server itself is unloaded.
#pragma once

#include "source/Common/zcsStoreInterfaces.h"
#include "source/Servers/stub2/zcsStartupOptions.h"

HRESULT zcs3Initialize();
HRESULT zcs3Uninitialize();

/// Loads the storage module that the options name, on first use, and asks it for its configuration. E_FAIL when the
/// module does not load or gives none. Needs no zcs3Initialize before it.
HRESULT zcsGetConfiguration2(zcsStartupOptions* options, IzcsConfiguration** configuration);
