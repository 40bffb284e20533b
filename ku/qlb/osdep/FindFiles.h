// The entries of one directory by wildcard: '*' matches any run of characters and '?' any one, and letter case is
// ignored. Results are full paths, in the directory's own order.
#pragma once

#include "ku/qlb/String.h"
#include "ku/qlb/Vector.h"

namespace ku::qlb::osdep {

constexpr u32 kFindHidden = 1;          ///< also names that begin with '.'
constexpr u32 kFindDirectoriesOnly = 2; ///< each then ends in '/'
constexpr u32 kFindDots = 8;            ///< adds "." and "..", whatever the pattern

/// Made around a search, for platforms that keep state during one. This one keeps none.
struct FindFilesScope {};

/// Replaces `result`. A directory that cannot be opened throws PosixError, or with `noThrow` gives nothing.
void FindFiles(Vector<String>& result, const String& pattern, u32 flags, bool noThrow);

/// Hidden names included; a directory that cannot be opened gives nothing.
Vector<String> FindFiles(const String& pattern);

} // namespace ku::qlb::osdep
