#pragma once

#include "ini/Ini.h"
#include "ku/qlb/String.h"

#include <memory>

namespace ku::qlb::osdep {

/// The numbers in one INI file. For one task at a time.
class INIFileManager {
public:
    /// Reads the file at once. One that cannot be read is no error: nothing is found in it.
    INIFileManager(const NarrowString& path, const NarrowString& section);

    /// Replaces what was read before.
    void load();

    bool isLoaded() const { return m_Loaded; }
    const NarrowString& section() const { return m_Section; }

    /// False, with `value` left alone, unless the key holds an unsigned number. An empty section means "Kuvaro" and an
    /// empty key "Default".
    bool GetUnsignedValue(const NarrowString& section, const NarrowString& key, u32& value);

private:
    NarrowString m_Section;
    NarrowString m_Path;
    std::unique_ptr<Ini, decltype(&IniDelete)> m_Ini{nullptr, IniDelete};
    bool m_Loaded = false;
};

} // namespace ku::qlb::osdep
