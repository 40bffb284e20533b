#include "ku/qlb/osdep/path.h"

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/osdep/OSException.h"

#include <usrLib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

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

/// The copy that a move makes beside its destination, removed when it goes unless it is kept.
class MovingCopy : Noncopyable {
public:
    explicit MovingCopy(const String& path) : m_Path(path) {}
    ~MovingCopy()
    {
        if (!m_Kept)
            DeleteFile(m_Path, true);
    }

    const String& Path() const { return m_Path; }
    void Keep() { m_Kept = true; }

private:
    const String m_Path;
    bool m_Kept = false;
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
    if (IsSameFile(source, destination))
        return;

    // The copy is made beside the destination, which it replaces only once it is complete, and after the source has
    // gone. So a failure leaves both as they were, unless the replacing itself fails: then the content goes back to
    // the source, or stays in the copy.
    MovingCopy copy(destination + u".moving");
    CopyFile(source, copy.Path(), true);
    DeleteFile(source, false);
    if (rename(NarrowString(copy.Path()).c_str(), NarrowString(destination).c_str()) == 0) {
        copy.Keep();
        return;
    }

    const PosixError failure(kRenameLine, kFile);
    try {
        CopyFile(copy.Path(), source, true);
    } catch (const exception::Exception&) {
        copy.Keep(); // it holds the only content; what the caller needs to know is why the move failed
    }
    throw failure;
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
