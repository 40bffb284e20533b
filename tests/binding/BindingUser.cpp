// A module that holds the binding, as the server does. It is no storage module itself.

#include "source/Servers/stub2/zcs3.h"

extern "C" [[gnu::visibility("default")]] HRESULT UseStore()
{
    zcsStartupOptions options;
    IzcsConfiguration* configuration;
    ZCS_RETURN_IF_FAILED(zcs3Initialize());
    ZCS_RETURN_IF_FAILED(zcsGetConfiguration2(&options, &configuration));
    return zcs3Uninitialize();
}
