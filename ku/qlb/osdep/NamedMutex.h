// Recursive mutexes that the code of one module shares by name. Letter case is ignored.
#pragma once

#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

/// Replaces the registry with an empty one, while nobody uses it. The first operation does this by itself.
void InitializeGlobalStaticsPointer();

/// A name has its mutex from its first opening until it has been closed as often. A mutex that a task holds or is
/// taking then lives on until it is free, so that its holder can still give it up to the tasks that wait for it.
void OpenNamedMutex(const String& name);
void CloseNamedMutex(const String& name);

/// These throw exception::InvalidOperation for a name that is not open, unless the calling task holds its mutex.
/// Unlocking a mutex that the caller does not hold does nothing.
void LockNamedMutex(const String& name);
bool TryLockNamedMutex(const String& name);
void UnlockNamedMutex(const String& name);

/// A count kept beside the mutex. Releasing returns whether any use remains.
void AddNamedMutexUse(const String& name);
bool ReleaseNamedMutexUse(const String& name);

} // namespace ku::qlb::osdep
