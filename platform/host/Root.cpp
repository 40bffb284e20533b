#include "platform/host/Root.h"

#include "ku/qlb/Exception.h"
#include "platform/host/Require.h"

#include <vxHost.h>
#include <zcsCompanion.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

using vxhost::Descriptor;

namespace host {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr const char* kSideSuffix = ".new.";
constexpr std::size_t kSideNameLength = 6;      // the letters and digits that mkostemp puts in place of XXXXXX
constexpr std::size_t kIdentityReadLimit = 256; // far more than the one line of a GUID's text

/// One line: the GUID's text.
std::filesystem::path IdentityFile()
{
    return vxhost::HostPath("/c/ku-rt/system/zcssvr.id");
}

Descriptor OpenFolder(const std::filesystem::path& folder)
{
    const std::string what = "cannot open " + folder.string();
    return Opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), what);
}

/// Side files that a process left when it was killed before their rename. Only files of exactly that name go, and
/// never through a link; what cannot be removed stays, and the write goes on.
void RemoveSideFiles(const std::filesystem::path& path)
{
    const std::string prefix = path.filename().string() + kSideSuffix;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        const bool isSide = name.size() == prefix.size() + kSideNameLength && name.starts_with(prefix) &&
                            std::all_of(name.begin() + std::ssize(prefix), name.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (isSide && entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

/// The file is wholly old or wholly new after a failure or a power cut, and nothing planted beside it is written
/// through: the contents go to a side file of a fresh name, made exclusively, and take the file's place once they are
/// on disk.
void WriteDurably(const std::filesystem::path& path, const std::string& contents)
{
    const std::string what = "cannot write " + path.string();
    RemoveSideFiles(path);
    std::string side = path.string() + kSideSuffix + "XXXXXX";
    const Descriptor file = Opened(mkostemp(side.data(), O_CLOEXEC), what);
    try {
        Require(fchmod(file.Get(), kFileMode) == 0, what);
        Require(write(file.Get(), contents.data(), contents.size()) == std::ssize(contents), what);
        Require(fsync(file.Get()) == 0, what);
        Require(rename(side.c_str(), path.c_str()) == 0, what);
    } catch (...) {
        unlink(side.c_str());
        throw;
    }
    Require(fsync(OpenFolder(path.parent_path()).Get()) == 0, what);
}

} // namespace

Descriptor LockRoot(const std::filesystem::path& root)
{
    Descriptor folder = OpenFolder(root);
    if (flock(folder.Get(), LOCK_EX | LOCK_NB) == 0)
        return folder;
    if (errno == EWOULDBLOCK)
        throw std::runtime_error("another zcshost is serving " + root.string());
    throw std::system_error(errno, std::generic_category(), "cannot lock " + root.string());
}

std::optional<GUID> ReadIdentity()
try {
    if (!std::filesystem::exists(IdentityFile()))
        return std::nullopt;

    // Opened without waiting and read only as a file, so that a fifo or a device planted at its name cannot hold the
    // start, and with it the root, for good.
    const std::string what = "cannot read the server's identity from " + IdentityFile().string();
    const Descriptor file = Opened(open(IdentityFile().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), what);
    struct stat status {};
    Require(fstat(file.Get(), &status) == 0, what);
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(what + ": not a file");
    std::string bytes(kIdentityReadLimit, '\0');
    const ssize_t length = read(file.Get(), bytes.data(), bytes.size());
    Require(length >= 0, what);
    bytes.resize(static_cast<std::size_t>(length));

    std::string text;
    std::istringstream(bytes) >> text;
    GUID identity;
    ku::qlb::StringToGuid(&identity, ku::qlb::String(text.c_str()));
    return identity;
} catch (const ku::qlb::exception::BadGuidString&) {
    throw std::runtime_error("cannot read the server's identity from " + IdentityFile().string());
}

GUID CreateIdentity()
{
    GUID identity;
    Require(zcsCreateGuid(&identity) >= 0, "cannot make the server's identity");

    ku::qlb::String text;
    ku::qlb::GuidToString(identity, text);
    WriteDurably(IdentityFile(), std::string(ku::qlb::NarrowString(text).view()) + "\n");
    return identity;
}

} // namespace host
