// Failures that come from the operating system.
#pragma once

#include "ku/qlb/Exception.h"

namespace ku::qlb::osdep {

class OSException : public exception::Exception {
public:
    OSException(const NarrowString& message, i32 osCode, i32 line = 0, const char* file = nullptr)
        : Exception(line, file), m_Message(message), m_OSCode(osCode)
    {}

    const char* what() const noexcept override { return m_Message.c_str(); }
    i32 getErrorCode() const noexcept override;

    /// The operating system's own error number.
    virtual i32 whatcode() const noexcept { return m_OSCode; }

private:
    NarrowString m_Message;
    i32 m_OSCode;
};

class PosixError : public OSException {
public:
    using OSException::OSException;

    /// Describes the current errno.
    explicit PosixError(i32 line = 0, const char* file = nullptr);

    i32 getErrorCode() const noexcept override;

private:
    PosixError(int error, i32 line, const char* file);
};

using NotResolvedException = exception::Fixed<"Not able to resolve the network name or address", 0xFFFFFFFF>;

} // namespace ku::qlb::osdep
