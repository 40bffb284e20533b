#pragma once

#include "ku/qlb/osdep/RTSymbolLoader.h"

#include <symLib.h>

/// Puts a routine of the test's own in the place of the platform's, for as long as this object lives. The program's
/// symbol loader finds it too, as if the program had been loaded only now.
class ReplacedRoutine {
public:
    template <typename Routine>
    ReplacedRoutine(const char* name, Routine* routine) : m_Name(name)
    {
        symAdd(sysSymTbl, name, reinterpret_cast<void*>(routine));
        Rebind();
    }

    /// Makes the name's value null.
    explicit ReplacedRoutine(const char* name) : ReplacedRoutine(name, static_cast<void*>(nullptr)) {}

    ReplacedRoutine(const ReplacedRoutine&) = delete;
    ReplacedRoutine& operator=(const ReplacedRoutine&) = delete;

    ~ReplacedRoutine()
    {
        symRemove(sysSymTbl, m_Name);
        Rebind();
    }

private:
    static void Rebind()
    {
        using ku::qlb::osdep::RTSymbolLoader;
        const_cast<RTSymbolLoader&>(RTSymbolLoader::instance()) = RTSymbolLoader();
    }

    const char* m_Name;
};
