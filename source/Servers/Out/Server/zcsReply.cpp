#include "source/Servers/Out/Server/zcsReply.h"

#include "ku/qlb/ByteOrder.h"

#include <rpcHost.h>

#include <cstddef>
#include <optional>

namespace {

constexpr u32 kGuidOnly = 0x80000000;

/// Lies before each [out] buffer, and keeps it aligned for any element.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t charged;
};

thread_local bool t_KeptWrite = false;

std::size_t Charged(std::size_t size)
{
    return size > kUnchargedReply ? size - kUnchargedReply : 0;
}

/// What was taken of `bytes`; none if the budget refused the bytes of a kept write.
std::optional<std::size_t> Take(std::size_t bytes)
{
    if (bytes == 0 || RpcHostTakeBudget(bytes))
        return bytes;
    return t_KeptWrite ? std::optional<std::size_t>(0) : std::nullopt;
}

void* AllocateBlock(std::size_t size, std::size_t charged)
{
    // An empty array is still an array, so its block must not be null.
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + std::max<std::size_t>(size, 1)));
    if (!header)
        return nullptr;
    header->charged = charged;
    return header + 1;
}

} // namespace

void* MIDL_user_allocate(std::size_t size)
{
    return AllocateBlock(size, 0);
}

void MIDL_user_free(void* block)
{
    if (!block)
        return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    RpcHostGiveBackBudget(header->charged);
    std::free(header);
}

void* AllocateChargedReply(std::size_t size)
{
    const std::optional<std::size_t> charged = Take(Charged(size));
    if (!charged)
        throw ReplyRefused();
    void* const block = AllocateBlock(size, *charged);
    if (!block) {
        RpcHostGiveBackBudget(*charged);
        throw std::bad_alloc();
    }
    return block;
}

XKeptWriteReplies::XKeptWriteReplies() : m_Outer(!std::exchange(t_KeptWrite, true)) {}

XKeptWriteReplies::~XKeptWriteReplies()
{
    if (m_Outer)
        t_KeptWrite = false;
}

CzcsReplyMeter::~CzcsReplyMeter()
{
    RpcHostGiveBackBudget(m_Taken);
}

bool CzcsReplyMeter::Grow(u32 capacity, u32 newCapacity)
{
    const std::optional<std::size_t> more = Take(Charged(newCapacity) - Charged(capacity));
    if (!more)
        return false;
    m_Taken += *more;
    return true;
}

HRESULT CopyToReply(const CzcsOutputStream& stream, const AllocationSite& site, u8** buffer, u32* size)
{
    if (stream.Refused())
        throw ReplyRefused();
    return CopyToReply(stream.Data(), stream.Size(), site, buffer, size);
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
    if (m_Objects.Refused())
        throw ReplyRefused();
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
