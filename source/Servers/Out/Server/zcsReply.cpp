#include "source/Servers/Out/Server/zcsReply.h"

#include "ku/qlb/ByteOrder.h"

namespace {

constexpr u32 kGuidOnly = 0x80000000;

} // namespace

void* MIDL_user_allocate(std::size_t size)
{
    // An empty array is still an array, so its block must not be null.
    return std::malloc(std::max<std::size_t>(size, 1));
}

void MIDL_user_free(void* block)
{
    std::free(block);
}

HRESULT CopyToReply(const u8* data, u32 length, const AllocationSite& site, u8** buffer, u32* size)
{
    ReplyPtr<u8> reply = AllocateReply<u8>(site, length);
    std::copy_n(data, length, reply.Get());
    *buffer = reply.Detach();
    *size = length;
    return S_OK;
}

void CzcsObjectTable::EndEntry(bool guidOnly)
{
    m_Entries.push_back(m_EntryStart | (guidOnly ? kGuidOnly : 0));
    m_EntryStart = m_Objects.Size();
}

void CzcsObjectTable::CopyToReply(const AllocationSite& site, u8** buffer, u32* size) const
{
    const u32 length = (ku::qlb::SafeInteger(Count()) * sizeof(u32) + m_Objects.Size()).get();
    ReplyPtr<u8> reply = AllocateReply<u8>(site, length);

    u8* out = reply.Get();
    for (const u32 entry : m_Entries) {
        ku::qlb::StoreLittleEndian(entry, out);
        out += sizeof entry;
    }
    std::copy_n(m_Objects.Data(), m_Objects.Size(), out);
    *buffer = reply.Detach();
    *size = length;
}
