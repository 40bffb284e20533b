// The store's dealings with the host's files. Failures throw a Fault.
#pragma once

#include "platform/vxworks/Descriptor.h"
#include "source/Common/zcsTypes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zcsin {

constexpr auto kFileNotFound = static_cast<HRESULT>(0x80070002);

/// Reads only a regular file of a sensible size, and so never blocks.
std::string ReadFile(const std::filesystem::path& path);

/// A client's file: a name in a folder inside the exchange folder. The folder is held open from the moment it is found,
/// and every link on the way is followed only while it stays inside, so folders and links that are swapped meanwhile
/// cannot lead the file elsewhere. E_ACCESSDENIED for a name that would leave the exchange folder.
class ExchangeFile {
public:
    explicit ExchangeFile(const WCHAR* name);

    std::string Read() const;

    /// After a failure or a power cut the file is wholly old or wholly new.
    void Replace(std::string_view contents) const;

private:
    vxhost::Descriptor m_Folder;
    std::string m_Name;
};

/// Gives a file that is already on disk its final name, and waits until that is on disk too.
void MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

/// Removes whatever has this name when it goes.
class ScratchFile {
public:
    explicit ScratchFile(std::filesystem::path path) : m_Path(std::move(path)) {}
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_Path, ignored);
    }

    const std::filesystem::path& Path() const { return m_Path; }

private:
    const std::filesystem::path m_Path;
};

} // namespace zcsin
