// What each fuzzer supplies. Besides a crash or a leak, a lockdown is a finding in all of them.
#pragma once

#include "tests/support/Bytes.h"

/// Where the search starts. They are written into the corpus folder, which is the program's first argument.
std::vector<Bytes> Seeds();

void Fuzz(const Bytes& input);

/// Ends the run with a finding unless the claim holds.
void Check(bool holds, const char* claim);

inline Bytes Ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}
