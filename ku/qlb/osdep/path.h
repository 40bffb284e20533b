// Paths and files. '/' separates components, and names that differ only in letter case are the same file.
#pragma once

#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

/// Whether the path starts with '/', or its first ':' is followed by '/'.
bool IsAbsolute(const char* path);
bool IsAbsolute(const char16_t* path);

/// Whether the path is absolute and names a network share, of which this platform has none.
bool IsNetworkPath(const String& path);

/// `relative` itself when it is absolute or `base` is empty.
String CombinePath(const String& base, const String& relative);
NarrowString CombinePath(const NarrowString& base, const NarrowString& relative);

/// Ends the path, which must not be empty, in one '/'.
void AppendSeparator(String& path);

/// What follows the last '/'.
String GetFileName(const String& path);

/// Throws exception::InvalidArgument for a relative path.
bool IsFile(const String& path);

/// False for a relative path.
bool IsDirectory(const String& path);

/// With `noThrow` every failure is silent, and the path may be relative.
void DeleteFile(const String& path, bool noThrow);

/// Both need absolute paths, and do nothing when source and destination are the same file.
void CopyFile(const String& source, const String& destination, bool overwrite);
/// The content goes through a copy beside the destination, destination.moving or destination.moving.N, that a crash
/// may leave; a later move never writes over it.
void MoveFile(const String& source, const String& destination);

void MakeDirectory(const String& path);
void RemoveDirectory(const String& path, bool noThrow);

/// Makes the missing directories above the file at an absolute path.
void CreateParentDirectories(const char16_t* path);

} // namespace ku::qlb::osdep
