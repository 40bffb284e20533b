#include "ku/qlb/osdep/path.h"

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/osdep/IntegerToString.h"
#include "ku/qlb/osdep/OSException.h"

#include <usrLib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/path";
constexpr i32 kEmptyPathLine = 593;
constexpr i32 kDirectoryExistsLine = 608;
constexpr i32 kNoParentLine = 610;
constexpr i32 kMakeDirectoryLine = 614;
constexpr i32 kRemoveDirectoryLine = 635;
constexpr i32 kRelativeParentsLine = 728;
constexpr i32 kNullParentsLine = 731;
constexpr i32 kNoParentsLine = 755;
constexpr i32 kRelativeFileLine = 1124;
constexpr i32 kRelativeDeleteLine = 1188;
constexpr i32 kDeleteLine = 1221;
constexpr i32 kRelativeCopyLine = 1251;
constexpr i32 kDestinationExistsLine = 1254;
constexpr i32 kCopyLine = 1270;
constexpr i32 kRenameLine = 1301;

constexpr bool kHasNetworkPaths = false;
constexpr mode_t kDirectoryMode = 0777;
constexpr mode_t kPermissions = 0777;

template <typename Unit>
bool StartsAtRoot(std::basic_string_view<Unit> path)
{
    const std::size_t colon = path.find(':');
    return path.starts_with('/') || (colon != path.npos && path.substr(colon + 1).starts_with('/'));
}

template <typename Text>
Text Combine(const Text& base, const Text& relative)
{
    if (base.empty() || IsAbsolute(relative.c_str()))
        return relative;
    return base.view().ends_with('/') ? base + relative : base + Text(1, '/') + relative;
}

void RequireAbsolute(const String& path, i32 line)
{
    if (!IsAbsolute(path.c_str()))
        throw exception::InvalidArgument(line, kFile);
}

[[noreturn]] void ThrowAccessDenied(const NarrowString& path, i32 line)
{
    throw exception::AccessDenied("Access denied: " + path, line, kFile);
}

/// Nothing for a path that is missing or relative.
std::optional<struct stat> StatusOf(const String& path)
{
    struct stat status {};
    if (!IsAbsolute(path.c_str()) || stat(NarrowString(path).c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

bool HasType(const String& path, mode_t type)
{
    const auto status = StatusOf(path);
    return status && (status->st_mode & S_IFMT) == type;
}

bool IsSameFile(const String& a, const String& b)
{
    if (a == b)
        return true;

    // A file system without file numbers reports 0 for all.
    const auto first = StatusOf(a);
    const auto second = StatusOf(b);
    return first && second && first->st_ino != 0 && first->st_ino == second->st_ino && first->st_dev == second->st_dev;
}

/// A file descriptor, closed when it goes.
class Descriptor : Noncopyable {
public:
    explicit Descriptor(int descriptor) : m_Descriptor(descriptor) {}
    ~Descriptor()
    {
        if (IsOpen())
            close(m_Descriptor);
    }

    bool IsOpen() const { return m_Descriptor >= 0; }
    int Get() const { return m_Descriptor; }

    /// Closes it now, to hear of a write that failed late.
    bool Close() { return close(std::exchange(m_Descriptor, -1)) == 0; }

private:
    int m_Descriptor;
};

/// Writes all of `size` bytes.
bool WriteAll(int descriptor, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    return true;
}

/// Copies what remains to be read from one descriptor to the other.
bool CopyContent(int from, int to)
{
    char buffer[4096]; // a task's stack may be as small as 32 KiB
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR)
            return false;
        if (got > 0 && !WriteAll(to, buffer, static_cast<std::size_t>(got)))
            return false;
    }
}

/// A file beside the destination that is to replace it, under a name that no file had. Creating it exclusively never
/// writes through a link or over a copy that an earlier move left behind. It is removed when it goes, unless it has
/// replaced the destination.
class SideCopy : Noncopyable {
public:
    explicit SideCopy(const String& destination) : m_Destination(destination) {}
    ~SideCopy()
    {
        if (m_Created)
            DeleteFile(m_Path, true);
    }

    /// Makes it a copy of what remains to be read from `source`, on the medium.
    void Fill(int source, mode_t permissions)
    {
        Descriptor copy(CreateExclusively(permissions));
        if (!copy.IsOpen())
            throw PosixError(kCopyLine, kFile);
        m_Created = true;
        if (!CopyContent(source, copy.Get()) || fsync(copy.Get()) != 0 || !copy.Close())
            throw PosixError(kCopyLine, kFile);
    }

    void ReplaceDestination()
    {
        if (rename(NarrowString(m_Path).c_str(), NarrowString(m_Destination).c_str()) != 0)
            throw PosixError(kRenameLine, kFile);
        m_Created = false;
    }

private:
    /// Under the first of destination.moving, destination.moving.1, ... that does not exist.
    int CreateExclusively(mode_t permissions)
    {
        for (u32 attempt = 0;; ++attempt) {
            m_Path = m_Destination + u".moving";
            if (attempt > 0)
                m_Path = m_Path + u"." + IntegerToString(attempt, 10);
            const int created = open(NarrowString(m_Path).c_str(), O_WRONLY | O_CREAT | O_EXCL, permissions);
            if (created >= 0 || errno != EEXIST)
                return created;
        }
    }

    const String m_Destination;
    String m_Path;
    bool m_Created = false;
};

} // namespace

bool IsAbsolute(const char* path)
{
    return StartsAtRoot(ViewOf(path));
}

bool IsAbsolute(const char16_t* path)
{
    return StartsAtRoot(ViewOf(path));
}

bool IsNetworkPath(const String& path)
{
    return IsAbsolute(path.c_str()) && kHasNetworkPaths;
}

String CombinePath(const String& base, const String& relative)
{
    return Combine(base, relative);
}

NarrowString CombinePath(const NarrowString& base, const NarrowString& relative)
{
    return Combine(base, relative);
}

void AppendSeparator(String& path)
{
    if (path.empty())
        throw exception::InvalidArgument(kEmptyPathLine, kFile);
    if (!path.view().ends_with(u'/'))
        path.append(1, u'/');
}

String GetFileName(const String& path)
{
    const u32 separator = path.rfind(u'/');
    return separator == String::npos ? path : path.substr(separator + 1);
}

bool IsFile(const String& path)
{
    RequireAbsolute(path, kRelativeFileLine);
    return HasType(path, S_IFREG);
}

bool IsDirectory(const String& path)
{
    return HasType(path, S_IFDIR);
}

void DeleteFile(const String& path, bool noThrow)
{
    if (!noThrow)
        RequireAbsolute(path, kRelativeDeleteLine);
    if (unlink(NarrowString(path).c_str()) != 0 && !noThrow)
        throw PosixError(kDeleteLine, kFile);
}

void CopyFile(const String& source, const String& destination, bool overwrite)
{
    RequireAbsolute(source, kRelativeCopyLine);
    RequireAbsolute(destination, kRelativeCopyLine);
    if (!overwrite && IsFile(destination))
        throw exception::FileAlreadyExists(kDestinationExistsLine, kFile);
    if (!IsSameFile(source, destination) && copy(NarrowString(source).c_str(), NarrowString(destination).c_str()) != OK)
        throw PosixError(kCopyLine, kFile);
}

void MoveFile(const String& source, const String& destination)
{
    RequireAbsolute(destination, kRelativeFileLine);
    RequireAbsolute(source, kRelativeCopyLine);
    if (IsSameFile(source, destination))
        return;

    // As with a copy, a directory or a link to one is never replaced.
    if (IsDirectory(destination)) {
        errno = EISDIR;
        throw PosixError(kCopyLine, kFile);
    }

    // One whole copy stands under the source's or the destination's name at every moment, a crash included: the copy
    // is on the medium before it replaces the destination in one step, and the source goes only after that.
    SideCopy copy(destination);
    {
        // Not waiting for a writer, should the source be a pipe.
        const Descriptor from(open(NarrowString(source).c_str(), O_RDONLY | O_NONBLOCK));
        struct stat status {};
        if (!from.IsOpen() || fstat(from.Get(), &status) != 0)
            throw PosixError(kCopyLine, kFile);
        if (!S_ISREG(status.st_mode)) {
            errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
            throw PosixError(kCopyLine, kFile);
        }
        copy.Fill(from.Get(), status.st_mode & kPermissions);
    }
    copy.ReplaceDestination();
    try {
        DeleteFile(source, false);
    } catch (const PosixError& failure) {
        // The content is still in the source, unless another task has moved or removed it meanwhile.
        if (failure.whatcode() != ENOENT)
            DeleteFile(destination, false);
        throw;
    }
}

void MakeDirectory(const String& path)
{
    const NarrowString narrow(path);
    if (mkdir(narrow.c_str(), kDirectoryMode) == 0)
        return;
    if (errno == ENOENT)
        ThrowAccessDenied(narrow, kNoParentLine);
    throw exception::ObjectAlreadyExists(errno == EEXIST ? kDirectoryExistsLine : kMakeDirectoryLine, kFile);
}

void RemoveDirectory(const String& path, bool noThrow)
{
    const NarrowString narrow(path);
    if (rmdir(narrow.c_str()) != 0 && !noThrow)
        ThrowAccessDenied(narrow, kRemoveDirectoryLine);
}

void CreateParentDirectories(const char16_t* path)
{
    if (!path)
        throw exception::InvalidArgument(kNullParentsLine, kFile);
    const String file(path);
    RequireAbsolute(file, kRelativeParentsLine);
    const u32 root = file.find(u'/');
    if (root == String::npos)
        throw exception::InvalidArgument(kNoParentsLine, kFile);

    for (u32 end = file.find(u'/', root + 1); end != String::npos; end = file.find(u'/', end + 1)) {
        const String directory = file.substr(0, end);
        if (!IsDirectory(directory))
            MakeDirectory(directory);
    }
}

} // namespace ku::qlb::osdep
