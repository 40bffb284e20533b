#pragma once

#include "ku/qlb/Types.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<u8>;

/// Bytes written out by hand as pairs of hexadecimal digits, with any white space between the pairs.
inline Bytes Hex(std::string_view text)
{
    Bytes bytes;
    for (std::size_t at = 0; (at = text.find_first_not_of(" \n", at)) != text.npos; at += 2)
        bytes.push_back(std::stoi(std::string(text.substr(at, 2)), nullptr, 16));
    return bytes;
}

inline Bytes operator+(const Bytes& head, const Bytes& tail)
{
    Bytes joined(head.size() + tail.size());
    std::ranges::copy(tail, std::ranges::copy(head, joined.begin()).out);
    return joined;
}
