#pragma once

#include "ku/qlb/Mutex.h"
#include "source/Servers/stub2/zcsDynamicLibrary.h"

#include <map>
#include <memory>

/// Loads each storage module once and keeps it. One that failed to load is not tried again.
class CzcsRuntime {
public:
    /// The caller serialises these calls.
    void AddUser() { ++m_Users; }

    /// `library` lives as long as the runtime. E_INVALIDARG for a provider whose path is too long.
    HRESULT LoadLibrary(zcsStartupOptions* options, CzcsDynamicLibrary*& library);

    /// The module's entry point runs without the lock.
    HRESULT GetConfiguration(zcsStartupOptions* options, IzcsConfiguration** configuration);

private:
    struct ExactOrder {
        bool operator()(const ku::qlb::String& a, const ku::qlb::String& b) const { return a.compareCase(b) < 0; }
    };

    u32 m_Users = 0;
    std::map<ku::qlb::String, std::unique_ptr<CzcsDynamicLibrary>, ExactOrder> m_Libraries; // guarded by m_Lock
    ku::qlb::Mutex m_Lock;
};
