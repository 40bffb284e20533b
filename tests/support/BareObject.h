/*
 * A minimal object for tests that need an identity, a class and a reference count but no
 * attributes. The count only records AddRef and Release calls and never deletes anything, so the
 * test owns the object and must keep it alive while others hold it. The destructor turns any
 * imbalance in the count into a test failure.
 */
#pragma once

#include "source/Common/zcsStoreInterfaces.h"

#include <gtest/gtest.h>

#include <atomic>

/// Knows its ID and its class, and counts the references on it.
class BareObject : public IzcsObject {
public:
    // Stores the class pointer without taking a reference, so the class must outlive the calls to
    // GetClass.
    BareObject(zcsID objectID, IzcsObject* itsClass) : id(objectID), classObject(itsClass) {}
    // Both a leaked reference and a surplus Release leave the count different from 0, and the
    // message gives the object's number.
    virtual ~BareObject() { EXPECT_EQ(references, 0) << "on object " << id.Data1; }

    zcsID id;
    IzcsObject* classObject;
    // Set this to a failure code to make GetClass fail with it.
    HRESULT classResult = S_OK;
    // Starts at 0, not 1, since the owner's hold is not counted. Atomic, so that several threads
    // may take and drop references.
    std::atomic<i32> references = 0;

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerQuery<IzcsObject>(this, iid, out); }
    u32 AddRef() override { return ++references; }
    u32 Release() override { return --references; }

    HRESULT GetID(zcsID* out) override
    {
        *out = id;
        return S_OK;
    }

    // On success the caller receives a reference of its own and must release it, or a BareObject
    // used as the class reports the leak. On failure the output is null.
    HRESULT GetClass(IzcsObject** out) override
    {
        *out = SUCCEEDED(classResult) ? zcsAddRef(classObject) : nullptr;
        return classResult;
    }

    // From here on every call is refused and leaves its output parameters untouched.
    HRESULT SetI32(zcsAttributeID, i32) override { return E_NOTIMPL; }
    HRESULT SetU32(zcsAttributeID, u32) override { return E_NOTIMPL; }
    HRESULT SetF64(zcsAttributeID, double) override { return E_NOTIMPL; }
    HRESULT SetGuid(zcsAttributeID, const GUID*) override { return E_NOTIMPL; }
    HRESULT SetString(zcsAttributeID, const WCHAR*) override { return E_NOTIMPL; }
    HRESULT SetReference(zcsAttributeID, IzcsObject*) override { return E_NOTIMPL; }
    HRESULT SetI32Array(zcsAttributeID, u32, const i32*) override { return E_NOTIMPL; }
    HRESULT SetU32Array(zcsAttributeID, u32, const u32*) override { return E_NOTIMPL; }
    HRESULT SetF64Array(zcsAttributeID, u32, const double*) override { return E_NOTIMPL; }
    HRESULT SetGuidArray(zcsAttributeID, u32, const GUID*) override { return E_NOTIMPL; }
    HRESULT SetStringArray(zcsAttributeID, u32, const WCHAR* const*) override { return E_NOTIMPL; }
    HRESULT SetReferenceArray(zcsAttributeID, u32, IzcsObject**) override { return E_NOTIMPL; }
    HRESULT GetI32(zcsAttributeID, i32*) override { return E_NOTIMPL; }
    HRESULT GetU32(zcsAttributeID, u32*) override { return E_NOTIMPL; }
    HRESULT GetF64(zcsAttributeID, double*) override { return E_NOTIMPL; }
    HRESULT GetGuid(zcsAttributeID, GUID*) override { return E_NOTIMPL; }
    HRESULT GetString(zcsAttributeID, WCHAR**) override { return E_NOTIMPL; }
    HRESULT GetBlob(zcsAttributeID, IzcsBlob**) override { return E_NOTIMPL; }
    HRESULT GetReference(zcsAttributeID, IzcsObject**) override { return E_NOTIMPL; }
    HRESULT GetI32Array(zcsAttributeID, u32, i32*, u32*) override { return E_NOTIMPL; }
    HRESULT GetU32Array(zcsAttributeID, u32, u32*, u32*) override { return E_NOTIMPL; }
    HRESULT GetF64Array(zcsAttributeID, u32, double*, u32*) override { return E_NOTIMPL; }
    HRESULT GetGuidArray(zcsAttributeID, u32, GUID*, u32*) override { return E_NOTIMPL; }
    HRESULT GetStringArray(zcsAttributeID, u32, WCHAR**, u32*) override { return E_NOTIMPL; }
    HRESULT GetReferences(zcsAttributeID, u32, IzcsObject**, u32*) override { return E_NOTIMPL; }
    HRESULT GetConfiguration(IzcsConfiguration**) override { return E_NOTIMPL; }
    HRESULT GetAttributeDefinition(zcsAttributeID, IzcsAttributeDefinition**) override { return E_NOTIMPL; }
};
