#include "platform/store/Object.h"

#include "platform/store/Fault.h"
#include "platform/store/PersistedForm.h"
#include "platform/store/Unknown.h"
#include "source/Common/zcsAlloc.h"

namespace zcsin {

namespace {

AllocPtr<WCHAR> Duplicate(const WCHAR* text)
{
    const std::u16string_view units = ku::qlb::osdep::ViewOf(text);
    AllocPtr<WCHAR> copy = zcsAllocOrThrow<WCHAR>(units.size() + 1);
    std::ranges::copy(units, copy.Get());
    copy[units.size()] = 0;
    return copy;
}

/// How many of `available` elements a caller gets. One that gives no room is told the count alone.
u32 Deliverable(u32 available, u32 capacity, const void* buffer, u32* count)
{
    const u32 delivered = buffer ? std::min(available, capacity) : 0;
    *count = buffer && capacity > 0 ? delivered : available;
    return delivered;
}

/// Hands over what each of the first `count` sources makes; nothing, if one of them throws.
template <typename Source, typename Make, typename Pointer>
void HandOver(const Source* sources, u32 count, Make make, Pointer* buffer)
{
    std::vector<decltype(make(*sources))> owners;
    std::transform(sources, sources + count, std::back_inserter(owners), make);
    std::ranges::transform(owners, buffer, [](auto& owner) { return owner.Detach(); });
}

} // namespace

template <typename Use>
HRESULT Object::Read(zcsAttributeID attribute, _zcsAttributeType type, const void* out, Use use) const
{
    if (!out)
        return E_POINTER;
    if (!m_Entry->objectClass.Has(attribute, type))
        return E_INVALIDARG;
    const Value value = FindValue(*m_Store->Objects().StateOf(*m_Entry), attribute);
    use(value ? *value : _zcsValue{});
    return S_OK;
}

template <typename Element>
HRESULT Object::ReadArray(zcsAttributeID attribute, _zcsAttributeType type, zcsArray<Element> _zcsValue::*member,
                          u32 capacity, Element* buffer, u32* count) const
{
    return Read(attribute, type, count, [&](const _zcsValue& value) {
        const zcsArray<Element>& array = value.*member;
        const u32 delivered = Deliverable(array.size(), capacity, buffer, count);
        if constexpr (std::is_same_v<Element, WCHAR*>)
            HandOver(array.begin(), delivered, Duplicate, buffer);
        else
            std::copy_n(array.begin(), delivered, buffer);
    });
}

/// As live as its object.
class Object::Blob final : public RefCounted<IzcsBlob> {
public:
    Blob(Object* object, zcsAttributeID attribute) : m_Object(object), m_Attribute(attribute) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerUnknown(this, iid, out); }
    HRESULT SetData(u32 size, const u8* data) override { return m_Object->SetBlob(m_Attribute, size, data); }

    HRESULT ReadData(u32 capacity, u8* buffer, u32* size) override
    {
        return m_Object->ReadArray(m_Attribute, zcsBlobType, &_zcsValue::blob, capacity, buffer, size);
    }

private:
    const RefPtr<Object> m_Object;
    const zcsAttributeID m_Attribute;
};

HRESULT Object::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsObject, IzcsFastObject, IzcsPersistStream>(this, iid, out);
}

HRESULT Object::GetID(zcsID* id)
{
    if (!id)
        return E_POINTER;
    *id = m_Entry->id;
    return S_OK;
}

HRESULT Object::GetClass(IzcsObject** classObject)
{
    return m_Store->GetClass(&m_Entry->objectClass.id, classObject);
}

HRESULT Object::GetConfiguration(IzcsConfiguration** configuration)
{
    if (!configuration)
        return E_POINTER;
    *configuration = zcsAddRef(m_Store.Get());
    return S_OK;
}

HRESULT Object::Save(IzcsOutputStream* stream)
{
    if (!stream)
        return E_POINTER;
    return Guarded([&] { return SaveObject(*m_Entry, *m_Store->Objects().StateOf(*m_Entry), stream); });
}

HRESULT Object::GetI32(zcsAttributeID attribute, i32* value)
{
    return Read(attribute, zcsI32Type, value, [&](const _zcsValue& read) { *value = read.i32Value; });
}

HRESULT Object::GetU32(zcsAttributeID attribute, u32* value)
{
    return Read(attribute, zcsU32Type, value, [&](const _zcsValue& read) { *value = read.u32Value; });
}

HRESULT Object::GetF64(zcsAttributeID attribute, double* value)
{
    return Read(attribute, zcsF64Type, value, [&](const _zcsValue& read) { *value = read.f64Value; });
}

HRESULT Object::GetGuid(zcsAttributeID attribute, GUID* value)
{
    return Read(attribute, zcsGuidType, value,
                [&](const _zcsValue& read) { *value = read.guid ? *read.guid : GUID_NULL; });
}

HRESULT Object::GetString(zcsAttributeID attribute, WCHAR** value)
{
    return Read(attribute, zcsStringType, value,
                [&](const _zcsValue& read) { *value = Duplicate(read.string).Detach(); });
}

HRESULT Object::GetBlob(zcsAttributeID attribute, IzcsBlob** blob)
{
    return Read(attribute, zcsBlobType, blob,
                [&](const _zcsValue&) { *blob = MakeRef<Blob>(this, attribute).Detach(); });
}

HRESULT Object::GetReference(zcsAttributeID attribute, IzcsObject** target)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    if (!m_Entry->objectClass.Has(attribute, zcsReferenceType))
        return E_INVALIDARG;

    for (const SharedEntry& entry : m_Store->Objects().Targets(*m_Entry, attribute))
        *target = m_Store->HandleTo(entry).Detach();
    return *target ? S_OK : S_FALSE;
}

HRESULT Object::GetI32Array(zcsAttributeID attribute, u32 capacity, i32* buffer, u32* count)
{
    return ReadArray(attribute, zcsI32ArrayType, &_zcsValue::i32Array, capacity, buffer, count);
}

HRESULT Object::GetU32Array(zcsAttributeID attribute, u32 capacity, u32* buffer, u32* count)
{
    return ReadArray(attribute, zcsU32ArrayType, &_zcsValue::u32Array, capacity, buffer, count);
}

HRESULT Object::GetF64Array(zcsAttributeID attribute, u32 capacity, double* buffer, u32* count)
{
    return ReadArray(attribute, zcsF64ArrayType, &_zcsValue::f64Array, capacity, buffer, count);
}

HRESULT Object::GetGuidArray(zcsAttributeID attribute, u32 capacity, GUID* buffer, u32* count)
{
    return ReadArray(attribute, zcsGuidArrayType, &_zcsValue::guidArray, capacity, buffer, count);
}

HRESULT Object::GetStringArray(zcsAttributeID attribute, u32 capacity, WCHAR** buffer, u32* count)
{
    return ReadArray(attribute, zcsStringArrayType, &_zcsValue::stringArray, capacity, buffer, count);
}

HRESULT Object::GetReferences(zcsAttributeID attribute, u32 capacity, IzcsObject** buffer, u32* count)
{
    return GetReferencesOfClass(attribute, capacity, GUID_NULL, buffer, count);
}

HRESULT Object::GetReferencesOfClass(zcsAttributeID attribute, u32 capacity, zcsID classID, IzcsObject** buffer,
                                     u32* count)
{
    if (!count)
        return E_POINTER;
    if (!m_Entry->objectClass.Has(attribute, zcsReferenceArrayType))
        return E_INVALIDARG;

    std::vector<SharedEntry> targets = m_Store->Objects().Targets(*m_Entry, attribute);
    if (classID != GUID_NULL)
        std::erase_if(targets, [&](const SharedEntry& target) { return !target || target->objectClass.id != classID; });

    const auto handleTo = [&](const SharedEntry& target) { return m_Store->HandleTo(target); };
    HandOver(targets.data(), Deliverable(targets.size(), capacity, buffer, count), handleTo, buffer);
    return S_OK;
}

} // namespace zcsin
