// What the host platform offers beyond the target's own calls. Only platform/ and the tests include this.
#pragma once

#include <vxWorks.h>

#include <functional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace vxhost {

/// Names the folder that stands for the target's file system.
void SetRoot(const std::string& folder);

/// Where a path of the target lies on this machine: "/c/..." and "/ku-rt.ini" are inside the root, and every other
/// path is itself. The file calls of code that links this layer go through here by themselves.
std::string HostPath(const std::string& targetPath);

/// Why the calling task's last VxLoadLibraryFromPath failed.
std::string LastLoadError();

/// For tests of what a failed file call leaves behind. Asked before each copy, open, read, write, fsync, rename and
/// unlink with the call's name and the target's path (the source of a copy or rename; empty for a call on a
/// descriptor); a non-zero answer fails the call with that errno. An empty fault fails nothing.
using FileFault = std::function<int(std::string_view call, std::string_view path)>;
void SetFileFault(FileFault fault);

} // namespace vxhost

#pragma GCC visibility pop

/// The module loader, which modules find through the symbol table. A handle is never 0; 0 reports a failure.
VX_API int VxLoadLibraryFromPath(const char* path, int flags);
VX_API STATUS VxFreeLibrary(int handle, int flags);
