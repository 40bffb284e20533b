// Operations on attribute values. Only the thirteen types from zcsI32Type to zcsGuidArrayType carry a payload.
#pragma once

#include "source/Common/zcsStoreInterfaces.h"
#include "source/Common/zcsStreamInterfaces.h"
#include "source/Common/zcsValueTypes.h"

/// A deep copy into `destination`, whose old payload is not freed. After a failure it has its type and nothing else.
HRESULT zcsCopyValue(const _zcsValue* source, _zcsValue* destination);

/// Frees the payload and keeps the type.
HRESULT zcsClearValue(_zcsValue* value);

HRESULT zcsCompareValues(const _zcsValue* a, const _zcsValue* b, bool* equal);

/// The bytes that the value and its blocks take on the target.
u32 zcsGetValueSize(const _zcsValue* value);

///     value := AttributeType, the primitive of that type
///
/// Loading expects an empty value, and after a failure leaves it without a payload.
HRESULT zcsLoadValue(IzcsInputStream* stream, _zcsValue* value);
HRESULT zcsSaveValue(IzcsOutputStream* stream, const _zcsValue* value);

/// Fetches an attribute as the value's type, or as the type that the object's class gives when the value has none.
HRESULT zcsGetValue(IzcsObject* object, zcsAttributeID attribute, _zcsValue* value);
HRESULT zcsSetValue(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* value);

/// *text is null when there is nothing to show.
HRESULT zcsConvertValueToString(const _zcsValue* value, WCHAR** text);

/// A value that clears itself.
class OwnedValue {
public:
    OwnedValue() = default;
    OwnedValue(OwnedValue&& other) noexcept : m_Value(other.Detach()) {}
    ~OwnedValue() { zcsClearValue(&m_Value); }

    OwnedValue& operator=(OwnedValue other) noexcept
    {
        std::swap(m_Value, other.m_Value);
        return *this;
    }

    _zcsValue* Get() { return &m_Value; }
    const _zcsValue* Get() const { return &m_Value; }
    _zcsValue* operator->() { return &m_Value; }
    const _zcsValue* operator->() const { return &m_Value; }

    /// Hands the payload to the caller.
    [[nodiscard]] _zcsValue Detach() { return std::exchange(m_Value, {}); }

private:
    _zcsValue m_Value{};
};
