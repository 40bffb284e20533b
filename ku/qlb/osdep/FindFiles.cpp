#include "ku/qlb/osdep/FindFiles.h"

#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/path.h"

#include <dirent.h>

#include <memory>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/FindFiles";
constexpr i32 kOpenLine = 303;

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

// Only the latest '*' is ever retried: whatever an earlier one could still take, this one can take instead.
bool Matches(const char* pattern, const char* name)
{
    const char* afterStar = nullptr;
    const char* retryFrom = nullptr;
    while (*name) {
        if (*pattern == '*') {
            afterStar = ++pattern;
            retryFrom = name;
        } else if (*pattern == '?' || FoldCase(*pattern) == FoldCase(*name)) {
            ++pattern;
            ++name;
        } else if (afterStar) {
            pattern = afterStar;
            name = ++retryFrom;
        } else {
            return false;
        }
    }
    return std::string_view(pattern).find_first_not_of('*') == std::string_view::npos;
}

bool IsListed(std::string_view name, u32 flags)
{
    return name != "." && name != ".." && ((flags & kFindHidden) || !name.starts_with('.'));
}

} // namespace

void FindFiles(Vector<String>& result, const String& pattern, u32 flags, bool noThrow)
{
    result.clear();
    const u32 separator = pattern.find_last_of(u"/\\");
    const bool bare = separator == String::npos;
    if (!bare && separator == pattern.length() - 1)
        return;

    const String prefix = (bare ? String(u".") : pattern.substr(0, separator)) + u"/";
    const NarrowString wildcard(bare ? pattern : pattern.substr(separator + 1));
    const std::unique_ptr<DIR, CloseDirectory> directory(opendir(NarrowString(prefix).c_str()));
    if (!directory) {
        if (noThrow)
            return;
        throw PosixError(kOpenLine, kFile);
    }

    while (const dirent* entry = readdir(directory.get())) {
        if (!IsListed(entry->d_name, flags) || !Matches(wildcard.c_str(), entry->d_name))
            continue;
        String path = prefix + String(entry->d_name);
        if (flags & kFindDirectoriesOnly) {
            if (!IsDirectory(path))
                continue;
            AppendSeparator(path);
        }
        result.push_back(path);
    }

    if (flags & kFindDots) {
        result.push_back(prefix + u".");
        result.push_back(prefix + u"..");
    }
}

Vector<String> FindFiles(const String& pattern)
{
    Vector<String> result;
    FindFiles(result, pattern, kFindHidden, true);
    return result;
}

} // namespace ku::qlb::osdep
