// The folder that stands for the target's file system.
#pragma once

#include "ku/qlb/Guid.h"
#include "platform/vxworks/Descriptor.h"

#include <filesystem>
#include <optional>

namespace host {

/// Keeps every other zcshost out for as long as the result lives, or this process does. It writes nothing.
vxhost::Descriptor LockRoot(const std::filesystem::path& root);

/// The server's identity, unless none has been made yet. Throws for a damaged one.
std::optional<GUID> ReadIdentity();

/// Makes the identity, and has it on disk before returning it.
GUID CreateIdentity();

} // namespace host
