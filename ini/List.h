// LIST: an ordered array of elements of one size, held by value in one block.
//
//     block := u32 "LIST", u32 10, u32 4, u32 capacity, u32 element size, u32 count, capacity x element, 4 spare bytes
//
// Indices start at 1. Every function accepts a null list, and reports failure as 0 or null with the list left as it
// was. Nothing here takes a lock.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MemoryBlock {
    void* data;
    uint32_t size;
} MemoryBlock;

typedef MemoryBlock* LIST;

/// These may stand for an index. Inserting at the last appends.
enum { kListFirst = -1, kListLast = 0 };

/// Answers 0 for a match.
typedef int (*ListCompareFunction)(const void* key, const void* element);

LIST ListCreate(uint32_t elementSize);
void ListDestroy(LIST list);
uint32_t ListCount(LIST list);

/// Null `items` are filled with zeros. They must not lie inside the list.
int ListInsertItems(LIST list, const void* items, uint32_t index, uint32_t count);
int ListInsertItem(LIST list, const void* item, uint32_t index);

/// Copies the elements to `out` first, unless that is null.
int ListRemoveItems(LIST list, void* out, uint32_t index, uint32_t count);
int ListRemoveItem(LIST list, void* out, uint32_t index);

int ListGetItems(LIST list, void* out, uint32_t index, uint32_t count);
int ListGetItem(LIST list, void* out, uint32_t index);

/// Valid until the list changes.
void* ListGetItemPtr(LIST list, uint32_t index);

/// The index of the first match from `start` on. A null `compare` means ListMemBlockCompare, which only one task of
/// the module may use at a time.
uint32_t ListSearch(LIST list, const void* key, uint32_t start, ListCompareFunction compare);

/// Compares gListMemBlockCompareSize bytes.
int ListMemBlockCompare(const void* key, const void* element);
extern uint32_t gListMemBlockCompareSize;

#ifdef __cplusplus
}
#endif
