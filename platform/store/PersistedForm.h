// What clients are sent, and what the database holds of an object. In the primitives of the binary stream format:
//
//     object := GUID id, GUID class, I32 object number, U32 n, n x (AttributeID, value)   set attributes, ascending
//     class  := GUID id, GUID dictionary, String name, U32 n, n x (AttributeID, AttributeType, String name)
#pragma once

#include "platform/store/Entry.h"

namespace zcsin {

HRESULT SaveObject(const Entry& entry, const State& state, IzcsOutputStream* stream);
HRESULT SaveClass(const Class& saved, IzcsOutputStream* stream);

/// Throws a Fault when the bytes are damaged, or hold anything that the dictionaries have no place for.
Version LoadObject(std::span<const u8> bytes, const Dictionaries& dictionaries);

} // namespace zcsin
