#pragma once

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

/// A loadable module. A file that does not load is no error: ask isLoaded(). A platform without a loader throws
/// PosixError.
class SharedLibrary : Noncopyable {
public:
    /// Loads at once, unless the path is empty. A file name without a '.' gets ".out". The last flag has no effect on
    /// this platform.
    SharedLibrary(const String& path, bool unloadOnDestroy, bool);
    virtual ~SharedLibrary();

    virtual void unload();
    virtual void load();

    bool isLoaded() const { return m_Handle != 0; }

    /// Searches the whole system symbol table, not only this module. A missing name gives null with `noThrow`.
    void* getFunctionPointer(const NarrowString& name, bool noThrow) const;
    void* getFunctionPointer(const String& name, bool noThrow) const;

private:
    String m_Path;
    int m_Handle = 0;
    bool m_UnloadOnDestroy;
};

} // namespace ku::qlb::osdep
