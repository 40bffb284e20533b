#pragma once

#include "ku/qlb/osdep/SharedLibrary.h"
#include "source/Common/zcsStoreInterfaces.h"
#include "source/Servers/stub2/zcsStartupOptions.h"

#include <memory>

/// One storage module and its entry points. The module is unloaded with this object.
class CzcsDynamicLibrary {
public:
    /// The units of the longest path, with its terminator.
    static constexpr u32 kPathCapacity = 256;

    /// A module that does not load is named on standard output, and answers every request with E_FAIL.
    explicit CzcsDynamicLibrary(const WCHAR* path);

    /// A module without the entry point answers S_OK and leaves *configuration alone.
    HRESULT GetConfiguration(zcsStartupOptions* options, IzcsConfiguration** configuration) const;

private:
    using ConfigurationEntry = HRESULT(zcsStartupOptions*, IzcsConfiguration**);

    void* FindEntry(const char* name) const;

    const ku::qlb::String m_Path;
    std::unique_ptr<ku::qlb::osdep::SharedLibrary> m_Library;
    void* m_OpenEntry = nullptr;
    void* m_CreateEntry = nullptr;
    ConfigurationEntry* m_ConfigurationEntry = nullptr;
    HRESULT m_Status = S_OK;
};
