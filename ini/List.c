#include "ini/List.h"

#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

typedef struct ListHeader {
    uint32_t magic;
    uint32_t reserved[2];
    uint32_t capacity;
    uint32_t elementSize;
    uint32_t count;
} ListHeader;

enum { kListMagic = 0x4C495354, kEmptyBlockSize = sizeof(ListHeader) + 4 };

uint32_t gListMemBlockCompareSize;

/// Grows the block and fills what is added with zeros.
static bool GrowBlock(MemoryBlock* block, uint32_t size)
{
    char* data = realloc(block->data, size);
    if (!data)
        return false;
    memset(data + block->size, 0, size - block->size);
    *block = (MemoryBlock){data, size};
    return true;
}

static ListHeader* HeaderOf(LIST list)
{
    return list->data;
}

static size_t BytesOf(LIST list, uint32_t count)
{
    return (size_t)count * HeaderOf(list)->elementSize;
}

static char* ElementAt(LIST list, uint32_t index)
{
    return (char*)(HeaderOf(list) + 1) + BytesOf(list, index - 1);
}

static uint32_t PlainIndex(uint32_t index, uint32_t last)
{
    if (index == (uint32_t)kListFirst)
        return 1;
    return index == kListLast ? last : index;
}

/// The plain index of a run of `count` elements, or 0 when the list does not hold them all.
static uint32_t FindRun(LIST list, uint32_t index, uint32_t count)
{
    const uint32_t held = ListCount(list);
    const uint32_t first = PlainIndex(index, held);
    return count >= 1 && count <= held && first - 1 <= held - count ? first : 0;
}

static bool AddCapacity(LIST list, uint32_t extra)
{
    // The largest index would read as kListFirst.
    const uint64_t capacity = (uint64_t)HeaderOf(list)->capacity + extra;
    if (capacity >= UINT32_MAX)
        return false;

    const uint64_t size = capacity * HeaderOf(list)->elementSize + kEmptyBlockSize;
    if (size > UINT32_MAX || !GrowBlock(list, (uint32_t)size))
        return false;
    HeaderOf(list)->capacity = (uint32_t)capacity;
    return true;
}

LIST ListCreate(uint32_t elementSize)
{
    LIST list = calloc(1, sizeof *list);
    if (!list || !GrowBlock(list, kEmptyBlockSize)) {
        free(list);
        return NULL;
    }
    *HeaderOf(list) = (ListHeader){.magic = kListMagic, .reserved = {10, 4}, .elementSize = elementSize};
    return list;
}

void ListDestroy(LIST list)
{
    if (list)
        free(list->data);
    free(list);
}

uint32_t ListCount(LIST list)
{
    return list ? HeaderOf(list)->count : 0;
}

int ListInsertItems(LIST list, const void* items, uint32_t index, uint32_t count)
{
    const uint32_t held = ListCount(list);
    const uint32_t first = PlainIndex(index, held + 1);
    if (!list || first > held + 1)
        return 0;
    if (count > HeaderOf(list)->capacity - held && !AddCapacity(list, count))
        return 0;

    char* place = ElementAt(list, first);
    const size_t size = BytesOf(list, count);
    memmove(place + size, place, BytesOf(list, held + 1 - first));
    if (items)
        memcpy(place, items, size);
    else
        memset(place, 0, size);
    HeaderOf(list)->count += count;
    return 1;
}

int ListInsertItem(LIST list, const void* item, uint32_t index)
{
    return ListInsertItems(list, item, index, 1);
}

int ListRemoveItems(LIST list, void* out, uint32_t index, uint32_t count)
{
    const uint32_t first = FindRun(list, index, count);
    if (!first)
        return 0;

    ListGetItems(list, out, first, count);
    HeaderOf(list)->count -= count;
    memmove(ElementAt(list, first), ElementAt(list, first + count), BytesOf(list, ListCount(list) + 1 - first));
    return 1;
}

int ListRemoveItem(LIST list, void* out, uint32_t index)
{
    return ListRemoveItems(list, out, index, 1);
}

int ListGetItems(LIST list, void* out, uint32_t index, uint32_t count)
{
    const uint32_t first = FindRun(list, index, count);
    if (!first || !out)
        return 0;
    memcpy(out, ElementAt(list, first), BytesOf(list, count));
    return 1;
}

int ListGetItem(LIST list, void* out, uint32_t index)
{
    return ListGetItems(list, out, index, 1);
}

void* ListGetItemPtr(LIST list, uint32_t index)
{
    const uint32_t found = FindRun(list, index, 1);
    return found ? ElementAt(list, found) : NULL;
}

uint32_t ListSearch(LIST list, const void* key, uint32_t start, ListCompareFunction compare)
{
    const uint32_t first = FindRun(list, start, 1);
    if (!first)
        return 0;
    if (!compare) {
        gListMemBlockCompareSize = HeaderOf(list)->elementSize;
        compare = ListMemBlockCompare;
    }

    for (uint32_t index = first; index <= ListCount(list); ++index) {
        if (compare(key, ElementAt(list, index)) == 0)
            return index;
    }
    return 0;
}

int ListMemBlockCompare(const void* key, const void* element)
{
    return memcmp(key, element, gListMemBlockCompareSize);
}
