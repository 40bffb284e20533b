#pragma once

#include "platform/store/Dictionaries.h"
#include "platform/store/Value.h"

#include <algorithm>

namespace zcsin {

struct Field {
    zcsAttributeID attribute;
    Value value;
};

/// An object's set attributes, ascending.
using State = std::vector<Field>;

/// A commit replaces a state and never changes one, so whoever holds it needs no lock.
using SharedState = std::shared_ptr<const State>;

/// Empty when the attribute is not set.
inline Value FindValue(const State& state, zcsAttributeID attribute)
{
    const auto found = std::ranges::lower_bound(state, attribute, {}, &Field::attribute);
    return found != state.end() && found->attribute == attribute ? found->value : nullptr;
}

class Selection;
struct Entry;

/// One entry's place in an object enumerator's selection. A selection keeps its entries; while one is in the table,
/// its place is linked into the entry's list of them, so that its removal can reach whoever keeps its last state.
/// Guarded by the keeping lock of the ObjectTable.
struct Selected {
    std::shared_ptr<Entry> entry; ///< empty once let go
    Selection* selection = nullptr;
    Selected* previous = nullptr;
    Selected* next = nullptr;
};

/// One object, from its addition until the last handle to it goes.
struct Entry {
    Entry(const zcsID& objectID, const Class& itsClass, NeoID itsNumber)
        : id(objectID), objectClass(itsClass), number(itsNumber)
    {}

    const zcsID id;
    const Class& objectClass;
    const NeoID number;
    SharedState state = std::make_shared<State>(); // guarded by the lock of the ObjectTable

    // Guarded by the keeping lock of the ObjectTable.
    bool removed = false;
    Selected* selectedBy = nullptr; ///< the first of the places that select it, while it is in the table
};

using SharedEntry = std::shared_ptr<Entry>;

/// What a state holds in memory, its values counted whole even where other states share them, and each block with what
/// the heap takes beside it.
std::size_t BytesOf(const State& state);

/// The same for an entry that only its holders keep: the entry itself and its last state.
std::size_t BytesOf(const Entry& entry);

/// An object as it is at one moment.
struct Version {
    SharedEntry entry;
    SharedState state;
};

/// What a commit does to one object.
struct Revision {
    enum Kind { kAdded, kModified, kRemoved };

    Kind kind;
    SharedEntry entry;
    SharedState state; ///< empty for a removal
};

} // namespace zcsin
