// Values that are split over the keys "base Line1", "base Line2" and so on.

#include "ini/IniInternal.h"

#include <stdlib.h>
#include <string.h>

typedef enum { kWholeValue, kFirstPiece, kLaterPiece } PieceKind;

static const char kPieceMark[] = " Line";

static PieceKind KindOf(const IniEntry* entry)
{
    const char* mark = strstr(entry->key, kPieceMark);
    uint32_t number;
    const char* end = mark ? IniReadNumber(mark + strlen(kPieceMark), INT32_MAX, &number) : NULL;
    if (!end || *end)
        return kWholeValue;
    return number == 1 ? kFirstPiece : kLaterPiece;
}

/// Turns the first of the pieces into the whole, and frees the others. A failure leaves them all as they were.
static int Join(IniEntry** pieces, uint32_t count)
{
    IniEntry* whole = pieces[0];
    const size_t baseLength = strstr(whole->key, kPieceMark) - whole->key;
    if (baseLength >= kIniNameSize)
        return kIniNameTooLong;

    size_t size = 1;
    for (uint32_t i = 0; i < count; ++i)
        size += strlen(pieces[i]->value);
    char* value = realloc(whole->value, size);
    if (!value)
        return kIniOutOfMemory;

    char* end = value + strlen(value);
    for (uint32_t i = 1; i < count; ++i) {
        end = stpcpy(end, pieces[i]->value);
        IniFreeEntry(pieces[i]);
    }
    whole->key[baseLength] = '\0';
    whole->value = value;
    return kIniOk;
}

int IniJoinSplitValues(IniSection* section)
{
    IniEntry** entries = ListGetItemPtr(section->entries, kListFirst);
    const uint32_t count = ListCount(section->entries);
    uint32_t kept = 0;
    uint32_t next = 0;
    int result = kIniOk;

    while (next < count) {
        uint32_t end = next + 1;
        if (KindOf(entries[next]) == kFirstPiece) {
            while (end < count && KindOf(entries[end]) == kLaterPiece)
                ++end;
            result = Join(entries + next, end - next);
            if (result != kIniOk)
                break;
        }
        entries[kept++] = entries[next];
        next = end;
    }

    // The gap that the freed pieces left is closed once, so that many joins cost no more than one.
    ListRemoveItems(section->entries, NULL, kept + 1, next - kept);
    return result;
}
