// The buffers in which objects go to a client. Each is exactly as long as its content, and the RPC stub frees it.
//
//     single object := persisted form
//     object table  := n x U32 entry, the objects' bytes one after another        n is known from elsewhere
//     entry         := offset into the objects' bytes, little-endian; bit 31 set: those bytes are only the GUID
//     records       := (U32 length, big-endian, persisted form)*
//
// A null object has an entry of no bytes.
//
// Beyond its first 64 KiB, what a reply holds while it is built, in its stream and in its buffer, counts against the
// request budget, from when it grows until it is freed. A reply that would pass the budget is refused: ZCS_E_BUSY.
#pragma once

#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsOutputStream.h"

/// The allocator of every [out] buffer. Null on failure. It charges nothing.
void* MIDL_user_allocate(std::size_t size);
/// Frees any [out] buffer, and gives back what it was charged.
void MIDL_user_free(void* block);

/// Thrown where a reply would pass the request budget. The frame of a request answers ZCS_E_BUSY for it.
struct ReplyRefused : std::exception {};

/// What a reply may hold, in its stream and in its buffer, before it is charged: enough that small replies go on
/// while large ones fill the budget.
constexpr u32 kUnchargedReply = 64 * 1024;

/// A block for an [out] buffer, charged beyond kUnchargedReply until it is freed. Throws std::bad_alloc or
/// ReplyRefused.
void* AllocateChargedReply(std::size_t size);

/// While it lives, the replies that this thread builds are not refused: they are those of a write that the store has
/// kept, and a client told that it is busy would think the write undone. What the budget has no room for is then not
/// charged. One such write runs at a time, under the store's lock, and its reply is about the size of the request.
class XKeptWriteReplies {
public:
    XKeptWriteReplies();
    XKeptWriteReplies(const XKeptWriteReplies&) = delete;
    XKeptWriteReplies& operator=(const XKeptWriteReplies&) = delete;
    ~XKeptWriteReplies();

private:
    bool m_Outer;
};

/// Charges a stream that becomes a reply, beyond kUnchargedReply, from when it grows until the meter is destroyed.
class CzcsReplyMeter final : public CzcsOutputStream::Meter {
public:
    CzcsReplyMeter() = default;
    CzcsReplyMeter(const CzcsReplyMeter&) = delete;
    CzcsReplyMeter& operator=(const CzcsReplyMeter&) = delete;
    ~CzcsReplyMeter();

    bool Grow(u32 capacity, u32 newCapacity) override;

private:
    std::size_t m_Taken = 0;
};

template <typename T>
using ReplyPtr = BlockPtr<T, MIDL_user_free>;

/// The room that a stream starts with when it is to hold a reply.
constexpr u32 kReplyReserve = 1024;

/// Throws std::bad_alloc.
template <typename T>
ReplyPtr<T> AllocateReply(const AllocationSite& site, u32 count)
{
    site.Check();
    return ReplyPtr<T>(static_cast<T*>(AllocateChargedReply((ku::qlb::SafeInteger(count) * sizeof(T)).get())));
}

/// Hands out a copy of the bytes, or throws std::bad_alloc or ReplyRefused and leaves both results alone.
HRESULT CopyToReply(const u8* data, u32 length, const AllocationSite& site, u8** buffer, u32* size);

/// As above; a stream whose meter refused it is refused.
HRESULT CopyToReply(const CzcsOutputStream& stream, const AllocationSite& site, u8** buffer, u32* size);

/// An object table in the making.
class CzcsObjectTable {
public:
    CzcsObjectTable() = default;
    CzcsObjectTable(const CzcsObjectTable&) = delete;
    CzcsObjectTable& operator=(const CzcsObjectTable&) = delete;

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
    CzcsReplyMeter m_Meter;
    CzcsOutputStream m_Objects{m_Meter};
    u32 m_EntryStart = 0;
};
