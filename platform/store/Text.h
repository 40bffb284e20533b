// Text as the store's files hold it. Unlike the support library's, this UTF-8 joins surrogate pairs, as JSON demands.
#pragma once

#include "source/Common/zcsTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace zcsin {

/// Nothing when the text holds a lone surrogate.
std::optional<std::string> ToUtf8(std::u16string_view text);

/// The text must be valid, as whatever the JSON parser has accepted is.
std::u16string FromUtf8(std::string_view text);

/// The same for all texts that differ only in letter case.
std::u16string Folded(const WCHAR* text);

std::string GuidText(const GUID& guid);

/// Where text goes piece by piece, so that a large text is never held whole.
class TextSink {
public:
    virtual void Append(std::string_view text) = 0;

protected:
    ~TextSink() = default;
};

} // namespace zcsin
