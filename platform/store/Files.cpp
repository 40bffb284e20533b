#include "platform/store/Files.h"

#include "platform/store/Fault.h"
#include "platform/store/Text.h"
#include "platform/vxworks/Descriptor.h"

#include <vxHost.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace fs = std::filesystem;
using vxhost::Descriptor;

namespace zcsin {

namespace {

constexpr const char* kExchangeFolder = "/c/ku-rt/exchange";
constexpr const char* kScratchFolder = ".exporting";
constexpr mode_t kFolderMode = 0755;
constexpr off_t kLargestFile = 256 << 20;
constexpr mode_t kFileMode = 0644;
constexpr int kMostLinks = 40;
constexpr int kScratchNames = 100;

/// The result of a system call, unless it failed.
template <typename Result>
Result Checked(Result result)
{
    if (result >= 0)
        return result;
    const int error = errno;
    const bool missing = error == ENOENT || error == ENOTDIR;
    // The exchange folder's calls refuse links, and meet one only where it was swapped in after the walk.
    const bool swapped = error == ELOOP;
    throw Fault(missing ? kFileNotFound : swapped ? E_ACCESSDENIED : E_FAIL, std::generic_category().message(error));
}

[[noreturn]] void ThrowOutside()
{
    throw Fault(E_ACCESSDENIED, "outside the exchange folder");
}

bool LeadsOut(const fs::path& path)
{
    return path.empty() || path.is_absolute() || *path.begin() == "..";
}

/// The size of a regular file that is not too large.
std::size_t SizeOf(const Descriptor& file)
{
    struct stat status;
    Checked(fstat(file.Get(), &status));
    if (!S_ISREG(status.st_mode))
        ThrowMalformed("not a regular file");
    if (status.st_size > kLargestFile)
        ThrowMalformed("too large");
    return status.st_size;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ReadOpened(const Descriptor& file)
{
    std::string contents(SizeOf(file), '\0');
    for (std::size_t size = 0; size < contents.size();) {
        const ssize_t count = Checked(TEMP_FAILURE_RETRY(read(file.Get(), &contents[size], contents.size() - size)));
        size += count;
        if (count == 0)
            contents.resize(size);
    }
    return contents;
}

/// What the folder's entry points to, if it is a link.
std::optional<fs::path> LinkAt(int folder, const std::string& name)
{
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    std::string target(PATH_MAX, '\0');
    target.resize(Checked(readlinkat(folder, name.c_str(), target.data(), target.size())));
    return target;
}

/// The exports' own folder in the exchange folder, made if it is missing.
Descriptor OpenScratchFolder(int exchange)
{
    if (mkdirat(exchange, kScratchFolder, kFolderMode) != 0 && errno != EEXIST)
        Checked(-1);
    return Descriptor(Checked(openat(exchange, kScratchFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

/// A fresh file in a folder, open for writing, that is removed when it goes unless it was renamed.
class ScratchEntry {
public:
    explicit ScratchEntry(int folder) : m_Folder(folder)
    {
        std::random_device random;
        for (int attempt = 1;; ++attempt) {
            m_Name = ".partial-" + std::to_string(random());
            const int file =
                openat(folder, m_Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
            if (file >= 0 || errno != EEXIST || attempt == kScratchNames) {
                m_File = Descriptor(Checked(file));
                return;
            }
        }
    }
    ScratchEntry(const ScratchEntry&) = delete;
    ScratchEntry& operator=(const ScratchEntry&) = delete;

    ~ScratchEntry()
    {
        if (!m_Renamed)
            unlinkat(m_Folder, m_Name.c_str(), 0);
    }

    int File() const { return m_File.Get(); }

    void RenameTo(int folder, const std::string& name)
    {
        Checked(renameat(m_Folder, m_Name.c_str(), folder, name.c_str()));
        m_Renamed = true;
    }

private:
    int m_Folder;
    std::string m_Name;
    Descriptor m_File;
    bool m_Renamed = false;
};

} // namespace

ExchangeFile::ExchangeFile(const WCHAR* name)
{
    const std::optional<std::string> text = ToUtf8(ku::qlb::osdep::ViewOf(name));
    if (!text || text->empty() || text->size() >= PATH_MAX)
        ThrowMalformed("not a file name");

    // The dots go first: "missing/.." is the exchange folder itself, whatever "missing" is.
    const fs::path relative = fs::path(*text).lexically_normal();
    if (LeadsOut(relative))
        ThrowOutside();

    const fs::path folder = fs::path(vxhost::HostPath(kExchangeFolder)).lexically_normal();
    fs::create_directories(folder);
    m_Exchange = Descriptor(Checked(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    // The store makes the scratch folder when it opens, so a walk cannot meet one that is made meanwhile.
    struct stat scratch {};
    const bool hasScratch = fstatat(m_Exchange.Get(), kScratchFolder, &scratch, AT_SYMLINK_NOFOLLOW) == 0;
    const auto enter = [&](Descriptor next) {
        struct stat status;
        Checked(fstat(next.Get(), &status));
        if (hasScratch && SameFile(status, scratch))
            ThrowOutside();
        return next;
    };

    std::vector<Descriptor> trail; // from the exchange folder to the one that the walk has reached
    trail.emplace_back(Checked(dup(m_Exchange.Get())));

    std::deque<std::string> ahead(relative.begin(), relative.end());
    for (int links = 0; !ahead.empty();) {
        const std::string part = std::move(ahead.front());
        ahead.pop_front();
        const bool last = ahead.empty();
        if (part == "..") {
            if (trail.size() == 1)
                ThrowOutside();
            trail.pop_back();
        }
        if (part.empty() || part == "." || part == "..") {
            if (last)
                ThrowMalformed("not a file name");
            continue;
        }

        const int at = trail.back().Get();
        if (const std::optional<fs::path> target = LinkAt(at, part)) {
            if (++links > kMostLinks)
                ThrowMalformed("too many links");
            fs::path rest = *target;
            if (rest.is_absolute()) {
                rest = rest.lexically_normal().lexically_relative(folder);
                if (LeadsOut(rest))
                    ThrowOutside();
                trail.resize(1);
            }
            ahead.insert(ahead.begin(), rest.begin(), rest.end());
            continue;
        }
        if (last) {
            m_Name = part;
            break;
        }
        const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ELOOP && ++links <= kMostLinks) {
            ahead.push_front(part); // it has become a link since it was looked at
            continue;
        }
        trail.push_back(enter(Descriptor(Checked(next))));
    }
    m_Folder = std::move(trail.back());
}

FileReader ExchangeFile::Open() const
{
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    return FileReader(Descriptor(Checked(openat(m_Folder.Get(), m_Name.c_str(), kFlags))));
}

void ExchangeFile::Replace(const std::function<void(FileWriter&)>& write) const
{
    const int folder = m_Folder.Get();
    struct stat status;
    if (fstatat(folder, m_Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISLNK(status.st_mode))
            ThrowOutside(); // put there since the name was followed
        ThrowMalformed("not a regular file");
    }

    const Descriptor scratchFolder = OpenScratchFolder(m_Exchange.Get());
    ScratchEntry scratch(scratchFolder.Get());
    FileWriter writer(scratch.File());
    write(writer);
    writer.Flush();
    Checked(fchmod(scratch.File(), kFileMode));
    Checked(fsync(scratch.File()));
    scratch.RenameTo(folder, m_Name);
    Checked(fsync(folder));
}

void ClearExportScratch()
{
    const fs::path exchange = fs::path(vxhost::HostPath(kExchangeFolder));
    std::error_code ignored;
    fs::create_directories(exchange, ignored);
    const Descriptor exchangeFolder(open(exchange.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (exchangeFolder.Get() < 0)
        return; // and the first export says why
    mkdirat(exchangeFolder.Get(), kScratchFolder, kFolderMode);
    const int folder = openat(exchangeFolder.Get(), kScratchFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR* entries = fdopendir(folder);
    if (!entries) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        struct stat status;
        if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode))
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

FileReader::FileReader(Descriptor file) : m_File(std::move(file)), m_Size(SizeOf(m_File)) {}

std::string_view FileReader::Next()
{
    m_Piece.resize(kPieceSize);
    const ssize_t count = Checked(TEMP_FAILURE_RETRY(read(m_File.Get(), m_Piece.data(), m_Piece.size())));
    return {m_Piece.data(), static_cast<std::size_t>(count)};
}

void FileWriter::Append(std::string_view text)
{
    if (m_Buffer.size() + text.size() > kBufferSize)
        Flush();
    if (text.size() >= kBufferSize)
        Put(text);
    else
        m_Buffer += text;
}

void FileWriter::Flush()
{
    Put(m_Buffer);
    m_Buffer.clear();
}

void FileWriter::Put(std::string_view text)
{
    while (!text.empty())
        text.remove_prefix(Checked(TEMP_FAILURE_RETRY(write(m_File, text.data(), text.size()))));
}

std::string ReadFile(const fs::path& path)
{
    return ReadOpened(Descriptor(Checked(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))));
}

void MoveIntoPlace(const fs::path& from, const fs::path& to)
{
    const Descriptor folder(Checked(open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    Checked(rename(from.c_str(), to.c_str()));
    Checked(fsync(folder.Get()));
}

} // namespace zcsin
