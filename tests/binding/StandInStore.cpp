// A storage module that answers with the code in its caller's mode word. With S_OK it hands the options back in place
// of a configuration.

#include "source/Servers/stub2/zcs3.h"

extern "C" [[gnu::visibility("default")]] HRESULT zcsGetConfiguration2_zcsin(zcsStartupOptions* options,
                                                                             IzcsConfiguration** configuration)
{
    const auto result = static_cast<HRESULT>(options->options);
    if (result == S_OK)
        *configuration = reinterpret_cast<IzcsConfiguration*>(options);
    return result;
}
