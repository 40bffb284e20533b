// The store's dealings with the host's files. Failures throw a Fault.
#pragma once

#include "source/Common/zcsTypes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zcsin {

constexpr auto kFileNotFound = static_cast<HRESULT>(0x80070002);

/// Where a client's file lies on the host, with every link resolved. E_ACCESSDENIED outside the exchange folder.
std::filesystem::path ExchangePath(const WCHAR* name);

/// Reads only a regular file of a sensible size, and so never blocks.
std::string ReadFile(const std::filesystem::path& path);

/// After a failure or a power cut the file is wholly old or wholly new.
void ReplaceFile(const std::filesystem::path& path, std::string_view contents);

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
