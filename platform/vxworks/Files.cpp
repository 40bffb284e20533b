// The target's file system, as a folder of the host. The linker sends the modules' file calls through here.

#include "platform/vxworks/Immortal.h"

#include <usrLib.h>
#include <vxHost.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

using vxhost::HostPath;

namespace {

struct Root {
    std::mutex lock;
    std::string folder; // guarded by lock
};

struct InjectedFault {
    std::mutex lock;
    vxhost::FileFault fault; // guarded by lock
};

// Spares the reads and writes of sockets the lock, and any allocation.
constinit std::atomic<bool> g_FaultSet = false;

/// The errno with which a test wants this call to fail, or 0.
int InjectedError(std::string_view call, std::string_view path)
{
    if (!g_FaultSet)
        return 0;
    auto& injected = vxhost::Immortal<InjectedFault>();
    const std::scoped_lock guard(injected.lock);
    return injected.fault ? injected.fault(call, path) : 0;
}

/// Fails the call as a test asks, or makes it.
template <typename Result, typename Call>
Result Faulted(std::string_view name, std::string_view path, Result failure, Call call)
{
    if (const int error = InjectedError(name, path)) {
        errno = error;
        return failure;
    }
    return call();
}

/// Runs a file call on the host's form of `path`. The callers are C, so no exception may leave.
template <typename Result, typename Call>
Result OnHostPath(const char* path, Result failure, Call call)
try {
    return call(HostPath(path).c_str());
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return failure;
}

} // namespace

void vxhost::SetRoot(const std::string& folder)
{
    auto& root = Immortal<Root>();
    const std::scoped_lock guard(root.lock);
    root.folder = folder;
}

std::string vxhost::HostPath(const std::string& targetPath)
{
    if (targetPath != "/c" && !targetPath.starts_with("/c/") && targetPath != "/ku-rt.ini")
        return targetPath;

    auto& root = Immortal<Root>();
    const std::scoped_lock guard(root.lock);
    // A root that itself lies under /c must not be put in front of a path twice.
    const bool alreadyMapped = root.folder.starts_with("/c/") && targetPath.starts_with(root.folder + "/c/");
    return alreadyMapped ? targetPath : root.folder + targetPath;
}

void vxhost::SetFileFault(FileFault fault)
{
    auto& injected = Immortal<InjectedFault>();
    const std::scoped_lock guard(injected.lock);
    g_FaultSet = static_cast<bool>(fault);
    injected.fault = std::move(fault);
}

STATUS copy(const char* source, const char* destination)
{
    return Faulted("copy", source, ERROR, [&] {
        return OnHostPath(source, ERROR, [&](const char* from) {
            std::error_code error;
            std::filesystem::copy_file(from, HostPath(destination), std::filesystem::copy_options::overwrite_existing,
                                       error);
            errno = error.value();
            return error ? ERROR : OK;
        });
    });
}

VX_API int __wrap_stat64(const char* path, struct stat* status)
{
    return OnHostPath(path, -1, [&](const char* host) { return stat(host, status); });
}

VX_API FILE* __wrap_fopen64(const char* path, const char* mode)
{
    return OnHostPath<FILE*>(path, nullptr, [&](const char* host) { return std::fopen(host, mode); });
}

VX_API DIR* __wrap_opendir(const char* path)
{
    return OnHostPath<DIR*>(path, nullptr, [](const char* host) { return opendir(host); });
}

VX_API int __wrap_mkdir(const char* path, mode_t mode)
{
    return OnHostPath(path, -1, [&](const char* host) { return mkdir(host, mode); });
}

VX_API int __wrap_rmdir(const char* path)
{
    return OnHostPath(path, -1, [](const char* host) { return rmdir(host); });
}

VX_API int __wrap_unlink(const char* path)
{
    return Faulted("unlink", path, -1,
                   [&] { return OnHostPath(path, -1, [](const char* host) { return unlink(host); }); });
}

VX_API int __wrap_rename(const char* from, const char* to)
{
    return Faulted("rename", from, -1, [&] {
        return OnHostPath(from, -1, [&](const char* host) { return std::rename(host, HostPath(to).c_str()); });
    });
}

VX_API int __wrap_open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return Faulted("open", path, -1,
                   [&] { return OnHostPath(path, -1, [&](const char* host) { return open(host, flags, mode); }); });
}

VX_API ssize_t __wrap_read(int descriptor, void* buffer, size_t size)
{
    return Faulted("read", {}, ssize_t{-1}, [&] { return read(descriptor, buffer, size); });
}

VX_API ssize_t __wrap_write(int descriptor, const void* bytes, size_t size)
{
    return Faulted("write", {}, ssize_t{-1}, [&] { return write(descriptor, bytes, size); });
}

VX_API int __wrap_fsync(int descriptor)
{
    return Faulted("fsync", {}, -1, [&] { return fsync(descriptor); });
}
