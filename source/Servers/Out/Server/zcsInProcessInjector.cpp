#include "source/Servers/Out/Server/zcsInProcessInjector.h"

#include "ku/qlb/Mutex.h"
#include "ku/qlb/osdep/FindSymbol.h"
#include "ku/qlb/osdep/SharedLibrary.h"
#include "ku/qlb/osdep/path.h"

namespace osdep = ku::qlb::osdep;

namespace {

constexpr const char* kEntryName = "zcsInjectMain";
using Entry = i32(u32, u32, u32);

// Every module has an entry of the same name, and a lookup finds the newest. Loading and unloading under this lock
// lets each injector tell its own module's entry from another's, which may be unloaded at any moment.
ku::qlb::Mutex s_LoaderLock;

// What the entry throws may have its code in the module, so it has to end before the module is unloaded.
bool RunsToItsEnd(Entry* entry)
try {
    entry(0, 0, 0);
    return true;
} catch (...) {
    return false;
}

} // namespace

HRESULT CzcsInProcessInjector::Start()
{
    start("ZcsInProcInject", 0);
    return S_OK;
}

i32 CzcsInProcessInjector::proc()
try {
    if (RunModule()) {
        osdep::DeleteFile(m_Path, /*noThrow=*/true);
        osdep::DeleteFile(m_Path.substr(0, m_Path.rfind(u'.')) + u".pdb", /*noThrow=*/true);
    }
    return 0;
} catch (...) {
    // A test that fails this way keeps its files, and must not take the server with it.
    return 0;
}

// True when the module was loaded, did not throw, and is unloaded again.
bool CzcsInProcessInjector::RunModule() const
{
    std::unique_lock guard(s_LoaderLock);
    void* const othersEntry = osdep::FindSymbol(kEntryName).value_or(nullptr);
    osdep::SharedLibrary module(m_Path, /*unloadOnDestroy=*/true, true);
    if (!module.isLoaded())
        return false;

    bool ended = true;
    if (void* entry = module.getFunctionPointer(kEntryName, /*noThrow=*/true); entry && entry != othersEntry) {
        guard.unlock();
        ended = RunsToItsEnd(reinterpret_cast<Entry*>(entry));
        guard.lock();
    }
    module.unload();
    return ended && !module.isLoaded();
}
