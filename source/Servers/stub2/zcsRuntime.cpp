/*
 * Turns startup options into a module path, finds or loads the module under that path and forwards
 * the request to it.
 */
#include "source/Servers/stub2/zcsRuntime.h"

#include "ku/qlb/osdep/path.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Servers/stub2/zcsCurrentPath.h"

using ku::qlb::String;

namespace {

constexpr AllocationSite kLibrarySite{"source/Servers/stub2/zcsRuntime", 292};

String ModulePath(const zcsStartupOptions* options)
{
    // The size is tested first, so provider is not read from a record too short to hold it. A size
    // of 56 selects zcsin even with the flag set.
    const bool hasProvider = options && options->size >= zcsStartupOptions::kSize &&
                             (options->flags & zcsStartupOptions::kHasProvider) && options->provider;
    String path(kSystemDirectory);
    ku::qlb::osdep::AppendSeparator(path);
    path += hasProvider ? options->provider : u"zcsin";
    path += u".out";
    return path;
}

} // namespace

HRESULT CzcsRuntime::LoadLibrary(zcsStartupOptions* options, CzcsDynamicLibrary*& library)
{
    library = nullptr;
    return CatchOutOfMemory("HRESULT CzcsRuntime::LoadLibrary(zcsStartupOptions*, CzcsDynamicLibrary*&)", [&] {
        const String path = ModulePath(options);
        // length() leaves out the terminator, so 255 units pass and 256 do not. Directory,
        // separator and extension take 20, which leaves 235 for the provider.
        if (path.length() >= CzcsDynamicLibrary::kPathCapacity)
            return E_INVALIDARG;

        // Held during the load as well, so threads that ask for the same path at once load it
        // once.
        const std::scoped_lock guard(m_Lock);
        auto entry = m_Libraries.find(path);
        if (entry == m_Libraries.end())
            entry = m_Libraries.emplace(path, kLibrarySite.New<CzcsDynamicLibrary>(path.c_str())).first;
        library = entry->second.get();
        return S_OK;
    });
}

HRESULT CzcsRuntime::GetConfiguration(zcsStartupOptions* options, IzcsConfiguration** configuration)
{
    CzcsDynamicLibrary* library;
    ZCS_RETURN_IF_FAILED(LoadLibrary(options, library));
    return library->GetConfiguration(options, configuration);
}
