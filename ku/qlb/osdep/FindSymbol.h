#pragma once

#include <symLib.h>

#include <optional>

namespace ku::qlb::osdep {

/// The value of a name in the system symbol table, which may itself be null.
inline std::optional<void*> FindSymbol(const char* name)
{
    void* value = nullptr;
    SYM_TYPE type = 0;
    if (symFindByName(sysSymTbl, name, &value, &type) != OK)
        return std::nullopt;
    return value;
}

} // namespace ku::qlb::osdep
