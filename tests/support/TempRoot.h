#pragma once

#include <vxHost.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

/// A fresh, empty file system for the target, for as long as this object lives. Paths are the target's.
class TempRoot {
public:
    TempRoot() : m_Folder((std::filesystem::temp_directory_path() / "zcs-test-XXXXXX").string())
    {
        if (!mkdtemp(m_Folder.data()))
            throw std::system_error(errno, std::generic_category(), m_Folder);
        vxhost::SetRoot(m_Folder);
        std::filesystem::create_directories(Host("/c/ku-rt/system"));
    }

    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    ~TempRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::filesystem::path Host(const std::string& path) const { return m_Folder + path; }
    bool Exists(const std::string& path) const { return std::filesystem::exists(Host(path)); }

    void Write(const std::string& path, std::string_view contents) const
    {
        std::filesystem::create_directories(Host(path).parent_path());
        std::ofstream(Host(path), std::ios::binary) << contents;
    }

    std::string Read(const std::string& path) const
    {
        std::ifstream file(Host(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    /// Puts a copy of a file of this machine, such as a built module, at `path`.
    void Install(const std::filesystem::path& file, const std::string& path) const
    {
        std::filesystem::create_directories(Host(path).parent_path());
        std::filesystem::copy_file(file, Host(path));
    }

private:
    std::string m_Folder;
};
