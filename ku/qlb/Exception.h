// Every failure of the library is one of these. The line and file of a throw site are its fixed identity: they do not
// follow the source text.
#pragma once

#include "ku/qlb/String.h"
#include "ku/qlb/Types.h"

#include <algorithm>
#include <exception>

namespace ku::qlb::exception {

class Exception : public std::exception {
public:
    /// `file` must be a literal: it is not copied.
    explicit Exception(i32 line = 0, const char* file = nullptr) : m_Line(line), m_File(file) {}

    const char* what() const noexcept override { return "unspecified exception"; }
    virtual i32 getErrorCode() const noexcept { return -1; }

    i32 line() const noexcept { return m_Line; }
    const char* file() const noexcept { return m_File; }

private:
    i32 m_Line;
    const char* m_File;
};

/// A string literal as a template argument.
template <std::size_t Size>
struct Literal {
    constexpr Literal(const char (&literal)[Size]) { std::copy_n(literal, Size, text); }
    char text[Size]{};
};

/// An exception that is nothing but its message and its code.
template <Literal Message, u32 Code>
class Fixed : public Exception {
public:
    using Exception::Exception;

    const char* what() const noexcept override { return Message.text; }
    i32 getErrorCode() const noexcept override { return static_cast<i32>(Code); }
};

using OutOfRange = Fixed<"Out of range", 0x8ABC7007>;
using ObjectAlreadyExists = Fixed<"Object already exists", 0x8ABC7009>;
using InvalidOperation = Fixed<"Invalid operation", 0x8ABC700E>;
using InvalidArgument = Fixed<"Invalid argument(s)", 0x8ABC700F>;
using DeserializationError = Fixed<"Failed to deserialize", 0x8ABC7014>;
using BufferOverflow = Fixed<"Buffer overflowed", 0x8ABC7017>;
using FileAlreadyExists = Fixed<"File already exists", 0x8ABC701B>;
using InvalidLocale = Fixed<"Invalid locale", 0x8ABC7024>;
using InvalidSequence = Fixed<"Invalid UTF8 encoding sequence", 0x8ABC7030>;
using BadGuidString = Fixed<"Badly formatted Guid string.", 0x8ABC7032>;
using UnableToConvert = Fixed<"Unable to convert.", 0x8ABC7034>;
using NotImplemented = Fixed<"Not implemented", 0x80004001>;

class AccessDenied : public Exception {
public:
    explicit AccessDenied(const NarrowString& message, i32 line = 0, const char* file = nullptr)
        : Exception(line, file), m_Message(message)
    {}

    const char* what() const noexcept override { return m_Message.c_str(); }
    i32 getErrorCode() const noexcept override { return static_cast<i32>(0x8ABC7019); }

private:
    NarrowString m_Message;
};

} // namespace ku::qlb::exception
