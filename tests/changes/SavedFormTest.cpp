/*
 * Pins down the byte layout of a saved change list and how loading treats bytes that are cut
 * short, damaged or unusual. Small builders put together a header and five sections, in the order
 * additions, children, modifications, removals and nested lists, each section led by its count.
 * The tests load such bytes, save the list again and compare, or expect a certain error. Bad input
 * must end in an error without a lockdown, which marks it as an ordinary failure.
 */
#include "tests/changes/ChangesTest.h"

#include "tests/support/Faults.h"

namespace {

using SavedChanges = ChangesTest;

// Spells out the little-endian form by hand, so that the expected bytes do not depend on the
// machine: 258 becomes 02 01 00 00.
Bytes Word(u32 number)
{
    return {u8(number), u8(number >> 8), u8(number >> 16), u8(number >> 24)};
}

Bytes Id(u32 number)
{
    // Only the first field of the ID carries the number; the other 12 bytes are zero.
    return Word(number) + Bytes(12);
}

// Version 1, change number 0, an empty group name, and then the source with a zero ID and an empty
// name: 36 bytes.
const Bytes kHeader = Hex("01000000 00000000 00000000 01000000") + Id(0) + Hex("00000000");
const Bytes kNone = Hex("00000000");
const Bytes kHuge = Hex("FFFFFFFF");

Bytes Removal(u32 number, u32 classNumber = 12)
{
    // The tag, the object, the class and one more word make 40 bytes. An addition has its two IDs
    // the other way round, the class first.
    return Hex("02000000") + Id(number) + Id(classNumber) + Hex("00000000");
}

/// Everything up to the count of the attributes.
Bytes ModificationHead(u32 number)
{
    // The last of the three words is the silent flag, which is off here.
    return Hex("03000000") + Id(number) + Id(12) + Hex("00000000 FFFFFFFF 00000000");
}

Bytes ListRemoving(const Bytes& section)
{
    // The section must bring its own count. The three zeros before it stand for the additions,
    // children and modifications, and the one after it for the nested lists.
    return kHeader + kNone + kNone + kNone + section + kNone;
}

Bytes ListNesting(const Bytes& nested)
{
    return kHeader + kNone + kNone + kNone + kNone + Hex("01000000 04000000") + nested;
}

/// Every kind of record, and every type of value.
Bytes Everything()
{
    // The modification carries 17 attributes, 0x20 to 0x30, each written as its ID, one byte for
    // its type, and its value. Strings have their length in front and no terminator. Attributes
    // 0x2F and 0x30 repeat the types of 0x2C and 0x2D with FFFFFFFF in place of the first word,
    // and then nothing follows it.
    return Hex("01000000 2A000000 02000000 6700 3104 09000000") + Id(100) + Hex("01000000 6E00") + //
           Hex("01000000 00000000") + Id(12) + Id(1) + Hex("01000000") +                           //
           Hex("01000000 01000000") + Id(1) + Id(2) + Hex("02000000 07000000 FFFFFFFF 08000000 02000000") +
           Hex("01000000 03000000") + Id(3) + Id(12) + Hex("01000000 04030201 01000000 11000000") + //
           Hex("20000000 00"
               "21000000 01 FEFFFFFF"
               "22000000 02 01020304"
               "23000000 03 000000000000F83F"
               "24000000 04 02000000 6100 6200"
               "25000000 05 000102030405060708090A0B0C0D0E0F"
               "26000000 06 101112131415161718191A1B1C1D1E1F"
               "27000000 07 03000000 AABBCC"
               "28000000 08 02000000 01000000 FFFFFFFF"
               "29000000 09 01000000 05000000"
               "2A000000 0A 01000000 00000000000004C0"
               "2B000000 0B 02000000 00000000 01000000 7A00"
               "2C000000 0C 01000000") +
           Id(5) + Id(6) + Hex("FFFFFFFF 2D000000 0D 01000000") + Id(7) +
           Hex("2E000000 0E"
               "2F000000 0C FFFFFFFF"
               "30000000 0D FFFFFFFF") +
           Hex("01000000 02000000") + Id(4) + Id(12) + Hex("03030480") + //
           Hex("01000000 04000000") + ListRemoving(Hex("01000000") + Removal(5));
}

TEST_F(SavedChanges, OneRemovalTakes98Bytes)
{
    const List list = NewList();
    CzcsOutputStream stream;
    // A clean list writes nothing at all, not even its header.
    EXPECT_EQ(list->Save(&stream), S_FALSE);
    EXPECT_EQ(stream.Size(), 0u);

    list->SetChangeNumber(5);
    list->SetGroupName(u"g");
    list->AppendRemoveObjectID(zcsGuid("{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}"), ID(0xC1));
    // The first three fields of the object's GUID are stored with their bytes reversed, D57C1F31
    // as 31 1F 7C D5, and its last eight bytes in the order of the text.
    EXPECT_EQ(Saved(list), Hex("01000000 05000000 01000000 6700"
                               "01000000 00000000000000000000000000000000 00000000"
                               "00000000 00000000 00000000"
                               "01000000 02000000 311F7CD5AE7B3440A03E6B2BA42C30F0 C1000000000000000000000000000000"
                               "00000000"
                               "00000000"));
    // These are the 56 bytes of an empty frame, 2 for the one character of the group name, and 40
    // for the removal.
    EXPECT_EQ(Saved(list).size(), 98u);
}

TEST_F(SavedChanges, EveryRecordAndValueSurvivesLoadingAndSaving)
{
    const List list = NewList();
    ASSERT_EQ(Load(list, Everything()), S_OK);
    // The text shows many of the values only as "-", so the comparison of bytes is what proves
    // that they survive. Old values are not part of the saved form, which is why they are missing
    // from the text.
    EXPECT_EQ(Saved(list), Everything());
    EXPECT_EQ(Contents(list),
              (Lines{"add 1 class 12 flag 1", "child 2 of 1/7:-1/8:2",
                     "modify 3 class 12 32=->- 33=->-2 34=->- 35=->- 36=->ab 37=->- 38=->- 39=->- 40=->- 41=->- "
                     "42=->- 43=->- 44=->- 45=->- 46=->- 47=->- 48=->-",
                     "remove 4 class 12", "begin", "remove 5 class 12", "end"}));
}

TEST_F(SavedChanges, EveryTruncationFailsCleanly)
{
    const Bytes whole = Everything();
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(Load(NewList(), Bytes(whole.begin(), whole.begin() + size)), E_FAIL) << size;
    EXPECT_FALSE(TakeLockdown());
}

TEST_F(SavedChanges, DamagedBytesAreRefusedOrGiveAUsableList)
{
    const Bytes whole = Everything();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const u8 byte : {0x00, 0x01, 0x03, 0x04, 0x7F, 0xFF}) {
            Bytes damaged = whole;
            damaged[at] = byte;
            const List list = NewList();
            const HRESULT result = Load(list, damaged);
            EXPECT_TRUE(result == S_OK || result == E_FAIL || result == ZCS_E_CHANGE_LIST_VERSION) << at;
            // A list that loaded but turned out clean is left out, because it saves nothing, and
            // loading nothing fails.
            if (result == S_OK && !Contents(list).empty()) {
                EXPECT_EQ(Load(NewList(), Saved(list)), S_OK) << at;
            }
        }
    }
    EXPECT_FALSE(TakeLockdown());
}

TEST_F(SavedChanges, MalformedListsAreRefused)
{
    const Bytes addition = Hex("00000000") + Id(12) + Id(1) + Hex("00000000");
    const struct {
        const char* what;
        Bytes bytes;
        HRESULT result;
    } cases[] = {
        {"another version", Hex("02000000"), ZCS_E_CHANGE_LIST_VERSION},
        {"a nested list of another version", ListNesting(Hex("02000000")), ZCS_E_CHANGE_LIST_VERSION},
        {"a removal among the additions", kHeader + Word(1) + Removal(1) + Bytes(16), E_FAIL},
        {"an addition among the modifications", kHeader + Bytes(8) + Word(1) + addition + Bytes(8), E_FAIL},
        {"endless records", kHeader + kHuge + addition, E_FAIL},
        {"endless unknown tags", kHeader + kHuge + kHuge + kHuge, E_FAIL},
        {"an endless path", kHeader + kNone + Word(1) + Word(1) + Id(1) + Id(2) + kHuge + Bytes(16), E_FAIL},
        {"endless attributes", kHeader + Bytes(8) + Word(1) + ModificationHead(1) + kHuge + Bytes(15), E_FAIL},
        {"endless composites", kHeader + Bytes(16) + kHuge + kHuge, E_FAIL},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Load(NewList(), test.bytes), test.result) << test.what;
    EXPECT_FALSE(TakeLockdown());
}

TEST_F(SavedChanges, ListsNestAtMost64Deep)
{
    Bytes bytes = ListRemoving(Word(1) + Removal(1));
    // The list that is wrapped does not count, so 64 levels below the outermost one still load,
    // and one more wrapping is refused.
    for (int depth = 0; depth < 64; ++depth)
        bytes = ListNesting(bytes);

    const List list = NewList();
    EXPECT_EQ(Load(list, bytes), S_OK);
#ifndef __SANITIZE_THREAD__ // it cannot follow a thread that holds 64 locks
    EXPECT_EQ(Saved(list), bytes);
#endif
    EXPECT_EQ(Load(NewList(), ListNesting(bytes)), E_FAIL);
}

TEST_F(SavedChanges, LoadedRecordsJoinTheListAndUnknownTagsAreSkipped)
{
    const List list = NewList();
    list->AppendRemoveObject(Object(2));
    list->AppendRemoveObject(Object(3));

    // The count of 5 includes the two lone tags, 4 and 99, which are skipped with no body. A
    // loaded record replaces the one held for the same object, as with class 13 for object 2, and
    // the later of two loaded ones wins, as with class 14 for 256.
    const Bytes removals = Word(5) + Removal(256) + Word(4) + Removal(2, 13) + Word(99) + Removal(256, 14);
    ASSERT_EQ(Load(list, kHeader + Bytes(12) + removals + Word(2) + Word(2) + Word(99)), S_OK);
    // The order is by number: by raw bytes, 256 with its leading zero would stand before 2.
    EXPECT_EQ(Saved(list), ListRemoving(Word(3) + Removal(2, 13) + Removal(3) + Removal(256, 14)));
    // The replaced record held the object itself, and its reference has been given up.
    EXPECT_EQ(Object(2)->references, 0);
}

TEST_F(SavedChanges, FlagsAndALongSourceNameAreNormalised)
{
    const auto form = [](u32 nameLength, u32 addFlag, u32 silent) {
        return Hex("01000000 00000000 00000000 01000000") + Id(0) + Word(nameLength) + Bytes(2 * nameLength, 0x41) +
               Word(1) + Word(0) + Id(12) + Id(1) + Word(addFlag) + kNone + //
               Word(1) + Word(3) + Id(1) + Id(12) + Bytes(8) + Word(silent) + kNone + kNone + kNone;
    };
    const List list = NewList();
    ASSERT_EQ(Load(list, form(20, 2, 2)), S_OK);
    // The name is cut from 20 characters to 15. The two flags treat an odd value differently: 2
    // becomes 0 in the addition, but 1 as the silent flag.
    EXPECT_EQ(Saved(list), form(15, 0, 1));
}

TEST_F(SavedChanges, ANestedListThatHasBecomeCleanIsLeftOut)
{
    const List cleared = ListAdding(1);
    const List kept = NewList();
    kept->AppendRemoveObject(Object(2));
    const List list = NewList();
    list->AppendChanges(cleared.Get());
    list->AppendChanges(kept.Get());
    // The list is cleared only after it was appended, since a clean one would not be taken in at
    // all. Saving must then count one nested list and not two.
    cleared->ClearChanges();

    EXPECT_EQ(Saved(list), ListNesting(ListRemoving(Word(1) + Removal(2))));
}

/// Refuses one write, and takes all others.
struct FlakyStream : Uncounted<IzcsOutputStream> {
    // The index of the write to refuse. Counting starts at 0, so -1 refuses none.
    int refused = -1;
    int writes = 0;

    HRESULT Write() { return writes++ == refused ? E_ACCESSDENIED : S_OK; }

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    HRESULT WriteAttributeType(_zcsAttributeType) override { return Write(); }
    HRESULT WriteAttributeID(zcsAttributeID) override { return Write(); }
    HRESULT WriteI32(i32) override { return Write(); }
    HRESULT WriteU32(u32) override { return Write(); }
    HRESULT WriteF64(double) override { return Write(); }
    HRESULT WriteGuid(GUID) override { return Write(); }
    HRESULT WriteString(const WCHAR*) override { return Write(); }
    HRESULT WriteBlob(u32, const u8*) override { return Write(); }
    HRESULT WriteReference(_zcsReference) override { return Write(); }
    HRESULT WriteI32Array(u32, const i32*) override { return Write(); }
    HRESULT WriteU32Array(u32, const u32*) override { return Write(); }
    HRESULT WriteF64Array(u32, const double*) override { return Write(); }
    HRESULT WriteGuidArray(u32, const GUID*) override { return Write(); }
    HRESULT WriteStringArray(u32, const WCHAR* const*) override { return Write(); }
    HRESULT WriteReferenceArray(u32, const _zcsReference*) override { return Write(); }
};

TEST_F(SavedChanges, AnyFailedWriteEndsTheSave)
{
    const List list = FullList();
    FlakyStream sound;
    // A run without a refusal finds out how many writes there are to fail.
    ASSERT_EQ(list->Save(&sound), S_OK);
    for (int write = 0; write < sound.writes; ++write) {
        FlakyStream stream;
        stream.refused = write;
        EXPECT_EQ(list->Save(&stream), E_ACCESSDENIED) << write;
        // No further write may follow the refused one, and the stream's own error is handed back.
        EXPECT_EQ(stream.writes, write + 1);
    }
}

TEST_F(SavedChanges, ManyRecordsAndManyAttributesPassThrough)
{
    constexpr u32 kMany = 100'000;
    Bytes bytes = kHeader + kNone + kNone + Word(1) + ModificationHead(1) + Word(kMany);
    const auto append = [&](const Bytes& more) { std::ranges::copy(more, std::back_inserter(bytes)); };
    for (u32 attribute = 0; attribute < kMany; ++attribute)
        append(Word(attribute) + Bytes{zcsU32Type} + Word(attribute));
    append(Word(kMany));
    const Bytes removal = Removal(0);
    for (u32 number = 1; number <= kMany; ++number) {
        append(removal);
        // Each appended removal is 40 bytes long, so 36 from the end is just behind its tag, where
        // the number of the object goes.
        std::ranges::copy(Word(number), bytes.end() - 36);
    }
    append(kNone);

    const List list = NewList();
    ASSERT_EQ(Load(list, bytes), S_OK);
    // The modification gives one line, however many attributes it has, and each removal gives one
    // more.
    EXPECT_EQ(Contents(list).size(), 1 + kMany);
    EXPECT_TRUE(Saved(list) == bytes);
}

TEST_F(SavedChanges, StampingChangesOnlyTheChangeNumberOfAKnownVersion)
{
    Bytes bytes = Hex("01000000 FFFFFFFF AA");
    // Only bytes 4 to 7 change: 258 is written there as 02 01 00 00, and the AA behind them stays.
    EXPECT_EQ(zcsSetChangeListBufferChangeNumber(bytes.data(), 258), S_OK);
    EXPECT_EQ(bytes, Hex("01000000 02010000 AA"));

    // This is version 1 with its bytes in the opposite order. It is refused, and the buffer stays
    // as it was.
    bytes = Hex("00000001 FFFFFFFF");
    EXPECT_EQ(zcsSetChangeListBufferChangeNumber(bytes.data(), 258), ZCS_E_CHANGE_LIST_VERSION);
    EXPECT_EQ(bytes, Hex("00000001 FFFFFFFF"));
    EXPECT_EQ(zcsSetChangeListBufferChangeNumber(nullptr, 258), E_POINTER);
}

} // namespace
