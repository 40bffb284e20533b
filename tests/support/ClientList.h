// Change lists as a client sends them, for the classes of tests/support/all-types.json.
#pragma once

#include "ku/qlb/ByteOrder.h"
#include "source/Common/zcsChangeList.h"
#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <array>

// Only Data1 carries the number, which is why it can be read back from there.
constexpr GUID Id(u32 number)
{
    return {number, 0, 0, {}};
}

// Class IDs are made from these numbers with Id, just like object IDs.
constexpr u32 kEverything = 0xCA;
constexpr u32 kNode = 0xCB;

/// Each attribute of these classes has the number of its type.
constexpr zcsAttributeID kI32 = zcsI32Type;
constexpr zcsAttributeID kName = zcsStringType;
constexpr zcsAttributeID kPeer = zcsReferenceType;
constexpr zcsAttributeID kChildren = zcsReferenceArrayType;

// Four bytes, lowest first. A negative argument wraps, so -1 becomes FF FF FF FF.
inline Bytes U32(u32 number)
{
    Bytes bytes(sizeof number);
    ku::qlb::StoreLittleEndian(number, bytes.data());
    return bytes;
}

// The number followed by twelve zero bytes, matching the layout of Id. The parentheses matter:
// Bytes{12} would be a single byte.
inline Bytes GuidBytes(u32 id)
{
    return U32(id) + Bytes(12);
}

inline void Append(Bytes& bytes, const Bytes& more)
{
    std::ranges::copy(more, std::back_inserter(bytes));
}

/// For the IDs that no number makes.
inline Bytes GuidBytes(const zcsID& id)
{
    // The first three parts are written lowest byte first, so a Data2 of 0x52B6 becomes B6 52,
    // while Data4 keeps its order.
    Bytes bytes = U32(id.Data1) + Bytes{u8(id.Data2), u8(id.Data2 >> 8), u8(id.Data3), u8(id.Data3 >> 8)};
    Append(bytes, Bytes(std::begin(id.Data4), std::end(id.Data4)));
    return bytes;
}

inline Bytes I32Value(i32 number)
{
    return Hex("01") + U32(number);
}

// The length counts UTF-16 units, not bytes, and no terminator follows.
inline Bytes StringValue(std::u16string_view text)
{
    Bytes bytes = Hex("04") + U32(text.size());
    for (const char16_t unit : text)
        Append(bytes, {u8(unit), u8(unit >> 8)});
    return bytes;
}

inline Bytes BlobValue(std::size_t size)
{
    return Hex("07") + U32(size) + Bytes(size, 0x5A);
}

inline Bytes ReferenceValue(u32 id)
{
    return Hex("05") + GuidBytes(id);
}

// Each entry takes 36 bytes, the ID and 20 zeros, so three IDs give 1 + 4 + 108 = 113 bytes.
inline Bytes ReferencesValue(const std::vector<u32>& ids)
{
    Bytes bytes = Hex("0C") + U32(ids.size());
    for (const u32 id : ids)
        Append(bytes, GuidBytes(id) + Bytes(20));
    return bytes;
}

/// A value for the attribute that has the number of its type.
inline Bytes Field(const Bytes& value)
{
    // The value's first byte is its type, which is repeated here as the attribute's number.
    // I32Value(-2) becomes 01000000 01 FEFFFFFF. The value must not be empty.
    return U32(value[0]) + value;
}

/// One value of each type, in order. The references name the objects 2 and 3.
inline std::vector<Bytes> OneOfEachType()
{
    return {Hex("01 FEFFFFFF"),
            Hex("02 FFFFFFFF"),
            Hex("03 000000000000F83F"),
            Hex("04 02000000 6100 E900"),
            Hex("05 02000000 0000 0000 0000000000000000"),
            Hex("06 78563412 3412 7856 0102030405060708"),
            Hex("07 03000000 00FF10"),
            Hex("08 02000000 01000000 00000080"),
            Hex("09 01000000 07000000"),
            Hex("0A 01000000 00000000000004C0"),
            Hex("0B 02000000 00000000 01000000 6200"),
            ReferencesValue({3, 0, 2}),
            Hex("0D 01000000 09000000 0000 0000 0000000000000001")};
}

// Builds a list by sorting records into five sections. Saved writes the sections in fixed order,
// so the order of calls matters only within a section.
class ClientList {
public:
    ClientList& Add(u32 id, u32 classID = kNode) { return Add(Id(id), Id(classID)); }

    ClientList& Add(const zcsID& id, const zcsID& classID)
    {
        return Put(0, U32(0) + GuidBytes(classID) + GuidBytes(id) + U32(0));
    }

    ClientList& Child(u32 parent, u32 id, i32 position = -1, zcsAttributeID attribute = kChildren, u32 pathLength = 1)
    {
        return Child(parent, Id(id), position, attribute, pathLength);
    }

    ClientList& Child(u32 parent, const zcsID& id, i32 position = -1, zcsAttributeID attribute = kChildren,
                      u32 pathLength = 1)
    {
        Bytes record = U32(1) + GuidBytes(parent) + GuidBytes(id) + U32(pathLength);
        // Repeats the same attribute and position for each step of the path. The length has to be
        // in the record already, as the loop uses it up.
        while (pathLength-- > 0)
            Append(record, U32(attribute) + U32(position));
        return Put(1, record);
    }

    ClientList& Modify(u32 id, const std::vector<Bytes>& fields, u32 classID = 0)
    {
        // The record's leading number is not its section's index: this one has 3 in section 2,
        // while Remove has 2 in section 3.
        Bytes record =
            U32(3) + GuidBytes(id) + GuidBytes(classID) + Hex("00000000 FFFFFFFF 00000000") + U32(fields.size());
        for (const Bytes& field : fields)
            Append(record, field);
        return Put(2, record);
    }

    ClientList& Set(u32 id, std::vector<Bytes> values)
    {
        std::ranges::transform(values, values.begin(), Field);
        return Modify(id, values);
    }

    ClientList& Remove(u32 id) { return Put(3, U32(2) + GuidBytes(id) + GuidBytes(0) + U32(0)); }
    // The nested list goes in whole, header included, as one record.
    ClientList& Then(const ClientList& nested) { return Put(4, U32(4) + nested.Saved()); }

    Bytes Saved() const
    {
        // The header takes 36 bytes. Empty sections still write their zero count, so a list
        // without records has 36 + 5 * 4 = 56 bytes.
        Bytes bytes = Hex("01000000 00000000 00000000 01000000") + GuidBytes(0) + U32(0);
        for (const Section& section : m_Sections)
            Append(bytes, U32(section.count) + section.records);
        return bytes;
    }

    RefPtr<IzcsChangeList> Loaded() const
    {
        // Declared before the stream so that the buffer outlives it.
        const Bytes bytes = Saved();
        CzcsInputStream stream;
        stream.SetBuffer(bytes.size(), bytes.data());
        RefPtr<IzcsChangeList> list = MakeRef<CzcsChangeList>(kClientSource, GUID_NULL, nullptr);
        EXPECT_EQ(list->Load(&stream), S_OK);
        return list;
    }

private:
    struct Section {
        u32 count = 0;
        Bytes records;
    };

    ClientList& Put(int section, const Bytes& record)
    {
        // Counting and appending together keeps each count equal to the number of records behind
        // it.
        ++m_Sections[section].count;
        Append(m_Sections[section].records, record);
        return *this;
    }

    std::array<Section, 5> m_Sections;
};

/// Empty for a clean list.
template <typename Saveable>
Bytes SavedForm(Saveable& saveable)
{
    CzcsOutputStream stream;
    // Accepts any success code, not just S_OK.
    EXPECT_TRUE(SUCCEEDED(saveable.Save(&stream)));
    return {stream.Data(), stream.Data() + stream.Size()};
}
