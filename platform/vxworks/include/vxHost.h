// What the host platform offers beyond the target's own calls. Only platform/ and the tests include this.
#pragma once

#include <vxWorks.h>

#include <string>

#pragma GCC visibility push(default)

namespace vxhost {

/// Names the folder that stands for the target's file system.
void SetRoot(const std::string& folder);

/// Where a path of the target lies on this machine: "/c/..." and "/ku-rt.ini" are inside the root, and every other
/// path is itself. The file calls of code that links this layer go through here by themselves.
std::string HostPath(const std::string& targetPath);

/// Why the calling task's last VxLoadLibraryFromPath failed.
std::string LastLoadError();

} // namespace vxhost

#pragma GCC visibility pop

/// The module loader, which modules find through the symbol table. A handle is never 0; 0 reports a failure.
VX_API int VxLoadLibraryFromPath(const char* path, int flags);
VX_API STATUS VxFreeLibrary(int handle, int flags);
