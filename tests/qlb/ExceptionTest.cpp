#include "ku/qlb/osdep/OSException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace ku::qlb::exception;
using namespace ku::qlb::osdep;

namespace {

TEST(Exceptions, AnswerWithTheirMessageAndCodeThroughTheBase)
{
    const struct {
        const Exception& error;
        const char* message;
        u32 code;
    } cases[] = {
        {Exception(), "unspecified exception", 0xFFFFFFFF},
        {OutOfRange(), "Out of range", 0x8ABC7007},
        {ObjectAlreadyExists(), "Object already exists", 0x8ABC7009},
        {InvalidOperation(), "Invalid operation", 0x8ABC700E},
        {InvalidArgument(), "Invalid argument(s)", 0x8ABC700F},
        {DeserializationError(), "Failed to deserialize", 0x8ABC7014},
        {BufferOverflow(), "Buffer overflowed", 0x8ABC7017},
        {AccessDenied("no entry"), "no entry", 0x8ABC7019},
        {FileAlreadyExists(), "File already exists", 0x8ABC701B},
        {InvalidLocale(), "Invalid locale", 0x8ABC7024},
        {InvalidSequence(), "Invalid UTF8 encoding sequence", 0x8ABC7030},
        {BadGuidString(), "Badly formatted Guid string.", 0x8ABC7032},
        {UnableToConvert(), "Unable to convert.", 0x8ABC7034},
        {NotImplemented(), "Not implemented", 0x80004001},
        {NotResolvedException(), "Not able to resolve the network name or address", 0xFFFFFFFF},
        {OSException("of the system", ENOENT), "of the system", 42},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.message);
        EXPECT_EQ(static_cast<u32>(c.error.getErrorCode()), c.code) << c.message;
    }
}

TEST(PosixError, DescribesTheErrnoOfItsMaking)
{
    for (const auto& [number, code] : {std::pair(0, 0), {ENOENT, 7}, {EACCES, 42}}) {
        errno = number;
        const PosixError error;
        errno = EINVAL;
        EXPECT_EQ(error.whatcode(), number);
        EXPECT_EQ(error.getErrorCode(), code);
        EXPECT_STREQ(error.what(), std::strerror(number));
    }
}

} // namespace
