#pragma once

#include "ku/qlb/String.h"
#include "ku/qlb/osdep/Thread.h"
#include "source/Common/zcsTypes.h"

/// Runs the entry zcsInjectMain of a test module inside the server, on a task of its own, and then deletes the module
/// and its ".pdb" file. A module that does not load, or that throws, stays where it is.
class CzcsInProcessInjector final : public ku::qlb::osdep::Thread {
public:
    explicit CzcsInProcessInjector(const WCHAR* path) : m_Path(path) {}
    ~CzcsInProcessInjector() override { close(); }

    HRESULT Start();

private:
    i32 proc() override;
    bool RunModule() const;

    const ku::qlb::String m_Path;
};
