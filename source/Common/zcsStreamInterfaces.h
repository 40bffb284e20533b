// The binary stream format. It has no tags or padding, and its numbers are little-endian on every machine.
//
//     AttributeType  := 1 byte
//     AttributeID    := U32
//     I32, U32       := 4 bytes
//     F64            := 8 bytes, IEEE 754
//     GUID           := U32, 2 bytes, 2 bytes, the 8 bytes of Data4 in their order
//     String         := U32 n, n UTF-16 units                  null is written as empty
//     Blob           := U32 n, n bytes
//     Reference      := GUID id
//     array of X     := U32 n, n x X                           X: I32, U32, F64, GUID, String
//     ReferenceArray := U32 n, n x (GUID id, GUID second, I32 flag)
//
// In a GUID or reference array the count 0xFFFFFFFF stands alone for the null array.
#pragma once

#include "source/Common/zcsUnknown.h"
#include "source/Common/zcsValueTypes.h"

/// Too few bytes give E_FAIL. Results come from zcsAlloc; an empty blob or array has a null element pointer.
struct IzcsInputStream : IUnknown {
    static constexpr GUID kIID = zcsGuid("{D57C1F31-7BAE-4034-A03E-6B2BA42C30F0}");

    virtual HRESULT ReadAttributeType(_zcsAttributeType* type) = 0;
    virtual HRESULT ReadAttributeID(zcsAttributeID* attribute) = 0;
    virtual HRESULT ReadI32(i32* value) = 0;
    virtual HRESULT ReadU32(u32* value) = 0;
    virtual HRESULT ReadF64(double* value) = 0;
    virtual HRESULT ReadGuid(GUID* value) = 0;
    virtual HRESULT ReadString(WCHAR** text) = 0;
    virtual HRESULT ReadBlob(u32* size, u8** data) = 0;
    virtual HRESULT ReadReference(_zcsReference* reference) = 0;
    virtual HRESULT ReadI32Array(u32* count, i32** elements) = 0;
    virtual HRESULT ReadU32Array(u32* count, u32** elements) = 0;
    virtual HRESULT ReadF64Array(u32* count, double** elements) = 0;
    virtual HRESULT ReadGuidArray(u32* count, GUID** elements) = 0;
    virtual HRESULT ReadStringArray(u32* count, WCHAR*** elements) = 0;
    virtual HRESULT ReadReferenceArray(u32* count, _zcsReference** elements) = 0;
};

/// A write that runs out of memory either answers E_OUTOFMEMORY or throws std::bad_alloc.
struct IzcsOutputStream : IUnknown {
    static constexpr GUID kIID = zcsGuid("{FC5B197F-1028-436C-8B08-95399DDEF6D7}");

    virtual HRESULT WriteAttributeType(_zcsAttributeType type) = 0;
    virtual HRESULT WriteAttributeID(zcsAttributeID attribute) = 0;
    virtual HRESULT WriteI32(i32 value) = 0;
    virtual HRESULT WriteU32(u32 value) = 0;
    virtual HRESULT WriteF64(double value) = 0;
    virtual HRESULT WriteGuid(GUID value) = 0;
    virtual HRESULT WriteString(const WCHAR* text) = 0;
    virtual HRESULT WriteBlob(u32 size, const u8* data) = 0;
    virtual HRESULT WriteReference(_zcsReference reference) = 0;
    virtual HRESULT WriteI32Array(u32 count, const i32* elements) = 0;
    virtual HRESULT WriteU32Array(u32 count, const u32* elements) = 0;
    virtual HRESULT WriteF64Array(u32 count, const double* elements) = 0;
    virtual HRESULT WriteGuidArray(u32 count, const GUID* elements) = 0;
    virtual HRESULT WriteStringArray(u32 count, const WCHAR* const* elements) = 0;
    virtual HRESULT WriteReferenceArray(u32 count, const _zcsReference* elements) = 0;
};
