//     input := u8 options, file        the low four bits are the flags, the next two `merge` and `caseSensitive`

#include "tests/fuzz/Fuzzer.h"

#include "ini/Ini.h"

#include <memory>

namespace {

constexpr u8 kFlagBits = 0x0F;
constexpr u8 kMergeBit = 0x10;
constexpr u8 kCaseSensitiveBit = 0x20;

// The results of the number and existence lookups are ignored; they run so that a crash in them
// shows.
void LookUp(Ini* ini, const char* section, const char* key)
{
    const char* text = nullptr;
    if (IniGetValue(ini, section, key, &text) == 1)
        Check(IniSectionExists(ini, section) && text, "a value lies in a section");
    u32 number = 0;
    IniGetU32(ini, section, key, &number);
    IniEntryExists(ini, section, key);
}

template <typename Item>
std::vector<Item*> ItemsOf(LIST list)
{
    std::vector<Item*> items(ListCount(list));
    if (!items.empty())
        ListGetItems(list, items.data(), kListFirst, items.size());
    return items;
}

} // namespace

std::vector<Bytes> Seeds()
{
    // The first option byte sets only `merge`, for two sections whose names differ in case; the
    // second sets all four flags and neither switch.
    return {Bytes{kMergeBit} + Ascii("\xEF\xBB\xBF; note\r\n[Shared]\r\nTimeout = 0x1F\r\n[shared]\r\ntimeout=7\r\n"),
            Bytes{kFlagBits} + Ascii("a := 'b'\n[s] x\nk Line1 = \"one\"\nk Line2 = \"two\"\nempty=\nn: 4294967295")};
}

void Fuzz(const Bytes& input)
{
    // One option byte and at least one byte of file, since fmemopen may refuse a size of zero.
    if (input.size() < 2)
        return;

    const std::unique_ptr<Ini, decltype(&IniDelete)> ini(IniNew(0), IniDelete);
    // For example, 0x35 gives flags of 5 and sets both switches. The top two bits are ignored.
    ini->flags = input[0] & kFlagBits;
    ini->merge = input[0] & kMergeBit;
    ini->caseSensitive = input[0] & kCaseSensitiveBit;

    // The stream reads from this buffer in place, so it is declared first and outlives the stream.
    Bytes text(input.begin() + 1, input.end());
    const std::unique_ptr<FILE, int (*)(FILE*)> file(fmemopen(text.data(), text.size(), "rb"), fclose);
    // Other results pass, and whatever was read is still looked up.
    Check(IniReadStream(ini.get(), file.get()) != kIniOutOfMemory, "no file uses the memory up");

    for (const IniSection* section : ItemsOf<IniSection>(ini->sections)) {
        for (const IniEntry* entry : ItemsOf<IniEntry>(section->entries))
            LookUp(ini.get(), section->name, entry->key);
    }
}
