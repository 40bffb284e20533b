#pragma once

#include <locale>

namespace ku::qlb::osdep {

/// The environment's locale, or "C" when that cannot be built.
const std::locale& GetDefaultSystemLocale();

/// Classifies narrow (char) or wide (char16_t) characters by the default system locale.
template <typename Unit>
class CharacterAttributes {
public:
    bool isSpace(Unit unit) const { return std::isspace(Native(unit), m_Locale); }
    bool isDigit(Unit unit) const { return std::isdigit(Native(unit), m_Locale); }
    bool isAlphanumeric(Unit unit) const { return std::isalnum(Native(unit), m_Locale); }
    Unit toUpper(Unit unit) const { return static_cast<Unit>(std::toupper(Native(unit), m_Locale)); }

private:
    // Locales know nothing of char16_t.
    using Native = std::conditional_t<std::is_same_v<Unit, char>, char, wchar_t>;

    std::locale m_Locale = GetDefaultSystemLocale();
};

} // namespace ku::qlb::osdep
