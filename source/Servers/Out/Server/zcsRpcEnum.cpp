/*
 * Serves a client's cursor over query results, either as bare GUIDs or as objects serialized into
 * one page of bytes. Every public call goes through InTurn, which takes the lock shared with the
 * clones and holds on to the context until the call is done. For objects, FetchRecords pulls
 * batches from the store, serializes them into a page and copies that to the reply. When the
 * answer is ZCS_E_BUSY, StepBack rewinds the cursor.
 */
#include "source/Servers/Out/Server/zcsRpcEnum.h"

#include "ku/qlb/ByteOrder.h"
#include "source/Servers/Out/Server/zcsObjectArray.h"
#include "source/Servers/Out/Server/zcsRpcServer.h"

namespace {

constexpr const char* kFile = "source/Servers/Out/Server/zcsRpcEnum";
constexpr AllocationSite kBatchSite{kFile, 87};
constexpr AllocationSite kRecordSite{kFile, 99};
constexpr AllocationSite kReplySite{kFile, 122};
constexpr AllocationSite kIDCloneSite{kFile, 183};
constexpr AllocationSite kObjectCloneSite{kFile, 186};

/// The most objects asked of the store at once, so that the client's count sizes nothing.
constexpr u32 kBatchSize = 256;

/// The page grows as a vector would by itself, once the meter has agreed; throws ReplyRefused if it does not.
void AppendRecord(const CzcsOutputStream& object, ku::qlb::Vector<u8>& page, CzcsReplyMeter& meter)
{
    const u32 needed = (ku::qlb::SafeInteger(page.size()) + sizeof(u32) + object.Size()).get();
    if (needed > page.capacity()) {
        // From 0x80000000 on, doubling would overflow a u32, so the page then grows only to what
        // is needed. With a capacity of 100, a need of 150 gives 201 and a need of 500 gives 500.
        const u32 doubled = page.capacity() < 0x80000000 ? 2 * page.capacity() + 1 : page.capacity();
        const u32 capacity = std::max(needed, doubled);
        if (!meter.Grow(page.capacity(), capacity))
            throw ReplyRefused();
        page.reserve(capacity);
    }

    u8 length[sizeof(u32)];
    // A record is a 4-byte big-endian length and then the object's bytes, so an object of 5 bytes
    // adds 9 to the page.
    ku::qlb::StoreBigEndian(object.Size(), length);
    page.append(length, sizeof length);
    page.append(object.Data(), object.Size());
}

} // namespace

CzcsRpcEnum::CzcsRpcEnum(IzcsEnumID* ids) : m_IDs(ids) {}

CzcsRpcEnum::CzcsRpcEnum(IzcsEnumObject* objects, CzcsRpcContext* context)
    : m_Objects(objects), m_Context(context->Lend())
{}

// `body` gets the context, which is null for an enumerator over IDs.
template <typename Body>
HRESULT CzcsRpcEnum::InTurn(Body body)
{
    const std::scoped_lock guard(*m_CursorLock);
    // The loan lasts until the body returns, so the context cannot go away in the middle of a
    // call. Between calls only a weak pointer is kept, so an enumerator does not keep its context
    // alive.
    const CzcsRpcContext::Loan context = m_Context.lock();
    return m_Objects && !context ? ZCS_E_NO_CONNECTION : body(context.get());
}

HRESULT CzcsRpcEnum::NextIDs(u32 count, GUID* ids, u32* fetched)
{
    *fetched = 0;
    return InTurn([&](CzcsRpcContext*) {
        if (!m_IDs)
            return E_UNEXPECTED;
        if (count == 0)
            return S_OK; // the store would answer with the number left

        u32 delivered = 0;
        const HRESULT result = m_IDs->Next(count, ids, &delivered);
        ZCS_RETURN_IF_FAILED(result);
        *fetched = std::min(delivered, count);
        // Returning the store's own result lets S_FALSE through when fewer were left.
        return result;
    });
}

HRESULT CzcsRpcEnum::Next(u32 count, u32* fetched, u8** records, u32* size)
{
    *fetched = 0;
    *records = nullptr;
    *size = 0;
    return InTurn([&](CzcsRpcContext* context) {
        if (!m_Objects)
            return E_UNEXPECTED;
        // This lives outside the try block so that the count survives a ReplyRefused and StepBack
        // can use it.
        u32 taken = 0;
        HRESULT result;
        try {
            result = CatchOutOfMemory("HRESULT CzcsRpcEnum::Next(u32, u32*, unsigned char**, u32*)",
                                      [&] { return FetchRecords(*context, count, taken, fetched, records, size); });
        } catch (const ReplyRefused&) {
            result = ZCS_E_BUSY;
        }
        if (result == ZCS_E_BUSY)
            StepBack(taken);
        return result;
    });
}

// The client is told to try again, so its next try must get the same records. Enumerators are snapshots, so the
// cursor can go back by counting from the start.
void CzcsRpcEnum::StepBack(u32 taken)
{
    u32 left = 0;
    u32 all = 0;
    // Next with a count of 0 reports how many are left. If 4 of 10 objects were delivered earlier
    // and this call took 3, left is 3 and, after Reset, all is 10, so Skip(10 - 3 - 3) puts the
    // cursor back at 4.
    if (taken == 0 || FAILED(m_Objects->Next(0, nullptr, &left)) || FAILED(m_Objects->Reset()) ||
        FAILED(m_Objects->Next(0, nullptr, &all)))
        return;
    m_Objects->Skip(all - left - taken);
}

HRESULT CzcsRpcEnum::FetchRecords(CzcsRpcContext& context, u32 count, u32& taken, u32* fetched, u8** records, u32* size)
{
    CzcsRpcContext::XFirstSends firstSends(context);
    CzcsReplyMeter objectMeter;
    CzcsOutputStream object(objectMeter);
    CzcsReplyMeter pageMeter;
    ku::qlb::Vector<u8> page;
    u32 total = 0;
    HRESULT result = S_OK;

    for (bool more = count != 0; more;) {
        // A count of 600 is fetched as 256, 256 and 88.
        const u32 wanted = std::min(count - total, kBatchSize);
        const ObjectArray batch = NewObjectArray(kBatchSite, wanted);
        u32 delivered = 0;
        result = m_Objects->Next(wanted, batch.get(), &delivered);
        ZCS_RETURN_IF_FAILED(result);
        // Counted before anything is serialized, so that a refusal halfway through a batch still
        // rewinds over the whole batch.
        taken += std::min(delivered, wanted);

        for (IzcsObject* item : std::span(batch.get(), std::min(delivered, wanted))) {
            kRecordSite.Check();
            object.Clear();
            ZCS_RETURN_IF_FAILED(context.SerializeObjectToStream(item, object, /*consultSent=*/FALSE, firstSends));
            AppendRecord(object, page, pageMeter);
            ++total;
        }
        // A short batch means the store has run out, so no further one is asked for.
        more = delivered == wanted && total < count;
    }

    if (total != 0)
        CopyToReply(page.begin(), page.size(), kReplySite, records, size);
    *fetched = total;
    // Reached only when the whole reply has been built; an early return or an exception ends
    // firstSends without Keep.
    firstSends.Keep();
    return result;
}

u32 CzcsRpcEnum::Left()
{
    u32 left = 0;
    const HRESULT result = InTurn(
        [&](CzcsRpcContext*) { return m_IDs ? m_IDs->Next(0, nullptr, &left) : m_Objects->Next(0, nullptr, &left); });
    return SUCCEEDED(result) ? left : 0;
}

HRESULT CzcsRpcEnum::Skip(u32 count)
{
    return InTurn([&](CzcsRpcContext*) { return m_IDs ? m_IDs->Skip(count) : m_Objects->Skip(count); });
}

HRESULT CzcsRpcEnum::Reset()
{
    return InTurn([&](CzcsRpcContext*) { return m_IDs ? m_IDs->Reset() : m_Objects->Reset(); });
}

HRESULT CzcsRpcEnum::Clone(std::unique_ptr<CzcsRpcEnum>& clone)
{
    return InTurn([&](CzcsRpcContext*) {
        return CatchOutOfMemory("HRESULT CzcsRpcEnum::Clone(CzcsRpcEnum**)", [&] {
            // The copy shares the store's enumerator and the lock by pointer, so moving the clone
            // moves the original too.
            clone = (m_IDs ? kIDCloneSite : kObjectCloneSite).New<CzcsRpcEnum>(*this);
            return S_OK;
        });
    });
}
