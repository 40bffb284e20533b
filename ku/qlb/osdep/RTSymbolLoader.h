#pragma once

#include "ku/qlb/Types.h"

namespace ku::qlb::osdep {

/// The platform routines that a target may lack. Each is null when the system symbol table does not have it.
struct RTSymbolLoader {
    /// The routines as they were found when the module was loaded.
    static const RTSymbolLoader& instance();

    RTSymbolLoader();

    /// Both return the size of the result, or 0 with errno set. A null output of capacity 0 only measures.
    int (*MultiByteToWideChar)(u32 codePage, u32 flags, const char* source, int count, char16_t* out, int capacity,
                               int reserved);
    int (*WideCharToMultiByte)(u32 codePage, u32 flags, const char16_t* source, int count, char* out, int capacity,
                               const char* defaultChar, int* usedDefaultChar);

    int (*enetGetNetworkDeviceCount)(int reserved);

    /// Both write terminated text into a buffer of *length bytes, and are negative on failure.
    int (*enetGetIPAddressByIndex)(int index, int reserved1, char* text, int* length, int reserved2, int* flag,
                                   int reserved3);
    int (*enetGetMACAddressByIndex)(int index, char* text, int* length);
};

} // namespace ku::qlb::osdep
