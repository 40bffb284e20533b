#pragma once

#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsStoreInterfaces.h"

#include <boost/shared_array.hpp>

/// An array for the store to fill with objects. It starts out null, and releases whatever it holds at its end.
using ObjectArray = boost::shared_array<IzcsObject*>;

/// Whether the array's size in bytes fits 32 bits.
constexpr bool FitsObjectArray(u32 count)
{
    return count <= std::numeric_limits<u32>::max() / sizeof(IzcsObject*);
}

/// Throws std::bad_alloc.
inline ObjectArray NewObjectArray(const AllocationSite& site, u32 count)
{
    site.Check();
    return ObjectArray(new IzcsObject*[count](), [count](IzcsObject** objects) {
        for (u32 i = 0; i < count; ++i) {
            if (objects[i])
                objects[i]->Release();
        }
        delete[] objects;
    });
}
