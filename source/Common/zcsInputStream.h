#pragma once

#include "source/Common/zcsStreamInterfaces.h"

class AllocationSite;

/// Reads the binary stream format from a block that it does not own. For one thread at a time. Nothing is allocated
/// for a count that the remaining bytes cannot hold.
class CzcsInputStream final : public RefCounted<IzcsInputStream> {
public:
    /// Leaves the position where it is.
    void SetBuffer(u32 size, const u8* data);

    u32 Remaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

    /// Adds no reference.
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT ReadAttributeType(_zcsAttributeType* type) override;
    HRESULT ReadAttributeID(zcsAttributeID* attribute) override;
    HRESULT ReadI32(i32* value) override;
    HRESULT ReadU32(u32* value) override;
    HRESULT ReadF64(double* value) override;
    HRESULT ReadGuid(GUID* value) override;
    HRESULT ReadString(WCHAR** text) override;
    HRESULT ReadBlob(u32* size, u8** data) override;
    HRESULT ReadReference(_zcsReference* reference) override;
    HRESULT ReadI32Array(u32* count, i32** elements) override;
    HRESULT ReadU32Array(u32* count, u32** elements) override;
    HRESULT ReadF64Array(u32* count, double** elements) override;
    HRESULT ReadGuidArray(u32* count, GUID** elements) override;
    HRESULT ReadStringArray(u32* count, WCHAR*** elements) override;
    HRESULT ReadReferenceArray(u32* count, _zcsReference** elements) override;

private:
    template <typename Number>
    HRESULT ReadNumber(Number* value);

    template <typename Element, typename ReadElements>
    HRESULT ReadArray(const char* signature, const AllocationSite* site, u32* count, Element** elements,
                      ReadElements readElements);

    template <typename Number>
    HRESULT ReadNumbers(const char* signature, u32* count, Number** elements);

    /// The next `size` bytes, which the caller has found to be there.
    const u8* Take(u32 size);

    u32 m_Size = 0;
    const u8* m_Data = nullptr;
    u32 m_Position = 0;
};
