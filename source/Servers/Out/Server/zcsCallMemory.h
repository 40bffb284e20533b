// What a request's call builds in memory beyond what its bytes foretell.
//
// Every admitted request holds a few times its bytes against the host's memory limit until its answer is handed over.
// A call that builds much more from few bytes, as a change list does once it is loaded, applied and stored, holds the
// rest itself before it builds, and answers ZCS_E_BUSY if memory could not hold it.
#pragma once

#include "source/Common/zcsTypes.h"

#include <cstddef>

/// What a change list makes in memory, for each of its bytes, beyond the 12 that its request holds already. A commit
/// of objects added bare, the worst measured, makes 18 times its bytes once loaded, applied and stored; one of empty
/// nested lists 7.
constexpr std::size_t kChangeListMemoryPerByte = 12;

/// What each add-child record makes beyond that, for it adds a child and gives its parent a new state: a chain of them,
/// each child the next one's parent, makes about 2,200 bytes a record of 48 bytes.
constexpr std::size_t kAddedChildMemory = 2048;

/// Holds `bytes` against the memory limit for the running call, until its answer is handed over; ZCS_E_BUSY, holding
/// nothing, if memory could not hold them. S_OK outside a request, and without a limit.
HRESULT ReserveCallMemory(std::size_t bytes);
