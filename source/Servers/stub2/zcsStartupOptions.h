#pragma once

#include "source/Common/zcsValueTypes.h"

/// What a storage module is asked for its configuration with. The layout is shared with that module.
struct zcsStartupOptions {
    /// The record's size on the target, and the value of `size` on every machine.
    static constexpr u32 kSize = 60;

    static constexpr u32 kHasStoragePath = 0x01;
    static constexpr u32 kHasOptions = 0x02;
    static constexpr u32 kHasProvider = 0x08;

    u32 size = kSize;
    u32 flags = 0;
    WCHAR* storagePath = nullptr;
    u32 options = 0;
    u32 reserved = 0;
    const WCHAR* provider = nullptr; ///< the module's file name without its extension
    u8 padding[36] = {};
};

static_assert(!kIsTargetLayout || sizeof(zcsStartupOptions) == zcsStartupOptions::kSize);
