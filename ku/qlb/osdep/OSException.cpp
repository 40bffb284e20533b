#include "ku/qlb/osdep/OSException.h"

#include <cerrno>
#include <cstring>

namespace ku::qlb::osdep {

namespace {

constexpr i32 kNoError = 0;
constexpr i32 kFileNotFound = 7;
constexpr i32 kGenericError = 42;

} // namespace

i32 OSException::getErrorCode() const noexcept
{
    return kGenericError;
}

PosixError::PosixError(i32 line, const char* file) : PosixError(errno, line, file) {}

PosixError::PosixError(int error, i32 line, const char* file) : OSException(std::strerror(error), error, line, file) {}

i32 PosixError::getErrorCode() const noexcept
{
    switch (whatcode()) {
    case 0:
        return kNoError;
    case ENOENT:
        return kFileNotFound;
    default:
        return OSException::getErrorCode();
    }
}

} // namespace ku::qlb::osdep
