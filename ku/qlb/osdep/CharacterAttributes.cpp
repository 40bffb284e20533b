#include "ku/qlb/osdep/CharacterAttributes.h"

#include <exception>

namespace ku::qlb::osdep {

namespace {

std::locale MakeDefaultLocale()
try {
    return std::locale("");
} catch (const std::exception&) {
    return std::locale("C");
}

// Builds the locale at load, before any task can ask for it.
const struct GetDefaultSystemLocaleHelper {
    GetDefaultSystemLocaleHelper() { GetDefaultSystemLocale(); }
} s_Helper;

} // namespace

const std::locale& GetDefaultSystemLocale()
{
    static const std::locale k_DEFAULT_SYSTEM_LOCALE = MakeDefaultLocale();
    return k_DEFAULT_SYSTEM_LOCALE;
}

} // namespace ku::qlb::osdep
