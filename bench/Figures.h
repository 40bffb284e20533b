// The figures of the benchmark. Each starts a server of its own on an empty store.
#pragma once

#include "bench/Measure.h"

#include <filesystem>

namespace bench {

using Root = std::filesystem::path;

/// Seconds for a read of a 300-byte object, and for a bare exchange of as many bytes, over all clients together.
Medians TimeReads(const Root& root, int clients);

/// Seconds for a commit of one attribute, and for a bare SQLite transaction of one row.
Medians TimeSmallCommit(const Root& root);

/// The same, with the bare transaction behind a bare exchange of as many bytes: the least that any server needs.
Medians TimeSmallCommitOverTcp(const Root& root);

/// Seconds for a commit that modifies so many objects, and for one that modifies `fewer` of them.
Medians TimeLargeCommit(const Root& root, int objects, int fewer);

/// Seconds from a commit's reply until every listener has the list, and the same from a bare sender.
Medians TimeFanOut(const Root& root, int listeners);

/// Resident bytes of a server with one client that has done nothing yet.
double IdleMemory(const Root& root);

/// Seconds from starting the program to its ready line.
double TimeStart(const Root& root);

} // namespace bench
