// The buffers in which objects go to a client. Each is exactly as long as its content, and the RPC stub frees it.
//
//     single object := persisted form
//     object table  := n x U32 entry, the objects' bytes one after another        n is known from elsewhere
//     entry         := offset into the objects' bytes, little-endian; bit 31 set: those bytes are only the GUID
//     records       := (U32 length, big-endian, persisted form)*
//
// A null object has an entry of no bytes.
#pragma once

#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsOutputStream.h"

/// The allocator of every [out] buffer. Null on failure.
void* MIDL_user_allocate(std::size_t size);
void MIDL_user_free(void* block);

template <typename T>
using ReplyPtr = BlockPtr<T, MIDL_user_free>;

/// The room that a stream starts with when it is to hold a reply.
constexpr u32 kReplyReserve = 1024;

/// Throws std::bad_alloc.
template <typename T>
ReplyPtr<T> AllocateReply(const AllocationSite& site, u32 count)
{
    site.Check();
    ReplyPtr<T> block(static_cast<T*>(MIDL_user_allocate((ku::qlb::SafeInteger(count) * sizeof(T)).get())));
    if (!block)
        throw std::bad_alloc();
    return block;
}

/// Hands out a copy of the bytes, or throws std::bad_alloc and leaves both results alone.
HRESULT CopyToReply(const u8* data, u32 length, const AllocationSite& site, u8** buffer, u32* size);

inline HRESULT CopyToReply(const CzcsOutputStream& stream, const AllocationSite& site, u8** buffer, u32* size)
{
    return CopyToReply(stream.Data(), stream.Size(), site, buffer, size);
}

/// An object table in the making.
class CzcsObjectTable {
public:
    /// Where the next object's bytes go.
    CzcsOutputStream& Objects() { return m_Objects; }

    /// Makes an entry of what was written since the last one.
    void EndEntry(bool guidOnly);

    u32 Count() const { return m_Entries.size(); }
    bool HasBytes() const { return m_Objects.Size() != 0; }

    /// As the function of that name.
    void CopyToReply(const AllocationSite& site, u8** buffer, u32* size) const;

private:
    ku::qlb::Vector<u32> m_Entries;
    CzcsOutputStream m_Objects;
    u32 m_EntryStart = 0;
};
