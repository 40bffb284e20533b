#pragma once

#include "platform/store/Entry.h"

#include <set>

namespace zcsin {

/// Selects objects of one class. A condition on an attribute that the class lacks, or has in another type, is refused
/// with E_INVALIDARG; a GUID condition also fits a reference. An attribute that is not set meets no condition.
class ObjectQuery final : public RefCounted<IzcsQuery2> {
public:
    ObjectQuery(const Class& selected, bool anyCondition) : m_Class(selected), m_AnyCondition(anyCondition) {}

    const zcsID& ClassID() const { return m_Class.id; }
    bool Matches(const State& state) const;

    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT AddI32Condition(zcsAttributeID attribute, i32 value) override;
    HRESULT AddU32Condition(zcsAttributeID attribute, u32 value) override;
    HRESULT AddF64Condition(zcsAttributeID attribute, double value) override;
    HRESULT AddGuidCondition(zcsAttributeID attribute, const GUID* value) override;

    /// Ignores letter case.
    HRESULT AddStringCondition(zcsAttributeID attribute, const WCHAR* value) override;

    /// Exact.
    HRESULT AddStringCondition2(zcsAttributeID attribute, const WCHAR* value) override;

private:
    enum class Case { Exact, Ignored };

    /// The same for exactly those values that count as equal.
    using Key = std::u16string;

    static Key KeyOf(const _zcsValue& value, Case letterCase);
    HRESULT Add(zcsAttributeID attribute, const _zcsValue& value, Case letterCase = Case::Exact);

    const Class& m_Class;
    const bool m_AnyCondition;

    /// Gathered by attribute, so that the cost for an object does not grow with the number of conditions.
    std::map<std::pair<zcsAttributeID, Case>, std::set<Key>> m_Conditions;
};

} // namespace zcsin
