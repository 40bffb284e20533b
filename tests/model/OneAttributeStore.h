/*
 * Keeps the elements of one attribute in a vector of std::any, so that a single Put and a single
 * Fill serve setters and getters of every type. Setters end in Put, which replaces the elements;
 * value getters end in Fill, which copies them out as things the caller owns. Getters of
 * interfaces go through HandOver and count into the one reference count that all the bases share.
 * The public fields steer the answers and can be changed between calls.
 */
#pragma once

#include "source/Common/zcsStrings.h"
#include "tests/model/ValueSamples.h"

#include <any>
#include <vector>

/// An object with one attribute. It is also its own class, blob and configuration, in which it is the only object and
/// has the ID kGuid. Every reference to it must have been released when it goes.
class OneAttributeStore : public IzcsObject, IzcsAttributeDefinition, IzcsConfiguration, IzcsBlob {
public:
    static constexpr zcsAttributeID kAttribute = 7;

    explicit OneAttributeStore(_zcsAttributeType type) : m_Type(type) {}
    ~OneAttributeStore() { EXPECT_EQ(m_References, 0u); }

    bool IsSet() const { return m_IsSet; }

    HRESULT fillResult = S_OK; ///< of a getter that is given a buffer
    u32 deliveryLimit = 100;   ///< of a getter that is given a buffer
    bool handsOver = true;     ///< false answers S_OK without the object that was asked for
    // Borrowed: whoever sets it keeps it alive. While it is null, QueryInterface refuses the
    // client blob as well.
    IzcsClientBlob* clientBlob = nullptr;

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        *out = iid == CLSID_zcsClientBlob ? clientBlob : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    u32 AddRef() override { return ++m_References; }
    // Nothing is deleted at zero, so the store can be a local variable; the count serves the
    // destructor's check.
    u32 Release() override { return --m_References; }

private:
    using A = zcsAttributeID;

    template <typename I>
    HRESULT HandOver(I** out)
    {
        *out = handsOver ? zcsAddRef<I>(this) : nullptr;
        return S_OK;
    }

    // Text is copied, because the caller's characters may be gone once the setter has returned,
    // and so it must not be null. Objects are kept as bare pointers without a reference.
    template <typename T>
    static auto Kept(T element)
    {
        if constexpr (std::is_convertible_v<T, const WCHAR*>)
            return std::u16string(element);
        else
            return element;
    }

    // What a getter writes belongs to its caller: text is a fresh copy and an object carries a new
    // reference. For these two types the plain overloads win over the generic one below.
    static WCHAR* Given(const std::u16string& text) { return zcsDuplicateString(text.c_str()); }
    static IzcsObject* Given(IzcsObject* object) { return zcsAddRef(object); }
    static auto Given(const auto& element) { return element; }

    // T is not compared with m_Type, so a value of another type is kept as it comes. With a count
    // of 0, elements is not read and may be null.
    template <typename T>
    HRESULT Put(A attribute, u32 count, const T* elements)
    {
        EXPECT_EQ(attribute, kAttribute);
        m_Elements.clear();
        for (u32 i = 0; i < count; ++i)
            m_Elements.emplace_back(Kept(elements[i]));
        m_IsSet = true;
        return S_OK;
    }

    // Arrays take two calls: without a buffer the full size is reported, whatever fillResult and
    // deliveryLimit say, and with one at most capacity elements are delivered. With 2 elements,
    // room for 2 and a limit of 1, the calls report 2 and then 1. A failing fillResult returns
    // before count is written.
    template <typename T>
    HRESULT Fill(A attribute, u32 capacity, T* buffer, u32* count = nullptr)
    {
        EXPECT_EQ(attribute, kAttribute);
        u32 size = m_Elements.size();
        if (buffer) {
            ZCS_RETURN_IF_FAILED(fillResult);
            size = std::min({size, capacity, deliveryLimit});
            // The cast must name the type that Put stored, so Kept is applied to the buffer's
            // element type as well: a WCHAR* buffer asks for std::u16string. A mismatch throws
            // std::bad_any_cast.
            for (u32 i = 0; i < size; ++i)
                buffer[i] = Given(std::any_cast<decltype(Kept(buffer[i]))>(m_Elements[i]));
        }
        if (count)
            *count = size;
        return S_OK;
    }

    // The address of the parameter makes the single value an array of one.
    HRESULT SetI32(A a, i32 value) override { return Put(a, 1, &value); }
    HRESULT SetU32(A a, u32 value) override { return Put(a, 1, &value); }
    HRESULT SetF64(A a, double value) override { return Put(a, 1, &value); }
    HRESULT SetGuid(A a, const GUID* value) override { return Put(a, 1, value); }
    HRESULT SetString(A a, const WCHAR* value) override { return Put(a, 1, &value); }
    HRESULT SetReference(A a, IzcsObject* target) override { return Put(a, 1, &target); }
    HRESULT SetData(u32 n, const u8* in) override { return Put(kAttribute, n, in); }
    HRESULT SetI32Array(A a, u32 n, const i32* in) override { return Put(a, n, in); }
    HRESULT SetU32Array(A a, u32 n, const u32* in) override { return Put(a, n, in); }
    HRESULT SetF64Array(A a, u32 n, const double* in) override { return Put(a, n, in); }
    HRESULT SetGuidArray(A a, u32 n, const GUID* in) override { return Put(a, n, in); }
    HRESULT SetStringArray(A a, u32 n, const WCHAR* const* in) override { return Put(a, n, in); }
    HRESULT SetReferenceArray(A a, u32 n, IzcsObject** in) override { return Put(a, n, in); }

    HRESULT GetI32(A a, i32* out) override { return Fill(a, 1, out); }
    HRESULT GetU32(A a, u32* out) override { return Fill(a, 1, out); }
    HRESULT GetF64(A a, double* out) override { return Fill(a, 1, out); }
    HRESULT GetGuid(A a, GUID* out) override { return Fill(a, 1, out); }
    HRESULT GetString(A a, WCHAR** out) override { return Fill(a, 1, out); }
    HRESULT GetReference(A a, IzcsObject** out) override
    {
        ZCS_RETURN_IF_FAILED(Fill(a, 1, out));
        // A null reference is a success of its own, S_FALSE. With handsOver false it becomes S_OK,
        // which claims an object that is not there.
        return *out || !handsOver ? S_OK : S_FALSE;
    }
    HRESULT ReadData(u32 room, u8* out, u32* n) override { return Fill(kAttribute, room, out, n); }
    HRESULT GetI32Array(A a, u32 room, i32* out, u32* n) override { return Fill(a, room, out, n); }
    HRESULT GetU32Array(A a, u32 room, u32* out, u32* n) override { return Fill(a, room, out, n); }
    HRESULT GetF64Array(A a, u32 room, double* out, u32* n) override { return Fill(a, room, out, n); }
    HRESULT GetGuidArray(A a, u32 room, GUID* out, u32* n) override { return Fill(a, room, out, n); }
    HRESULT GetStringArray(A a, u32 room, WCHAR** out, u32* n) override { return Fill(a, room, out, n); }
    HRESULT GetReferences(A a, u32 room, IzcsObject** out, u32* n) override { return Fill(a, room, out, n); }

    HRESULT GetID(zcsID* id) override
    {
        *id = kGuid;
        return S_OK;
    }
    HRESULT GetType(u32* type) override
    {
        *type = m_Type;
        return S_OK;
    }
    HRESULT GetClass(IzcsObject** out) override { return HandOver(out); }
    HRESULT GetBlob(A, IzcsBlob** out) override { return HandOver(out); }
    HRESULT GetConfiguration(IzcsConfiguration** out) override { return HandOver(out); }
    HRESULT GetAttributeDefinition(A a, IzcsAttributeDefinition** out) override
    {
        return a == kAttribute ? HandOver(out) : E_INVALIDARG;
    }
    HRESULT GetObject(const zcsID* id, IzcsObject** out) override
    {
        return *id == kGuid ? HandOver(out) : ZCS_E_OBJECT_NOT_FOUND;
    }

    HRESULT CreateQuery(zcsID, i32, i32, IzcsQuery**) override { return E_NOTIMPL; }
    HRESULT CreateQuery2(zcsID, i32, i32, IzcsQuery**) override { return E_NOTIMPL; }
    HRESULT GetClass(const zcsID*, IzcsObject**) override { return E_NOTIMPL; }
    HRESULT EnumObjectIDs(IzcsQuery*, IzcsEnumID**) override { return E_NOTIMPL; }
    HRESULT EnumObjectIDs2(IzcsQuery*, IzcsEnumID**) override { return E_NOTIMPL; }
    HRESULT ExportToFile(u32, const zcsID*, const WCHAR*) override { return E_NOTIMPL; }

    const _zcsAttributeType m_Type;
    std::vector<std::any> m_Elements;
    bool m_IsSet = false;
    u32 m_References = 0;
};
