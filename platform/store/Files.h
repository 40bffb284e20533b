// The store's dealings with the host's files. Failures throw a Fault.
#pragma once

#include "platform/store/Text.h"
#include "platform/vxworks/Descriptor.h"
#include "source/Common/zcsTypes.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zcsin {

constexpr auto kFileNotFound = static_cast<HRESULT>(0x80070002);

/// Reads only a regular file of a sensible size, and so never blocks.
std::string ReadFile(const std::filesystem::path& path);

/// Reads an open file in pieces, so that only one piece is held at a time. Only a regular file of a sensible size.
class FileReader {
public:
    static constexpr std::size_t kPieceSize = 64 << 10;

    explicit FileReader(vxhost::Descriptor file);

    std::size_t Size() const { return m_Size; }

    /// The next piece, which lives until the next call; empty at the end.
    std::string_view Next();

private:
    vxhost::Descriptor m_File;
    std::size_t m_Size = 0;
    std::string m_Piece;
};

/// Writes to an open file through a buffer of kBufferSize. Call Flush before the file is synced.
class FileWriter final : public TextSink {
public:
    static constexpr std::size_t kBufferSize = 64 << 10;

    explicit FileWriter(int file) : m_File(file) { m_Buffer.reserve(kBufferSize); }

    void Append(std::string_view text) override;
    void Flush();

private:
    void Put(std::string_view text);

    int m_File;
    std::string m_Buffer;
};

/// A client's file: a name in a folder inside the exchange folder. The folder is held open from the moment it is found,
/// and every link on the way is followed only while it stays inside, so folders and links that are swapped meanwhile
/// cannot lead the file elsewhere. E_ACCESSDENIED for a name that would leave the exchange folder, or lead into the
/// folder of the exports' scratch files.
class ExchangeFile {
public:
    explicit ExchangeFile(const WCHAR* name);

    FileReader Open() const;

    /// `write` gives the whole contents to a scratch file, which then takes the file's place. After a failure, a crash
    /// or a power cut the file is wholly old or wholly new.
    void Replace(const std::function<void(FileWriter&)>& write) const;

private:
    vxhost::Descriptor m_Exchange;
    vxhost::Descriptor m_Folder;
    std::string m_Name;
};

/// Makes the folder of the exports' scratch files, and removes those that a crash cut short. No client can name that
/// folder, so no client's file is touched. Call it only while no export runs.
void ClearExportScratch();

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
