// How each of the thirteen types is held, streamed and stored. For the files that implement zcsValue.h.
#pragma once

#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsValue.h"

#include <span>

/// Pointers to a type's member of _zcsValue, and to its operations of the two streams and of IzcsObject.
template <typename Payload, typename Read, typename Write, typename Get, typename Set>
struct TypeRow {
    constexpr TypeRow(Payload _zcsValue::*member, Read reader, Write writer, Get getter, Set setter)
        : payload(member), read(reader), write(writer), get(getter), set(setter)
    {}

    Payload _zcsValue::*payload;
    Read read;
    Write write;
    Get get;
    Set set;
};

/// The result of `visit` for the type's row, or `otherwise` for a type without a payload.
template <typename Result, typename Visit>
Result VisitType(_zcsAttributeType type, Result otherwise, Visit&& visit)
{
    using V = _zcsValue;
    using I = IzcsInputStream;
    using O = IzcsOutputStream;
    using S = IzcsObject;

    switch (type) {
    case zcsI32Type:
        return visit(TypeRow(&V::i32Value, &I::ReadI32, &O::WriteI32, &S::GetI32, &S::SetI32));
    case zcsU32Type:
        return visit(TypeRow(&V::u32Value, &I::ReadU32, &O::WriteU32, &S::GetU32, &S::SetU32));
    case zcsF64Type:
        return visit(TypeRow(&V::f64Value, &I::ReadF64, &O::WriteF64, &S::GetF64, &S::SetF64));
    case zcsStringType:
        return visit(TypeRow(&V::string, &I::ReadString, &O::WriteString, &S::GetString, &S::SetString));
    case zcsReferenceType:
        return visit(TypeRow(&V::reference, &I::ReadReference, &O::WriteReference, &S::GetReference, &S::SetReference));
    case zcsGuidType:
        return visit(TypeRow(&V::guid, &I::ReadGuid, &O::WriteGuid, &S::GetGuid, &S::SetGuid));
    case zcsBlobType: // written through the object that the getter hands over
        return visit(TypeRow(&V::blob, &I::ReadBlob, &O::WriteBlob, &S::GetBlob, &S::GetBlob));
    case zcsI32ArrayType:
        return visit(TypeRow(&V::i32Array, &I::ReadI32Array, &O::WriteI32Array, &S::GetI32Array, &S::SetI32Array));
    case zcsU32ArrayType:
        return visit(TypeRow(&V::u32Array, &I::ReadU32Array, &O::WriteU32Array, &S::GetU32Array, &S::SetU32Array));
    case zcsF64ArrayType:
        return visit(TypeRow(&V::f64Array, &I::ReadF64Array, &O::WriteF64Array, &S::GetF64Array, &S::SetF64Array));
    case zcsStringArrayType:
        return visit(TypeRow(&V::stringArray, &I::ReadStringArray, &O::WriteStringArray, &S::GetStringArray,
                             &S::SetStringArray));
    case zcsReferenceArrayType:
        return visit(TypeRow(&V::referenceArray, &I::ReadReferenceArray, &O::WriteReferenceArray, &S::GetReferences,
                             &S::SetReferenceArray));
    case zcsGuidArrayType:
        return visit(TypeRow(&V::guidArray, &I::ReadGuidArray, &O::WriteGuidArray, &S::GetGuidArray, &S::SetGuidArray));
    default:
        return otherwise;
    }
}

template <typename T>
concept NumberPayload = std::is_arithmetic_v<T>;

/// What a value holds one of in a block, and what its arrays may be null of.
template <typename T>
concept Identifier = std::is_same_v<T, GUID> || std::is_same_v<T, _zcsReference>;

inline const GUID& IdOf(const GUID& guid)
{
    return guid;
}

inline const GUID& IdOf(const _zcsReference& reference)
{
    return reference.id;
}

/// A null pointer stands for GUID_NULL.
template <Identifier T>
const GUID& IdOf(const T* block)
{
    return block ? IdOf(*block) : GUID_NULL;
}

/// What an array of `count` becomes when there is nothing to allocate: the null array, or the empty one.
template <typename T>
zcsArray<T> ArrayWithoutElements(u32 count)
{
    return {Identifier<T> && count == kNullArrayCount ? kNullArrayCount : 0, nullptr};
}

/// The name under which the fault sites of all these files go.
constexpr const char* kValueFile = "source/Common/zcsValue";

struct TypeSite {
    _zcsAttributeType type;
    AllocationSite site;
};

/// Allocates a value's blocks behind the fault sites that one operation has for its type. Throws std::bad_alloc.
class PayloadAllocator {
public:
    PayloadAllocator(std::span<const TypeSite> sites, _zcsAttributeType type) : m_Sites(sites), m_Type(type) {}

    void Check() const
    {
        for (const TypeSite& entry : m_Sites) {
            if (entry.type == m_Type)
                entry.site.Check();
        }
    }

    /// The elements are zero, so that a block can be given to its value before it is filled.
    template <typename T>
    [[nodiscard]] T* Alloc(u32 count = 1) const
    {
        Check();
        AllocPtr<T> block = zcsAllocOrThrow<T>(count);
        std::fill_n(block.Get(), count, T{});
        return block.Detach();
    }

private:
    std::span<const TypeSite> m_Sites;
    _zcsAttributeType m_Type;
};

/// Runs `fill` on the payload of an empty value of the type that `value` has. The result replaces `value`, whose
/// old payload is not freed; when `fill` fails or throws, `value` is left empty. Other types stay as they are.
template <typename Fill>
HRESULT FillPayload(_zcsValue* value, Fill&& fill)
{
    return VisitType(value->type, S_OK, [&](const auto& row) {
        OwnedValue made;
        made->type = value->type;
        *value = *made.Get();
        const HRESULT result = fill(row, made.Get()->*row.payload);
        if (SUCCEEDED(result))
            *value = made.Detach();
        return result;
    });
}

/// zcsGetValue for a value that has its type, behind the caller's fault sites. Throws std::bad_alloc.
HRESULT FetchPayload(IzcsObject* object, zcsAttributeID attribute, std::span<const TypeSite> sites, _zcsValue* value);
