// One value of each type, and helpers for the tests of streams, values and queries.
#pragma once

#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"
#include "source/Common/zcsValue.h"
#include "tests/support/Bytes.h"
#include "tests/support/Faults.h"

#include <gtest/gtest.h>

#include <string>

inline constexpr GUID kGuid = zcsGuid("{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}");
inline const Bytes kGuidBytes = Hex("31 1F 7C D5 AE 7B 34 40 A0 3E 6B 2B A4 2C 30 F0");
inline const Bytes kNullGuidBytes(16);
inline const std::string kGuidText = "{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}";
inline const std::string kNullGuidText = "{00000000-0000-0000-0000-000000000000}";

/// What Taken gives for a null pointer.
inline const std::string kNoText = "<none>";

struct Sample {
    Bytes saved;
    u32 size;
    std::string text;
    std::string attributeText;
};

/// In the order of the types, from zcsI32Type on.
inline const Sample kSamples[] = {
    {Hex("01 FE FF FF FF"), 16, "-2", "-2"},
    {Hex("02 FE FF FF FF"), 16, "4294967294", "4294967294"},
    {Hex("03 9A 99 99 99 99 99 B9 3F"), 16, "0.1", "0.1"},
    {Hex("04 02 00 00 00 61 00 62 00"), 22, "ab", "ab"},
    {Hex("05") + kGuidBytes, 20, kGuidText, kGuidText},
    {Hex("06") + kGuidBytes, 32, kGuidText, kGuidText},
    {Hex("07 03 00 00 00 01 00 FF"), 19, kNoText, kNoText},
    {Hex("08 02 00 00 00 01 00 00 00 FE FF FF FF"), 24, "1, -2, ", "{1,-2}"},
    {Hex("09 01 00 00 00 00 00 00 80"), 20, "2147483648, ", "{2147483648}"},
    // One third shows exactly fifteen significant digits, and 1e20 the exponent form.
    {Hex("0A 02 00 00 00 55 55 55 55 55 55 D5 3F 40 8C B5 78 1D AF 15 44"), 32, "0.333333333333333, 1e+20, ",
     "{0.333333333333333,1e+20}"},
    {Hex("0B 02 00 00 00 00 00 00 00 01 00 00 00 61 00"), 30, ", a, ", "{,a}"},
    {Hex("0C 02 00 00 00") + kGuidBytes + Bytes(20) + Bytes(36), 88, kGuidText + ", " + kNullGuidText + ", ",
     "{" + kGuidText + ",NULL}"},
    {Hex("0D 02 00 00 00") + kNullGuidBytes + kGuidBytes, 48, kNullGuidText + ", " + kGuidText + ", ",
     "{" + kNullGuidText + "," + kGuidText + "}"},
};

inline const Sample& SampleOf(_zcsAttributeType type)
{
    return kSamples[type - zcsI32Type];
}

/// An input stream over bytes of its own, in a block of exactly their size.
class Input {
public:
    explicit Input(Bytes bytes) : m_Bytes(std::move(bytes)) { m_Stream.SetBuffer(m_Bytes.size(), m_Bytes.data()); }
    Input(const Bytes& bytes, std::size_t length) : Input(Bytes(bytes.begin(), bytes.begin() + length)) {}

    CzcsInputStream* Get() { return &m_Stream; }
    CzcsInputStream* operator->() { return &m_Stream; }

private:
    Bytes m_Bytes;
    CzcsInputStream m_Stream;
};

inline Bytes Written(const CzcsOutputStream& stream)
{
    return {stream.Data(), stream.Data() + stream.Size()};
}

inline OwnedValue Loaded(const Bytes& saved)
{
    Input input(saved);
    OwnedValue value;
    EXPECT_EQ(zcsLoadValue(input.Get(), value.Get()), S_OK);
    EXPECT_EQ(input->Remaining(), 0u);
    return value;
}

inline Bytes Saved(const _zcsValue* value)
{
    CzcsOutputStream stream;
    EXPECT_EQ(zcsSaveValue(&stream, value), S_OK);
    return Written(stream);
}

/// An allocated text, which is freed.
inline std::string Taken(WCHAR* text)
{
    const AllocPtr<WCHAR> owner(text);
    return text ? ku::qlb::NarrowString(text).c_str() : kNoText;
}

/// Expects `operation` to pass the site, and a failure there to be reported.
template <typename Operation>
void ExpectOutOfMemoryAt(const std::string& file, int number, Operation operation, int skip = 0)
{
    SCOPED_TRACE(file + ' ' + std::to_string(number));
    const InjectedFault fault("source/Common/" + file, number, skip);
    EXPECT_EQ(operation(), E_OUTOFMEMORY);
    EXPECT_TRUE(TakeLockdown());
}
