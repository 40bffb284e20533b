#pragma once

#include "platform/store/Value.h"

#include <map>

namespace zcsin {

/// Counts the operations of one transaction. What was committed before it has step 0.
using Step = u64;

/// The step at which each ID was last removed.
using Removals = std::map<zcsID, Step>;

/// One attribute while a transaction changes it. Children and removals are only noted, and worked into the value once
/// at the end: many of them cost no more than their number.
class Edit {
public:
    /// `committed` is empty for an attribute that is not set.
    explicit Edit(Value committed) : m_Value(std::move(committed)) {}

    void Replace(Value value, Step step);

    /// The number of references, those to objects that this transaction has removed included.
    u32 Length() const { return ReferencesIn(m_Value.get()).size() + m_Insertions.size(); }

    /// For a reference array. The position must not exceed the length.
    void Insert(u32 position, const zcsID& child, Step step);

    /// The change is one that the store has to tell its clients of.
    void MarkOwn() { m_IsOwn = true; }
    bool IsOwn() const { return m_IsOwn; }

    /// The final value, without the references whose objects were removed after they were made.
    Value Finish(const Removals& removals);

private:
    struct Insertion {
        u32 position;
        zcsID child;
        Step step;
    };

    Value m_Value;
    Step m_Step = 0;
    std::vector<Insertion> m_Insertions;
    bool m_IsOwn = false;
};

} // namespace zcsin
