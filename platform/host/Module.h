#pragma once

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/osdep/FindSymbol.h"

#include <vxHost.h>

#include <stdexcept>
#include <string>

namespace host {

/// A module of the system folder, loaded for as long as this object lives. Failures throw, naming the file.
class Module : ku::qlb::Noncopyable {
public:
    explicit Module(const std::string& name)
        : m_Path(vxhost::HostPath("/c/ku-rt/system/" + name)), m_Handle(VxLoadLibraryFromPath(m_Path.c_str(), 0))
    {
        if (m_Handle != 0)
            return;

        // The loader's own words begin with the path too, unless what is missing is something that the module needs.
        const std::string reason = vxhost::LastLoadError();
        throw std::runtime_error("cannot load " + (reason.starts_with(m_Path) ? reason : m_Path + ": " + reason));
    }

    ~Module() { VxFreeLibrary(m_Handle, 0); }

    template <typename Function>
    Function& Find(const char* name) const
    {
        void* const address = ku::qlb::osdep::FindSymbol(name).value_or(nullptr);
        if (!address)
            throw std::runtime_error(m_Path + " does not export " + name);
        return *reinterpret_cast<Function*>(address);
    }

private:
    const std::string m_Path;
    const int m_Handle;
};

} // namespace host
