/*
 * Loads one storage module on construction, looks up its entry points and forwards configuration
 * requests. A failed load is kept as a status instead of thrown, so the object exists either way
 * and repeats the same error.
 */
#include "source/Servers/stub2/zcsDynamicLibrary.h"

#include "source/Common/zcsOutOfMemory.h"

#include <cstdio>

using ku::qlb::NarrowString;

namespace {

constexpr AllocationSite kLoadSite{"source/Servers/stub2/zcsDynamicLibrary", 38};

} // namespace

CzcsDynamicLibrary::CzcsDynamicLibrary(const WCHAR* path) : m_Path(path)
{
    CatchOutOfMemory("CzcsDynamicLibrary::CzcsDynamicLibrary(const wchar_t*)", [&] {
        m_Library = kLoadSite.New<ku::qlb::osdep::SharedLibrary>(m_Path, /*unloadOnDestroy=*/true, false);
        return S_OK;
    });
    // m_Library is null when its allocation failed. The early return below matters, since
    // FindEntry dereferences it.
    if (!m_Library || !m_Library->isLoaded()) {
        std::printf("Failed to load %s", NarrowString(m_Path).c_str());
        std::putchar('\n');
        std::fflush(stdout);
        m_Status = E_FAIL;
        return;
    }

    // Every provider exports its entry points under the default provider's names.
    m_OpenEntry = FindEntry("zcsOpenStorage2_zcsin");
    m_CreateEntry = FindEntry("zcsCreateStorage2_zcsin");
    // Null when the export is absent. GetConfiguration then gives S_OK without a configuration,
    // which zcsGetConfiguration2 turns into E_FAIL.
    m_ConfigurationEntry = reinterpret_cast<ConfigurationEntry*>(FindEntry("zcsGetConfiguration2_zcsin"));
}

HRESULT CzcsDynamicLibrary::GetConfiguration(zcsStartupOptions* options, IzcsConfiguration** configuration) const
{
    ZCS_RETURN_IF_FAILED(m_Status);
    return m_ConfigurationEntry ? m_ConfigurationEntry(options, configuration) : S_OK;
}

void* CzcsDynamicLibrary::FindEntry(const char* name) const
{
    return m_Library->getFunctionPointer(NarrowString(name), /*noThrow=*/true);
}
