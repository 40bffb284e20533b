#pragma once

/// Where the target keeps its modules.
constexpr const char* kSystemDirectory = "/c/ku-rt/system";

/// Sets the current path. Only the first call has an effect.
void JovInitialize();

/// The current path, which never changes once it is set; null while it is empty.
const char* zcsGetCurrentPathAnsi();
