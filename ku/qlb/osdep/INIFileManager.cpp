#include "ku/qlb/osdep/INIFileManager.h"

namespace ku::qlb::osdep {

namespace {

constexpr const char* k_defaultSectionName = "Kuvaro";
constexpr const char* k_defaultKeyName = "Default";

const char* determineSection(const NarrowString& section)
{
    return section.empty() ? k_defaultSectionName : section.c_str();
}

} // namespace

INIFileManager::INIFileManager(const NarrowString& path, const NarrowString& section) : m_Section(section), m_Path(path)
{
    load();
}

void INIFileManager::load()
{
    m_Ini.reset(IniNew(0));
    m_Loaded = m_Ini && IniReadFile(m_Ini.get(), m_Path.c_str()) == kIniOk;
}

bool INIFileManager::GetUnsignedValue(const NarrowString& section, const NarrowString& key, u32& value)
{
    const char* keyName = key.empty() ? k_defaultKeyName : key.c_str();
    return m_Loaded && IniGetU32(m_Ini.get(), determineSection(section), keyName, &value) == 1;
}

} // namespace ku::qlb::osdep
