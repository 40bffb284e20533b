/*
 * Gives the server one shared CzcsRuntime and passes configuration requests on to it. Whichever of
 * zcs3Initialize and zcsGetConfiguration2 comes first creates the runtime.
 */
#include "source/Servers/stub2/zcs3.h"

#include "source/Common/zcsOutOfMemory.h"
#include "source/Servers/stub2/zcsRuntime.h"

namespace {

constexpr const char* kFile = "source/Servers/stub2/zcs3";
constexpr AllocationSite kInitializeSite{kFile, 28};
// BindingTest makes an allocation fail by this file and number, so a change here needs the same
// change there.
constexpr AllocationSite kFirstUseSite{kFile, 103};

ku::qlb::Mutex m_Guard;
std::unique_ptr<CzcsRuntime> g_Runtime; // guarded by m_Guard

// The reference may be used after the lock is released, because nothing resets g_Runtime before
// the module's statics are destroyed.
CzcsRuntime& Runtime()
{
    const std::scoped_lock guard(m_Guard);
    if (!g_Runtime) {
        g_Runtime = kFirstUseSite.New<CzcsRuntime>();
        g_Runtime->AddUser();
    }
    return *g_Runtime;
}

} // namespace

HRESULT zcs3Initialize()
{
    return CatchOutOfMemory("HRESULT zcs3Initialize()", [] {
        const std::scoped_lock guard(m_Guard);
        if (!g_Runtime)
            g_Runtime = kInitializeSite.New<CzcsRuntime>();
        g_Runtime->AddUser();
        return S_OK;
    });
}

HRESULT zcs3Uninitialize()
{
    const std::scoped_lock guard(m_Guard);
    return S_OK;
}

HRESULT zcsGetConfiguration2(zcsStartupOptions* options, IzcsConfiguration** configuration)
{
    *configuration = nullptr;
    return CatchOutOfMemory("HRESULT zcsGetConfiguration2(zcsStartupOptions*, IzcsConfiguration**)", [&] {
        const HRESULT result = Runtime().GetConfiguration(options, configuration);
        // A module may report success and still give nothing, as with S_FALSE and a null pointer.
        // That becomes E_FAIL, so success means a usable pointer.
        return SUCCEEDED(result) && !*configuration ? E_FAIL : result;
    });
}
