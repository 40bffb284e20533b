// The storage module's objects, classes, queries and enumerators.
#pragma once

#include "source/Common/zcsUnknown.h"

struct IzcsConfiguration;
struct IzcsOutputStream;

struct IzcsBlob : IUnknown {
    virtual HRESULT SetData(u32 size, const u8* data) = 0;

    /// A capacity of 0 asks for the size alone.
    virtual HRESULT ReadData(u32 capacity, u8* buffer, u32* size) = 0;
};

inline constexpr GUID CLSID_zcsClientBlob = zcsGuid("{03D3150B-AC15-11D3-AA08-005004D131EE}");

struct IzcsClientBlob : IUnknown {
    static constexpr GUID kIID = CLSID_zcsClientBlob;

    ZCS_RESERVED_SLOT(3)
    ZCS_RESERVED_SLOT(4)
    ZCS_RESERVED_SLOT(5)
    ZCS_RESERVED_SLOT(6)
    ZCS_RESERVED_SLOT(7)
    virtual HRESULT SetData(u32 size, const u8* data) = 0;
};

struct IzcsAttributeDefinition : IUnknown {
    ZCS_RESERVED_SLOT(3)
    ZCS_RESERVED_SLOT(4)
    virtual HRESULT GetType(u32* type) = 0;
};

/// A configuration object, or a class.
struct IzcsObject : IUnknown {
    static constexpr GUID kIID = zcsGuid("{F43DF302-FF3D-11D2-BFF4-006097B78002}");

    virtual HRESULT GetID(zcsID* id) = 0;
    virtual HRESULT GetClass(IzcsObject** classObject) = 0;
    ZCS_RESERVED_SLOT(5)
    ZCS_RESERVED_SLOT(6)
    ZCS_RESERVED_SLOT(7)
    ZCS_RESERVED_SLOT(8)
    ZCS_RESERVED_SLOT(9)

    virtual HRESULT SetI32(zcsAttributeID attribute, i32 value) = 0;
    virtual HRESULT SetU32(zcsAttributeID attribute, u32 value) = 0;
    virtual HRESULT SetF64(zcsAttributeID attribute, double value) = 0;
    virtual HRESULT SetGuid(zcsAttributeID attribute, const GUID* value) = 0;
    virtual HRESULT SetString(zcsAttributeID attribute, const WCHAR* value) = 0;
    ZCS_RESERVED_SLOT(15)
    virtual HRESULT SetReference(zcsAttributeID attribute, IzcsObject* target) = 0;
    virtual HRESULT SetI32Array(zcsAttributeID attribute, u32 count, const i32* elements) = 0;
    virtual HRESULT SetU32Array(zcsAttributeID attribute, u32 count, const u32* elements) = 0;
    virtual HRESULT SetF64Array(zcsAttributeID attribute, u32 count, const double* elements) = 0;
    virtual HRESULT SetGuidArray(zcsAttributeID attribute, u32 count, const GUID* elements) = 0;
    virtual HRESULT SetStringArray(zcsAttributeID attribute, u32 count, const WCHAR* const* elements) = 0;
    virtual HRESULT SetReferenceArray(zcsAttributeID attribute, u32 count, IzcsObject** targets) = 0;

    virtual HRESULT GetI32(zcsAttributeID attribute, i32* value) = 0;
    virtual HRESULT GetU32(zcsAttributeID attribute, u32* value) = 0;
    virtual HRESULT GetF64(zcsAttributeID attribute, double* value) = 0;
    virtual HRESULT GetGuid(zcsAttributeID attribute, GUID* value) = 0;
    virtual HRESULT GetString(zcsAttributeID attribute, WCHAR** value) = 0;
    virtual HRESULT GetBlob(zcsAttributeID attribute, IzcsBlob** blob) = 0;

    /// S_OK only when the reference is set.
    virtual HRESULT GetReference(zcsAttributeID attribute, IzcsObject** target) = 0;

    /// A capacity of 0 with no buffer asks for the count alone. Otherwise *count is the number delivered.
    virtual HRESULT GetI32Array(zcsAttributeID attribute, u32 capacity, i32* buffer, u32* count) = 0;
    virtual HRESULT GetU32Array(zcsAttributeID attribute, u32 capacity, u32* buffer, u32* count) = 0;
    virtual HRESULT GetF64Array(zcsAttributeID attribute, u32 capacity, double* buffer, u32* count) = 0;
    virtual HRESULT GetGuidArray(zcsAttributeID attribute, u32 capacity, GUID* buffer, u32* count) = 0;
    virtual HRESULT GetStringArray(zcsAttributeID attribute, u32 capacity, WCHAR** buffer, u32* count) = 0;
    virtual HRESULT GetReferences(zcsAttributeID attribute, u32 capacity, IzcsObject** buffer, u32* count) = 0;
    ZCS_RESERVED_SLOT(36)
    ZCS_RESERVED_SLOT(37)
    ZCS_RESERVED_SLOT(38)
    ZCS_RESERVED_SLOT(39)
    ZCS_RESERVED_SLOT(40)
    ZCS_RESERVED_SLOT(41)

    virtual HRESULT GetConfiguration(IzcsConfiguration** configuration) = 0;
    ZCS_RESERVED_SLOT(43)
    ZCS_RESERVED_SLOT(44)

    /// For a class only.
    virtual HRESULT GetAttributeDefinition(zcsAttributeID attribute, IzcsAttributeDefinition** definition) = 0;
};

struct IzcsFastObject : IUnknown {
    static constexpr GUID kIID = zcsGuid("{9524E331-1E94-48F9-9FD5-53ED34719F00}");

    ZCS_RESERVED_SLOT(3)

    /// As IzcsObject::GetReferences, but only the objects of one class.
    virtual HRESULT GetReferencesOfClass(zcsAttributeID attribute, u32 capacity, zcsID classID, IzcsObject** buffer,
                                         u32* count) = 0;
};

struct IzcsPersistStream : IUnknown {
    static constexpr GUID kIID = zcsGuid("{5143D6F5-0009-45C3-995E-775F139953E3}");

    /// Appends the persisted form, which is the store's own.
    virtual HRESULT Save(IzcsOutputStream* stream) = 0;
};

/// A cursor over items. Next answers S_FALSE when it delivers fewer than asked; asked for none, it may answer with the
/// number that is left.
template <typename Self, typename Item>
struct IzcsEnumerator : IUnknown {
    virtual HRESULT Next(u32 count, Item* items, u32* fetched) = 0;
    virtual HRESULT Skip(u32 count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(Self** clone) = 0;
};

struct IzcsEnumObject : IzcsEnumerator<IzcsEnumObject, IzcsObject*> {
    static constexpr GUID kIID = zcsGuid("{B83F43E4-9303-11D4-AA5D-005004D131EE}");
};

struct IzcsEnumID : IzcsEnumerator<IzcsEnumID, zcsID> {
    static constexpr GUID kIID = zcsGuid("{F43DF307-FF3D-11D2-BFF4-006097B78002}");
};

struct IzcsQuery : IUnknown {
    virtual HRESULT AddI32Condition(zcsAttributeID attribute, i32 value) = 0;
    virtual HRESULT AddU32Condition(zcsAttributeID attribute, u32 value) = 0;
    virtual HRESULT AddF64Condition(zcsAttributeID attribute, double value) = 0;
    virtual HRESULT AddStringCondition(zcsAttributeID attribute, const WCHAR* value) = 0;
    virtual HRESULT AddGuidCondition(zcsAttributeID attribute, const GUID* value) = 0;
};

struct IzcsQuery2 : IzcsQuery {
    static constexpr GUID kIID = zcsGuid("{6A1E9879-A1D7-461A-8B9C-50E4E43CFB87}");

    // NOLINTNEXTLINE(bugprone-virtual-near-miss): a slot of its own, not an override
    virtual HRESULT AddStringCondition2(zcsAttributeID attribute, const WCHAR* value) = 0;
};

/// The store as a whole. Its other services are asked for through QueryInterface. A null query selects every object.
struct IzcsConfiguration : IUnknown {
    ZCS_RESERVED_SLOT(3)
    ZCS_RESERVED_SLOT(4)
    ZCS_RESERVED_SLOT(5)
    virtual HRESULT CreateQuery(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) = 0;
    virtual HRESULT CreateQuery2(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) = 0;

    /// ZCS_E_CLASS_NOT_FOUND when there is none.
    virtual HRESULT GetClass(const zcsID* id, IzcsObject** classObject) = 0;
    virtual HRESULT EnumObjectIDs(IzcsQuery* query, IzcsEnumID** ids) = 0;
    ZCS_RESERVED_SLOT(10)
    ZCS_RESERVED_SLOT(11)
    ZCS_RESERVED_SLOT(12)
    ZCS_RESERVED_SLOT(13)

    /// A count of 0 exports everything.
    virtual HRESULT ExportToFile(u32 count, const zcsID* ids, const WCHAR* path) = 0;
    ZCS_RESERVED_SLOT(15)
    ZCS_RESERVED_SLOT(16)
    ZCS_RESERVED_SLOT(17)
    ZCS_RESERVED_SLOT(18)
    ZCS_RESERVED_SLOT(19)
    ZCS_RESERVED_SLOT(20)
    ZCS_RESERVED_SLOT(21)

    /// ZCS_E_OBJECT_NOT_FOUND when there is none.
    virtual HRESULT GetObject(const zcsID* id, IzcsObject** object) = 0;
    ZCS_RESERVED_SLOT(23)
    ZCS_RESERVED_SLOT(24)
    ZCS_RESERVED_SLOT(25)
    ZCS_RESERVED_SLOT(26)
    ZCS_RESERVED_SLOT(27)
    ZCS_RESERVED_SLOT(28)
    ZCS_RESERVED_SLOT(29)
    virtual HRESULT EnumObjectIDs2(IzcsQuery* query, IzcsEnumID** ids) = 0;
};
