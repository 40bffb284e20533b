#include "platform/store/Fault.h"
#include "platform/store/Object.h"

namespace zcsin {

namespace {

HRESULT ReferTo(IzcsObject* target, _zcsReference& reference)
{
    reference = {};
    return target ? target->GetID(&reference.id) : S_OK;
}

} // namespace

HRESULT Object::Write(zcsAttributeID attribute, const _zcsValue& value)
{
    if (!m_Entry->objectClass.Has(attribute, value.type))
        return E_INVALIDARG;
    return Guarded([&] { return m_Store->SetValue(m_Entry, attribute, CopyValue(value)); });
}

template <typename Element>
HRESULT Object::WriteArray(zcsAttributeID attribute, _zcsAttributeType type, zcsArray<Element> _zcsValue::*member,
                           u32 count, const Element* elements)
{
    const bool isNullArray = count == kNullArrayCount && (type == zcsGuidArrayType || type == zcsReferenceArrayType);
    if (count != 0 && !isNullArray && !elements)
        return E_POINTER;
    return Write(attribute, BorrowArray(type, member, count, elements));
}

HRESULT Object::SetI32(zcsAttributeID attribute, i32 value)
{
    return Write(attribute, Borrow(zcsI32Type, &_zcsValue::i32Value, value));
}

HRESULT Object::SetU32(zcsAttributeID attribute, u32 value)
{
    return Write(attribute, Borrow(zcsU32Type, &_zcsValue::u32Value, value));
}

HRESULT Object::SetF64(zcsAttributeID attribute, double value)
{
    return Write(attribute, Borrow(zcsF64Type, &_zcsValue::f64Value, value));
}

HRESULT Object::SetGuid(zcsAttributeID attribute, const GUID* value)
{
    return Write(attribute, Borrow(zcsGuidType, &_zcsValue::guid, const_cast<GUID*>(value)));
}

HRESULT Object::SetString(zcsAttributeID attribute, const WCHAR* value)
{
    return Write(attribute, BorrowString(value));
}

HRESULT Object::SetReference(zcsAttributeID attribute, IzcsObject* target)
{
    _zcsReference reference;
    ZCS_RETURN_IF_FAILED(ReferTo(target, reference));
    return Write(attribute, Borrow(zcsReferenceType, &_zcsValue::reference, &reference));
}

HRESULT Object::SetBlob(zcsAttributeID attribute, u32 size, const u8* data)
{
    return WriteArray(attribute, zcsBlobType, &_zcsValue::blob, size, data);
}

HRESULT Object::SetI32Array(zcsAttributeID attribute, u32 count, const i32* elements)
{
    return WriteArray(attribute, zcsI32ArrayType, &_zcsValue::i32Array, count, elements);
}

HRESULT Object::SetU32Array(zcsAttributeID attribute, u32 count, const u32* elements)
{
    return WriteArray(attribute, zcsU32ArrayType, &_zcsValue::u32Array, count, elements);
}

HRESULT Object::SetF64Array(zcsAttributeID attribute, u32 count, const double* elements)
{
    return WriteArray(attribute, zcsF64ArrayType, &_zcsValue::f64Array, count, elements);
}

HRESULT Object::SetGuidArray(zcsAttributeID attribute, u32 count, const GUID* elements)
{
    return WriteArray(attribute, zcsGuidArrayType, &_zcsValue::guidArray, count, elements);
}

HRESULT Object::SetStringArray(zcsAttributeID attribute, u32 count, const WCHAR* const* elements)
{
    return WriteArray(attribute, zcsStringArrayType, &_zcsValue::stringArray, count,
                      const_cast<WCHAR* const*>(elements));
}

HRESULT Object::SetReferenceArray(zcsAttributeID attribute, u32 count, IzcsObject** targets)
{
    std::vector<_zcsReference> references;
    for (IzcsObject* target : zcsArray<IzcsObject*>{count, targets})
        ZCS_RETURN_IF_FAILED(ReferTo(target, references.emplace_back()));
    return WriteArray(attribute, zcsReferenceArrayType, &_zcsValue::referenceArray, count, references.data());
}

} // namespace zcsin
