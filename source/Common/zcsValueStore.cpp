/*
 * Moves values between the attributes of an IzcsObject and _zcsValue. VisitType supplies the
 * getter or setter for the type, and the payload's C++ type then selects the overload of
 * Fetcher::Fetch or Storer::Store that calls it. A value names objects by ID while the attribute
 * deals in object pointers, so references are translated both ways, when storing through the
 * object's configuration. Fetched payloads are built inside FillPayload, which frees them when a
 * step fails or throws.
 */
#include "ku/qlb/Noncopyable.h"
#include "source/Common/zcsValue.h"
#include "source/Common/zcsValueTable.h"
#include "source/Common/zcsValueText.h"

#include <vector>

namespace {

// Reference arrays have two entries, and PayloadAllocator::Check goes through both before the one
// allocation.
constexpr TypeSite kGetSites[] = {
    {zcsGuidType, {kValueFile, 908}},
    {zcsBlobType, {kValueFile, 921}},
    {zcsReferenceType, {kValueFile, 930}},
    {zcsI32ArrayType, {kValueFile, 946}},
    {zcsU32ArrayType, {kValueFile, 960}},
    {zcsF64ArrayType, {kValueFile, 974}},
    {zcsGuidArrayType, {kValueFile, 988}},
    {zcsStringArrayType, {kValueFile, 1002}},
    {zcsReferenceArrayType, {kValueFile, 1016}},
    {zcsReferenceArrayType, {kValueFile, 1018}},
};
constexpr AllocationSite kTargetsSite{kValueFile, 1125};

/// Owns a reference to each object of an array, in which entries may be null.
class Targets : ku::qlb::Noncopyable {
public:
    explicit Targets(u32 count) : m_Objects(count) {}

    // Runs on every way out, so a loop that stops at a failure still gives back the objects it has
    // collected.
    ~Targets()
    {
        for (IzcsObject* object : m_Objects) {
            if (object)
                object->Release();
        }
    }

    IzcsObject** Data() { return m_Objects.data(); }
    IzcsObject*& operator[](u32 index) { return m_Objects[index]; }

private:
    std::vector<IzcsObject*> m_Objects;
};

/// Reads one attribute into an empty payload.
struct Fetcher {
    IzcsObject* object;
    zcsAttributeID attribute;
    PayloadAllocator allocator;

    template <typename Get, typename T>
    HRESULT Fetch(Get get, T& payload) const
    {
        return (object->*get)(attribute, &payload);
    }

    template <typename Get>
    HRESULT Fetch(Get get, GUID*& guid) const
    {
        // The block belongs to the payload before the getter runs, so a failure cannot leak it.
        guid = allocator.Alloc<GUID>();
        return (object->*get)(attribute, guid);
    }

    template <typename Get>
    HRESULT Fetch(Get get, _zcsReference*& reference) const
    {
        reference = allocator.Alloc<_zcsReference>();
        RefPtr<IzcsObject> target;
        // Any code but S_OK ends here, success codes included, and the zeroed block then keeps
        // GUID_NULL as its ID.
        if (const HRESULT result = (object->*get)(attribute, target.Out()); result != S_OK)
            return result;
        return target ? target->GetID(&reference->id) : E_UNEXPECTED;
    }

    template <typename Get>
    HRESULT Fetch(Get get, zcsArray<u8>& bytes) const
    {
        RefPtr<IzcsBlob> blob;
        ZCS_RETURN_IF_FAILED(Obtained((object->*get)(attribute, blob.Out()), blob));
        return FetchElements(bytes,
                             [&](u32 room, u8* buffer, u32* size) { return blob->ReadData(room, buffer, size); });
    }

    template <typename Get, typename T>
    HRESULT Fetch(Get get, zcsArray<T>& array) const
    {
        return FetchElements(array, [&](u32 room, T* buffer, u32* count) {
            if constexpr (std::is_same_v<T, _zcsReference>)
                return ReadReferences(room, buffer, count);
            else
                return (object->*get)(attribute, room, buffer, count);
        });
    }

    HRESULT ReadReferences(u32 room, _zcsReference* references, u32* count) const
    {
        Targets targets(room);
        const HRESULT result = object->GetReferences(attribute, room, room ? targets.Data() : nullptr, count);
        // Null entries are skipped and keep the GUID_NULL of the zeroed buffer. The size query has
        // room 0 and does not enter the loop.
        for (u32 i = 0; SUCCEEDED(result) && i < room; ++i) {
            if (targets[i])
                ZCS_RETURN_IF_FAILED(targets[i]->GetID(&references[i].id));
        }
        return result;
    }

    // Calls read twice: without a buffer for the count, then with a block of that size. If the
    // first call reports 5 elements and the second 3, the array ends with 3; if the second reports
    // 8, it keeps the 5 there was room for.
    template <typename T, typename Read>
    HRESULT FetchElements(zcsArray<T>& array, Read read) const
    {
        u32 count = 0;
        HRESULT result = read(0, nullptr, &count);
        if (FAILED(result) || count == 0 || count == kNullArrayCount) {
            array = ArrayWithoutElements<T>(count);
            return result;
        }

        array = {count, allocator.Alloc<T>(count)};
        result = read(array.count, array.elements, &count);
        ZCS_RETURN_IF_FAILED(result);

        // The attribute may have changed between the two calls.
        array.count = std::min(array.count, count);
        // Keeps the rule that an array without elements has a null pointer.
        if (array.count == 0)
            zcsFree(std::exchange(array.elements, nullptr));
        return result;
    }
};

/// Writes a payload into one attribute.
struct Storer {
    IzcsObject* object;
    zcsAttributeID attribute;

    template <typename Set>
    HRESULT Store(Set set, NumberPayload auto number) const
    {
        return (object->*set)(attribute, number);
    }

    template <typename Set>
    HRESULT Store(Set set, const WCHAR* text) const
    {
        return (object->*set)(attribute, text ? text : u"");
    }

    template <typename Set>
    HRESULT Store(Set set, const GUID* guid) const
    {
        return (object->*set)(attribute, &IdOf(guid));
    }

    template <typename Set>
    HRESULT Store(Set set, const _zcsReference* reference) const
    {
        RefPtr<IzcsConfiguration> configuration;
        RefPtr<IzcsObject> target;
        // Without an ID the setter gets a null object, which needs no configuration. An ID that
        // cannot be resolved returns before the attribute is touched.
        if (IdOf(reference) != GUID_NULL) {
            ZCS_RETURN_IF_FAILED(Obtained(object->GetConfiguration(configuration.Out()), configuration));
            ZCS_RETURN_IF_FAILED(Obtained(configuration->GetObject(&IdOf(reference), target.Out()), target));
        }
        return (object->*set)(attribute, target.Get());
    }

    // The setter slot of the blob row holds GetBlob too, so this asks for the blob object and
    // writes into it. A blob that also offers IzcsClientBlob is written through that interface.
    template <typename Get>
    HRESULT Store(Get get, const zcsArray<u8>& bytes) const
    {
        RefPtr<IzcsBlob> blob;
        ZCS_RETURN_IF_FAILED(Obtained((object->*get)(attribute, blob.Out()), blob));

        RefPtr<IzcsClientBlob> clientBlob;
        if (FAILED(blob->QueryInterface(CLSID_zcsClientBlob, reinterpret_cast<void**>(clientBlob.Out()))))
            return blob->SetData(bytes.size(), bytes.elements);
        return clientBlob ? clientBlob->SetData(bytes.size(), bytes.elements) : E_UNEXPECTED;
    }

    template <typename Set, typename T>
    HRESULT Store(Set set, const zcsArray<T>& array) const
    {
        // Passes size() and not count, which may be kNullArrayCount.
        return (object->*set)(attribute, array.size(), array.elements);
    }

    template <typename Set>
    HRESULT Store(Set set, const zcsArray<_zcsReference>& references) const
    {
        if (references.size() == 0)
            return (object->*set)(attribute, 0, nullptr);

        RefPtr<IzcsConfiguration> configuration;
        ZCS_RETURN_IF_FAILED(Obtained(object->GetConfiguration(configuration.Out()), configuration));

        kTargetsSite.Check();
        Targets targets(references.count);
        for (u32 i = 0; i < references.count; ++i) {
            const zcsID& id = references.elements[i].id;
            RefPtr<IzcsObject> target;
            const HRESULT result = Obtained(configuration->GetObject(&id, target.Out()), target);
            // A missing object is accepted only for GUID_NULL and leaves a null entry, so the IDs
            // {A, GUID_NULL} become {object A, null}. Another ID that is not found fails the whole
            // call before the setter runs.
            if (FAILED(result) && (result != ZCS_E_OBJECT_NOT_FOUND || id != GUID_NULL))
                return result;
            // Hands the reference over to Targets; otherwise target would release the object at
            // the end of this pass.
            targets[i] = target.Detach();
        }
        return (object->*set)(attribute, references.count, targets.Data());
    }
};

} // namespace

HRESULT FetchPayload(IzcsObject* object, zcsAttributeID attribute, std::span<const TypeSite> sites, _zcsValue* value)
{
    const Fetcher fetcher{object, attribute, {sites, value->type}};
    HRESULT result = S_OK;
    // FillPayload sees S_OK for references so that it keeps the block, yet the caller gets the
    // getter's result. A value whose reference could not be fetched therefore still needs
    // clearing.
    FillPayload(value, [&](const auto& row, auto& payload) {
        result = fetcher.Fetch(row.get, payload);
        // A store may call a reference that is not set a failure. The value holds GUID_NULL all the same.
        return value->type == zcsReferenceType ? S_OK : result;
    });
    return result;
}

HRESULT zcsGetAttributeType(IzcsObject* object, zcsAttributeID attribute, u32* type)
{
    RefPtr<IzcsObject> classObject;
    ZCS_RETURN_IF_FAILED(Obtained(object->GetClass(classObject.Out()), classObject));

    RefPtr<IzcsAttributeDefinition> definition;
    ZCS_RETURN_IF_FAILED(Obtained(classObject->GetAttributeDefinition(attribute, definition.Out()), definition));
    return definition->GetType(type);
}

HRESULT zcsGetValue(IzcsObject* object, zcsAttributeID attribute, _zcsValue* value)
{
    // The type found here stays in the value even if the fetch then fails.
    if (value->type == zcsUnspecifiedType) {
        u32 type = zcsUnspecifiedType;
        ZCS_RETURN_IF_FAILED(zcsGetAttributeType(object, attribute, &type));
        value->type = static_cast<_zcsAttributeType>(type);
    }
    return CatchOutOfMemory("HRESULT zcsGetValue(IzcsObject*, zcsAttributeID, zcsValue*)",
                            [&] { return FetchPayload(object, attribute, kGetSites, value); });
}

HRESULT zcsSetValue(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* value)
{
    const Storer storer{object, attribute};
    return CatchOutOfMemory("HRESULT zcsSetValue(IzcsObject*, zcsAttributeID, const zcsValue*)", [&] {
        // A type without a payload fails, for there is nothing to store; FetchPayload answers S_OK
        // to it.
        return VisitType(value->type, E_FAIL,
                         [&](const auto& row) { return storer.Store(row.set, value->*row.payload); });
    });
}
