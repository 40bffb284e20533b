#pragma once

#include "source/Common/zcsValue.h"

#include <memory>
#include <span>
#include <vector>

namespace zcsin {

/// A value that never changes, shared by every state of its object that has it.
using Value = std::shared_ptr<const _zcsValue>;

Value Share(OwnedValue value);

/// A deep copy.
Value CopyValue(const _zcsValue& source);

/// A value that owns nothing, to be copied at once. It points to the caller's payload.
template <typename Payload>
_zcsValue Borrow(_zcsAttributeType type, Payload _zcsValue::*member, std::type_identity_t<Payload> payload)
{
    _zcsValue value{};
    value.type = type;
    value.*member = payload;
    return value;
}

template <typename Element>
_zcsValue BorrowArray(_zcsAttributeType type, zcsArray<Element> _zcsValue::*member, std::size_t count,
                      const std::type_identity_t<Element>* elements)
{
    return Borrow(type, member, {static_cast<u32>(count), count ? const_cast<Element*>(elements) : nullptr});
}

inline _zcsValue BorrowString(const WCHAR* text)
{
    return Borrow(zcsStringType, &_zcsValue::string, const_cast<WCHAR*>(text));
}

Value ReferenceValue(const zcsID& target);
Value ReferenceArrayValue(const std::vector<_zcsReference>& references);

/// Bit for bit, which zcsCompareValues is not.
bool AreIdentical(const _zcsValue& a, const _zcsValue& b);

constexpr bool RefersToObjects(_zcsAttributeType type)
{
    return type == zcsReferenceType || type == zcsReferenceArrayType;
}

/// The references in a value of any type, or in none. Their IDs may be null.
std::span<const _zcsReference> ReferencesIn(const _zcsValue* value);

} // namespace zcsin
