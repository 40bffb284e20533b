#include "ku/qlb/osdep/RTSymbolLoader.h"

#include "ku/qlb/osdep/FindSymbol.h"

namespace ku::qlb::osdep {

namespace {

template <typename Routine>
void Bind(Routine& routine, const char* name)
{
    routine = reinterpret_cast<Routine>(FindSymbol(name).value_or(nullptr));
}

// Looks the routines up at load, before any task can ask for them.
const struct SingletonInitializer {
    SingletonInitializer() { RTSymbolLoader::instance(); }
} g_initializer;

} // namespace

const RTSymbolLoader& RTSymbolLoader::instance()
{
    static RTSymbolLoader loaderInstance;
    return loaderInstance;
}

RTSymbolLoader::RTSymbolLoader()
{
    Bind(MultiByteToWideChar, "MultiByteToWideChar");
    Bind(WideCharToMultiByte, "WideCharToMultiByte");
    Bind(enetGetNetworkDeviceCount, "enetGetNetworkDeviceCount");
    Bind(enetGetIPAddressByIndex, "enetGetIPAddressByIndex");
    Bind(enetGetMACAddressByIndex, "enetGetMACAddressByIndex");
}

} // namespace ku::qlb::osdep
