/*
 * Reads little-endian numbers, GUIDs, strings and arrays from the block given to SetBuffer. The
 * readers share one position: each compares what it needs with Remaining before Take hands out the
 * bytes and moves on. Arrays go through ReadArray, which reads the count, bounds it and allocates,
 * while ReadNumbers or OneByOne fills the block. Strings and arrays are handed to the caller only
 * once they are complete.
 */
#include "source/Common/zcsInputStream.h"

#include "ku/qlb/ByteOrder.h"
#include "source/Common/zcsOutOfMemory.h"

using ku::qlb::LoadLittleEndian;

namespace {

constexpr const char* kFile = "source/Common/zcsInputStream";
constexpr AllocationSite kStringSite{kFile, 176};
constexpr AllocationSite kGuidArraySite{kFile, 274};
constexpr AllocationSite kStringArraySite{kFile, 294};
constexpr AllocationSite kReferenceArraySite{kFile, 312};

template <typename Element>
constexpr bool kIsString = std::is_same_v<Element, WCHAR*>;

// The fewest bytes an element can take in the stream. A string takes at least its length field,
// whatever the size of a pointer in memory.
template <typename Element>
constexpr u32 kLeastEncodedSize = kIsString<Element> ? sizeof(u32) : sizeof(Element);

template <typename Element>
constexpr bool kHasNullArray = std::is_same_v<Element, GUID> || std::is_same_v<Element, _zcsReference>;

/// Makes a reader of a whole block from a reader of one element. After a failure the elements own nothing.
template <typename ReadElement>
auto OneByOne(ReadElement readElement)
{
    return [readElement]<typename Element>(Element* block, u32 count) {
        for (u32 i = 0; i < count; ++i) {
            if (const HRESULT result = readElement(&block[i]); FAILED(result)) {
                // Strings 0 to i - 1 are already allocated and would leak with the block. The one
                // that failed owns nothing, as ReadString sets its result only on success.
                if constexpr (kIsString<Element>)
                    std::for_each_n(block, i, zcsFree);
                return result;
            }
        }
        return S_OK;
    };
}

} // namespace

void CzcsInputStream::SetBuffer(u32 size, const u8* data)
{
    m_Size = size;
    m_Data = data;
}

HRESULT CzcsInputStream::QueryInterface(const GUID& iid, void** out)
{
    if (iid != kIID && iid != IID_IUnknown)
        return E_NOINTERFACE;
    *out = static_cast<IzcsInputStream*>(this);
    return S_OK;
}

const u8* CzcsInputStream::Take(u32 size)
{
    // Answers with the old position and stores the new one. Nothing is checked here, so the caller
    // must have compared the size with Remaining.
    return m_Data + std::exchange(m_Position, m_Position + size);
}

template <typename Number>
HRESULT CzcsInputStream::ReadNumber(Number* value)
{
    if (Remaining() < sizeof(Number))
        return E_FAIL;
    *value = LoadLittleEndian<Number>(Take(sizeof(Number)));
    return S_OK;
}

template <typename Element, typename ReadElements>
HRESULT CzcsInputStream::ReadArray(const char* signature, const AllocationSite* site, u32* count, Element** elements,
                                   ReadElements readElements)
{
    *elements = nullptr;
    ZCS_RETURN_IF_FAILED(ReadU32(count));
    // For GUIDs and references the count kNullArrayCount stands for a null array, and the caller
    // still finds it in *count. For other elements that number is a count like any other and must
    // pass the test below.
    if (*count == 0 || (kHasNullArray<Element> && *count == kNullArrayCount))
        return S_OK;
    // Dividing avoids a product that could wrap. With 10 bytes left and 4-byte elements, 10 / 4 =
    // 2, so a count of 3 is refused before anything is allocated.
    if (*count > Remaining() / kLeastEncodedSize<Element>)
        return E_FAIL;

    return CatchOutOfMemory(signature, [&] {
        if (site)
            site->Check();
        AllocPtr<Element> block = zcsAllocOrThrow<Element>(*count);
        // On failure the block is freed and *elements stays null, though *count keeps the number
        // that was read.
        ZCS_RETURN_IF_FAILED(readElements(block.Get(), *count));
        *elements = block.Detach();
        return S_OK;
    });
}

template <typename Number>
HRESULT CzcsInputStream::ReadNumbers(const char* signature, u32* count, Number** elements)
{
    return ReadArray(signature, nullptr, count, elements, [&](Number* block, u32 size) {
        // Cannot wrap or pass the end, because ReadArray has already bounded the count by the
        // bytes that remain.
        const u8* bytes = Take(size * sizeof(Number));
        for (u32 i = 0; i < size; ++i)
            block[i] = LoadLittleEndian<Number>(bytes + i * sizeof(Number));
        return S_OK;
    });
}

HRESULT CzcsInputStream::ReadAttributeType(_zcsAttributeType* type)
{
    u8 byte;
    ZCS_RETURN_IF_FAILED(ReadNumber(&byte));
    *type = static_cast<_zcsAttributeType>(byte);
    return S_OK;
}

HRESULT CzcsInputStream::ReadAttributeID(zcsAttributeID* attribute)
{
    return ReadU32(attribute);
}

HRESULT CzcsInputStream::ReadI32(i32* value)
{
    return ReadNumber(value);
}

HRESULT CzcsInputStream::ReadU32(u32* value)
{
    return ReadNumber(value);
}

HRESULT CzcsInputStream::ReadF64(double* value)
{
    return ReadNumber(value);
}

HRESULT CzcsInputStream::ReadGuid(GUID* value)
{
    // Tests for all 4 + 2 + 2 + 8 = 16 bytes at once, so the results of the reads below need no
    // check and a short stream leaves the value untouched.
    if (Remaining() < sizeof(GUID))
        return E_FAIL;
    ReadNumber(&value->Data1);
    ReadNumber(&value->Data2);
    ReadNumber(&value->Data3);
    std::copy_n(Take(sizeof value->Data4), sizeof value->Data4, value->Data4);
    return S_OK;
}

HRESULT CzcsInputStream::ReadString(WCHAR** text)
{
    u32 length;
    ZCS_RETURN_IF_FAILED(ReadU32(&length));
    if (length > Remaining() / sizeof(WCHAR))
        return E_FAIL;

    return CatchOutOfMemory("virtual HRESULT CzcsInputStream::ReadString(wchar_t**)", [&] {
        // The length is at most half the bytes that remain, so adding 1 cannot wrap. The stream
        // holds no terminator; an empty string still gets a block with just that.
        AllocPtr<WCHAR> units = kStringSite.Alloc<WCHAR>(length + 1);
        std::generate_n(units.Get(), length, [&] { return LoadLittleEndian<WCHAR>(Take(sizeof(WCHAR))); });
        units[length] = 0;
        *text = units.Detach();
        return S_OK;
    });
}

HRESULT CzcsInputStream::ReadBlob(u32* size, u8** data)
{
    return ReadNumbers("virtual HRESULT CzcsInputStream::ReadBlob(u32*, unsigned char**)", size, data);
}

HRESULT CzcsInputStream::ReadReference(_zcsReference* reference)
{
    // Only the ID is read here; secondID and flag keep what the caller had in them, whereas
    // ReadReferenceArray reads all three.
    return ReadGuid(&reference->id);
}

HRESULT CzcsInputStream::ReadI32Array(u32* count, i32** elements)
{
    return ReadNumbers("virtual HRESULT CzcsInputStream::ReadI32Array(u32*, i32**)", count, elements);
}

HRESULT CzcsInputStream::ReadU32Array(u32* count, u32** elements)
{
    return ReadNumbers("virtual HRESULT CzcsInputStream::ReadU32Array(u32*, u32**)", count, elements);
}

HRESULT CzcsInputStream::ReadF64Array(u32* count, double** elements)
{
    return ReadNumbers("virtual HRESULT CzcsInputStream::ReadF64Array(u32*, f64**)", count, elements);
}

HRESULT CzcsInputStream::ReadGuidArray(u32* count, GUID** elements)
{
    return ReadArray("virtual HRESULT CzcsInputStream::ReadGuidArray(u32*, GUID**)", &kGuidArraySite, count, elements,
                     OneByOne([&](GUID* guid) { return ReadGuid(guid); }));
}

HRESULT CzcsInputStream::ReadStringArray(u32* count, WCHAR*** elements)
{
    return ReadArray("virtual HRESULT CzcsInputStream::ReadStringArray(u32*, wchar_t***)", &kStringArraySite, count,
                     elements, OneByOne([&](WCHAR** text) { return ReadString(text); }));
}

HRESULT CzcsInputStream::ReadReferenceArray(u32* count, _zcsReference** elements)
{
    return ReadArray("virtual HRESULT CzcsInputStream::ReadReferenceArray(u32*, zcsReference**)", &kReferenceArraySite,
                     count, elements, OneByOne([&](_zcsReference* reference) {
                         ZCS_RETURN_IF_FAILED(ReadGuid(&reference->id));
                         ZCS_RETURN_IF_FAILED(ReadGuid(&reference->secondID));
                         ZCS_RETURN_IF_FAILED(ReadI32(&reference->flag));
                         // Any flag other than 0 becomes -1, so a stored 1 or 7 reads as -1.
                         reference->flag = reference->flag ? -1 : 0;
                         return S_OK;
                     }));
}
