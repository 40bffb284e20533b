#include "platform/store/ObjectQuery.h"

#include "platform/store/Text.h"

#include <array>
#include <bit>
#include <cmath>

namespace zcsin {

namespace {

template <typename Plain>
std::u16string UnitsOf(const Plain& plain)
{
    const auto units = std::bit_cast<std::array<WCHAR, sizeof(Plain) / sizeof(WCHAR)>>(plain);
    return {units.begin(), units.end()};
}

bool IsNaN(const _zcsValue& value)
{
    return value.type == zcsF64Type && std::isnan(value.f64Value);
}

} // namespace

ObjectQuery::Key ObjectQuery::KeyOf(const _zcsValue& value, Case letterCase)
{
    switch (value.type) {
    case zcsI32Type:
        return UnitsOf(value.i32Value);
    case zcsU32Type:
        return UnitsOf(value.u32Value);
    case zcsF64Type:
        return UnitsOf(value.f64Value == 0 ? 0.0 : value.f64Value);
    case zcsGuidType:
        return UnitsOf(value.guid ? *value.guid : GUID_NULL);
    case zcsReferenceType:
        return UnitsOf(value.reference ? value.reference->id : GUID_NULL);
    default:
        return letterCase == Case::Ignored ? Folded(value.string) : Key(ku::qlb::osdep::ViewOf(value.string));
    }
}

bool ObjectQuery::Matches(const State& state) const
{
    const auto isMet = [&](const auto& conditions) {
        const auto& [subject, keys] = conditions;
        const Value value = FindValue(state, subject.first);
        // No value equals two different ones at once.
        const bool canBeMet = m_AnyCondition || keys.size() == 1;
        return canBeMet && value && !IsNaN(*value) && keys.contains(KeyOf(*value, subject.second));
    };
    if (m_AnyCondition && !m_Conditions.empty())
        return std::ranges::any_of(m_Conditions, isMet);
    return std::ranges::all_of(m_Conditions, isMet);
}

HRESULT ObjectQuery::Add(zcsAttributeID attribute, const _zcsValue& value, Case letterCase)
{
    const bool namesTarget = value.type == zcsGuidType && m_Class.Has(attribute, zcsReferenceType);
    if (!namesTarget && !m_Class.Has(attribute, value.type))
        return E_INVALIDARG;
    m_Conditions[{attribute, letterCase}].insert(KeyOf(value, letterCase));
    return S_OK;
}

HRESULT ObjectQuery::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsQuery2>(this, iid, out);
}

HRESULT ObjectQuery::AddI32Condition(zcsAttributeID attribute, i32 value)
{
    return Add(attribute, Borrow(zcsI32Type, &_zcsValue::i32Value, value));
}

HRESULT ObjectQuery::AddU32Condition(zcsAttributeID attribute, u32 value)
{
    return Add(attribute, Borrow(zcsU32Type, &_zcsValue::u32Value, value));
}

HRESULT ObjectQuery::AddF64Condition(zcsAttributeID attribute, double value)
{
    return Add(attribute, Borrow(zcsF64Type, &_zcsValue::f64Value, value));
}

HRESULT ObjectQuery::AddGuidCondition(zcsAttributeID attribute, const GUID* value)
{
    return Add(attribute, Borrow(zcsGuidType, &_zcsValue::guid, const_cast<GUID*>(value)));
}

HRESULT ObjectQuery::AddStringCondition(zcsAttributeID attribute, const WCHAR* value)
{
    return Add(attribute, BorrowString(value), Case::Ignored);
}

HRESULT ObjectQuery::AddStringCondition2(zcsAttributeID attribute, const WCHAR* value)
{
    return Add(attribute, BorrowString(value));
}

} // namespace zcsin
