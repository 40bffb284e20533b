#include "platform/store/Files.h"

#include "platform/store/Fault.h"
#include "platform/store/Text.h"
#include "platform/vxworks/Descriptor.h"

#include <vxHost.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace fs = std::filesystem;
using vxhost::Descriptor;

namespace zcsin {

namespace {

constexpr const char* kExchangeFolder = "/c/ku-rt/exchange";
constexpr off_t kLargestFile = 256 << 20;
constexpr mode_t kFileMode = 0644;

/// The result of a system call, unless it failed.
template <typename Result>
Result Checked(Result result)
{
    if (result >= 0)
        return result;
    const int error = errno;
    const bool missing = error == ENOENT || error == ENOTDIR;
    throw Fault(missing ? kFileNotFound : E_FAIL, std::generic_category().message(error));
}

bool LeadsOut(const fs::path& path)
{
    return path.empty() || path.is_absolute() || *path.begin() == "..";
}

} // namespace

fs::path ExchangePath(const WCHAR* name)
{
    const std::optional<std::string> text = ToUtf8(ku::qlb::osdep::ViewOf(name));
    if (!text || text->empty() || text->size() >= PATH_MAX)
        ThrowMalformed("not a file name");

    // The dots go first: behind a missing folder they would hide a link from weakly_canonical.
    const fs::path relative = fs::path(*text).lexically_normal();
    if (!LeadsOut(relative)) {
        const fs::path folder = fs::weakly_canonical(vxhost::HostPath(kExchangeFolder));
        fs::path path = fs::weakly_canonical(folder / relative);
        const bool dangles = fs::is_symlink(path);
        if (!dangles && !LeadsOut(path.lexically_relative(folder))) {
            fs::create_directories(folder);
            return path;
        }
    }
    throw Fault(E_ACCESSDENIED, "outside the exchange folder");
}

std::string ReadFile(const fs::path& path)
{
    const Descriptor file(Checked(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    struct stat status;
    Checked(fstat(file.Get(), &status));
    if (!S_ISREG(status.st_mode))
        ThrowMalformed("not a regular file");
    if (status.st_size > kLargestFile)
        ThrowMalformed("too large");

    std::string contents(status.st_size, '\0');
    for (std::size_t size = 0; size < contents.size();) {
        const ssize_t count = Checked(TEMP_FAILURE_RETRY(read(file.Get(), &contents[size], contents.size() - size)));
        size += count;
        if (count == 0)
            contents.resize(size);
    }
    return contents;
}

void ReplaceFile(const fs::path& path, std::string_view contents)
{
    if (fs::exists(path) && !fs::is_regular_file(path))
        ThrowMalformed("not a regular file");

    std::string pattern = path.parent_path() / ".partial-XXXXXX";
    const Descriptor file(Checked(mkostemp(pattern.data(), O_CLOEXEC)));
    const ScratchFile scratch(pattern);
    while (!contents.empty())
        contents.remove_prefix(Checked(TEMP_FAILURE_RETRY(write(file.Get(), contents.data(), contents.size()))));
    Checked(fchmod(file.Get(), kFileMode));
    Checked(fsync(file.Get()));
    MoveIntoPlace(scratch.Path(), path);
}

void MoveIntoPlace(const fs::path& from, const fs::path& to)
{
    const Descriptor folder(Checked(open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    Checked(rename(from.c_str(), to.c_str()));
    Checked(fsync(folder.Get()));
}

} // namespace zcsin
