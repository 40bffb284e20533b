/*
 * Keeps the module's version texts in a constant array and hands out a pointer to it, so nothing
 * is allocated and the caller frees nothing.
 */
#include "source/Servers/Out/Server/zcsouts.h"

namespace {

// ZCS_VERSION has to be a string literal, because it is joined to its key at compile time.
constexpr const char* nKUVersion_versionStringArray[] = {
    "nKUVersion_CompanyName=The zcssvr maintainers",
    "nKUVersion_LegalCopyright=Copyright the zcssvr maintainers",
    "nKUVersion_ProductName=zcssvr",
    "nKUVersion_OriginalFilename=zcssvr.out",
    "nKUVersion_FileDescription=Configuration connection server",
    ("nKUVersion_ProductVersion=" ZCS_VERSION),
    ("nKUVersion_FileVersion=" ZCS_VERSION),
    "nKUVersion_InternalName=zcssvr",
    "nKUVersion_Comments=Protocol version 4",
    nullptr,
};

} // namespace

const char* const* nKUVersion_KVL_ZCS_SERVER_getVersionStringArray()
{
    return nKUVersion_versionStringArray;
}
