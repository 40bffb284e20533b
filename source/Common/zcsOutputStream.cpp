/*
 * Encodes values at the end of one byte buffer, little-endian on every host. Apart from the single
 * type byte, all output comes down to AppendNumbers, and MakeRoom runs before the buffer is
 * touched, so that a meter can stop a write before memory is taken. Strings and arrays put a U32
 * count first. GUIDs and string bodies also pass through AppendOrEmpty, which drops the whole
 * buffer on failure; other writes leave their earlier parts in place.
 */
#include "source/Common/zcsOutputStream.h"

#include "ku/qlb/ByteOrder.h"
#include "source/Common/zcsOutOfMemory.h"

namespace {

constexpr const char* kFile = "source/Common/zcsOutputStream";
constexpr GrowthSite kGuidSite{kFile, 141};
constexpr GrowthSite kStringSite{kFile, 170};

} // namespace

HRESULT CzcsOutputStream::QueryInterface(const GUID& iid, void** out)
{
    if (iid != kIID && iid != IID_IUnknown)
        return E_NOINTERFACE;
    *out = static_cast<IzcsOutputStream*>(this);
    return S_OK;
}

// The buffer grows as it would by itself, once the meter has agreed.
bool CzcsOutputStream::MakeRoom(u32 count)
{
    if (!m_Meter || (!m_Refused && count <= m_Bytes.capacity() - m_Bytes.size()))
        return !m_Refused;
    // Twice the old capacity plus one, or what the write needs if that is more: with capacity 15,
    // 10 bytes used and 8 to come, 31 beats 18. From 0x80000000 on, doubling would overflow u32.
    const u32 doubled = m_Bytes.capacity() < 0x80000000 ? 2 * m_Bytes.capacity() + 1 : m_Bytes.capacity();
    const u32 capacity = std::max(doubled, (ku::qlb::SafeInteger(m_Bytes.size()) + count).get());
    if (!m_Meter->Grow(m_Bytes.capacity(), capacity)) {
        m_Refused = true;
        return false;
    }
    m_Bytes.reserve(capacity);
    return true;
}

template <typename Number>
HRESULT CzcsOutputStream::AppendNumbers(u32 count, const Number* numbers)
{
    // Taken before the append, because a big-endian host rewrites the copied bytes in place from
    // here: element 2 of a u32 array lands at start + 8.
    const u32 start = Size();
    const u32 bytes = (ku::qlb::SafeInteger(count) * sizeof(Number)).get();
    if (!MakeRoom(bytes))
        return ZCS_E_BUSY;
    m_Bytes.append(reinterpret_cast<const u8*>(numbers), bytes);
    if constexpr (std::endian::native != std::endian::little) {
        for (u32 i = 0; i < count; ++i)
            ku::qlb::StoreLittleEndian(numbers[i], &m_Bytes[start + i * sizeof(Number)]);
    }
    return S_OK;
}

template <typename Number>
HRESULT CzcsOutputStream::WriteNumbers(u32 count, const Number* numbers)
{
    ZCS_RETURN_IF_FAILED(WriteU32(count));
    return AppendNumbers(count, numbers);
}

template <typename Append>
HRESULT CzcsOutputStream::AppendOrEmpty(const char* signature, Append append)
{
    // Any failed result empties the buffer, not only exhausted memory, and earlier values are lost
    // along with this one.
    const HRESULT result = CatchOutOfMemory(signature, append);
    if (FAILED(result))
        Clear();
    return result;
}

HRESULT CzcsOutputStream::WriteAttributeType(_zcsAttributeType type)
{
    if (!MakeRoom(1))
        return ZCS_E_BUSY;
    m_Bytes.push_back(static_cast<u8>(type));
    return S_OK;
}

HRESULT CzcsOutputStream::WriteAttributeID(zcsAttributeID attribute)
{
    return WriteU32(attribute);
}

HRESULT CzcsOutputStream::WriteI32(i32 value)
{
    return AppendNumbers(1, &value);
}

HRESULT CzcsOutputStream::WriteU32(u32 value)
{
    return AppendNumbers(1, &value);
}

HRESULT CzcsOutputStream::WriteF64(double value)
{
    return AppendNumbers(1, &value);
}

HRESULT CzcsOutputStream::WriteGuid(GUID value)
{
    return AppendOrEmpty("virtual HRESULT CzcsOutputStream::WriteGuid(GUID)", [&] {
        // Room for all 16 bytes is settled here, which is why the results of the first three parts
        // go unchecked.
        if (!MakeRoom(sizeof value))
            return ZCS_E_BUSY;
        AppendNumbers(1, &value.Data1);
        AppendNumbers(1, &value.Data2);
        AppendNumbers(1, &value.Data3);
        kGuidSite.Pass();
        return AppendNumbers(sizeof value.Data4, value.Data4);
    });
}

HRESULT CzcsOutputStream::WriteString(const WCHAR* text)
{
    const u32 length = ku::qlb::osdep::ViewOf(text).size();
    ZCS_RETURN_IF_FAILED(WriteU32(length));
    return AppendOrEmpty("virtual HRESULT CzcsOutputStream::WriteString(const wchar_t*)", [&] {
        if (length > 1)
            kStringSite.Pass();
        // The count already written is in WCHAR units, not bytes: a length of 3 is followed by 6
        // bytes.
        return AppendNumbers(length, text);
    });
}

HRESULT CzcsOutputStream::WriteBlob(u32 size, const u8* data)
{
    return WriteNumbers(size, data);
}

HRESULT CzcsOutputStream::WriteReference(_zcsReference reference)
{
    // Only the id goes out, 16 bytes; WriteReferenceArray also writes secondID and flag, 36 bytes
    // an element.
    return WriteGuid(reference.id);
}

HRESULT CzcsOutputStream::WriteI32Array(u32 count, const i32* elements)
{
    return WriteNumbers(count, elements);
}

HRESULT CzcsOutputStream::WriteU32Array(u32 count, const u32* elements)
{
    return WriteNumbers(count, elements);
}

HRESULT CzcsOutputStream::WriteF64Array(u32 count, const double* elements)
{
    return WriteNumbers(count, elements);
}

HRESULT CzcsOutputStream::WriteGuidArray(u32 count, const GUID* elements)
{
    ZCS_RETURN_IF_FAILED(WriteU32(count));
    for (const GUID& guid : zcsArray<const GUID>{count, elements})
        ZCS_RETURN_IF_FAILED(WriteGuid(guid));
    return S_OK;
}

HRESULT CzcsOutputStream::WriteStringArray(u32 count, const WCHAR* const* elements)
{
    ZCS_RETURN_IF_FAILED(WriteU32(count));
    // Each element carries its own length, so "a" and "bc" take 4 + (4 + 2) + (4 + 4) = 18 bytes
    // with the count.
    for (u32 i = 0; i < count; ++i)
        ZCS_RETURN_IF_FAILED(WriteString(elements[i]));
    return S_OK;
}

HRESULT CzcsOutputStream::WriteReferenceArray(u32 count, const _zcsReference* elements)
{
    ZCS_RETURN_IF_FAILED(WriteU32(count));
    for (const _zcsReference& reference : zcsArray<const _zcsReference>{count, elements}) {
        ZCS_RETURN_IF_FAILED(WriteGuid(reference.id));
        ZCS_RETURN_IF_FAILED(WriteGuid(reference.secondID));
        ZCS_RETURN_IF_FAILED(WriteI32(reference.flag));
    }
    return S_OK;
}
