#pragma once

#include "platform/store/Store.h"

namespace zcsin {

/// A live handle to an object: each call sees the latest commit, and a removed object keeps its last state. It keeps
/// the store open, and any thread may use it.
///
/// An attribute that the class lacks, or has in another type, gives E_INVALIDARG. One that is not set reads as zero or
/// empty. Each setter is a commit of its own, which the store publishes for every client.
class Object : public RefCounted<IzcsObject, IzcsFastObject, IzcsPersistStream> {
public:
    Object(Store& store, SharedEntry entry) : m_Store(&store), m_Entry(std::move(entry)) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT GetID(zcsID* id) override;
    HRESULT GetClass(IzcsObject** classObject) override;
    HRESULT GetConfiguration(IzcsConfiguration** configuration) override;
    HRESULT GetAttributeDefinition(zcsAttributeID, IzcsAttributeDefinition**) override { return E_NOTIMPL; }
    HRESULT Save(IzcsOutputStream* stream) override;

    HRESULT GetI32(zcsAttributeID attribute, i32* value) override;
    HRESULT GetU32(zcsAttributeID attribute, u32* value) override;
    HRESULT GetF64(zcsAttributeID attribute, double* value) override;
    HRESULT GetGuid(zcsAttributeID attribute, GUID* value) override;
    HRESULT GetString(zcsAttributeID attribute, WCHAR** value) override;
    HRESULT GetBlob(zcsAttributeID attribute, IzcsBlob** blob) override;
    HRESULT GetReference(zcsAttributeID attribute, IzcsObject** target) override;
    HRESULT GetI32Array(zcsAttributeID attribute, u32 capacity, i32* buffer, u32* count) override;
    HRESULT GetU32Array(zcsAttributeID attribute, u32 capacity, u32* buffer, u32* count) override;
    HRESULT GetF64Array(zcsAttributeID attribute, u32 capacity, double* buffer, u32* count) override;
    HRESULT GetGuidArray(zcsAttributeID attribute, u32 capacity, GUID* buffer, u32* count) override;
    HRESULT GetStringArray(zcsAttributeID attribute, u32 capacity, WCHAR** buffer, u32* count) override;
    HRESULT GetReferences(zcsAttributeID attribute, u32 capacity, IzcsObject** buffer, u32* count) override;
    HRESULT GetReferencesOfClass(zcsAttributeID attribute, u32 capacity, zcsID classID, IzcsObject** buffer,
                                 u32* count) override;

    HRESULT SetI32(zcsAttributeID attribute, i32 value) override;
    HRESULT SetU32(zcsAttributeID attribute, u32 value) override;
    HRESULT SetF64(zcsAttributeID attribute, double value) override;
    HRESULT SetGuid(zcsAttributeID attribute, const GUID* value) override;
    HRESULT SetString(zcsAttributeID attribute, const WCHAR* value) override;
    HRESULT SetReference(zcsAttributeID attribute, IzcsObject* target) override;
    HRESULT SetI32Array(zcsAttributeID attribute, u32 count, const i32* elements) override;
    HRESULT SetU32Array(zcsAttributeID attribute, u32 count, const u32* elements) override;
    HRESULT SetF64Array(zcsAttributeID attribute, u32 count, const double* elements) override;
    HRESULT SetGuidArray(zcsAttributeID attribute, u32 count, const GUID* elements) override;
    HRESULT SetStringArray(zcsAttributeID attribute, u32 count, const WCHAR* const* elements) override;
    HRESULT SetReferenceArray(zcsAttributeID attribute, u32 count, IzcsObject** targets) override;

private:
    class Blob;

    /// Passes the attribute's value to `use`, unless `out` is null or the attribute is not of this type.
    template <typename Use>
    HRESULT Read(zcsAttributeID attribute, _zcsAttributeType type, const void* out, Use use) const;

    template <typename Element>
    HRESULT ReadArray(zcsAttributeID attribute, _zcsAttributeType type, zcsArray<Element> _zcsValue::*member,
                      u32 capacity, Element* buffer, u32* count) const;

    HRESULT Write(zcsAttributeID attribute, const _zcsValue& value);

    template <typename Element>
    HRESULT WriteArray(zcsAttributeID attribute, _zcsAttributeType type, zcsArray<Element> _zcsValue::*member,
                       u32 count, const Element* elements);

    HRESULT SetBlob(zcsAttributeID attribute, u32 size, const u8* data);

    const RefPtr<Store> m_Store;
    const SharedEntry m_Entry;
};

/// A class, which reads as an object that has neither a class nor attributes of its own.
class ClassObject final : public Object {
public:
    ClassObject(Store& store, const Class& shown);

    HRESULT GetClass(IzcsObject**) override { return ZCS_E_CLASS_NOT_FOUND; }
    HRESULT GetAttributeDefinition(zcsAttributeID attribute, IzcsAttributeDefinition** definition) override;
    HRESULT Save(IzcsOutputStream* stream) override;

private:
    const Class& m_Class;
};

} // namespace zcsin
