// Writing objects into replies, and remembering which of them the client holds.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Servers/Out/Server/zcsSentIndex.h"

namespace {

HRESULT SavePersistedForm(IzcsObject* object, CzcsOutputStream& stream)
{
    RefPtr<IzcsPersistStream> persist;
    ZCS_RETURN_IF_FAILED(Query(object, persist));
    return persist->Save(&stream);
}

} // namespace

CzcsRpcContext::XFirstSends::XFirstSends(CzcsRpcContext& context) : m_Context(context)
{
    const std::scoped_lock guard(m_Context.m_SentLock);
    m_IDs = m_Context.m_Unsent.emplace(m_Context.m_Unsent.end());
}

CzcsRpcContext::XFirstSends::~XFirstSends()
{
    if (m_Kept)
        return;
    const std::scoped_lock guard(m_Context.m_SentLock);
    LetGo();
}

void CzcsRpcContext::XFirstSends::Keep()
{
    const std::scoped_lock guard(m_Context.m_SentLock);

    // What the client has no room to hold as sent goes in full again, as it does once an object has changed.
    CzcsHeldShare& share = m_Context.m_Share;
    if (SUCCEEDED(share.Grow(m_IDs->size() * kSentCost))) {
        m_Context.m_SentObjects.merge(*m_IDs);
        share.Shrink(m_IDs->size() * kSentCost); // those that another reply has kept meanwhile stay here
    }
    LetGo();
    m_Kept = true;
}

// The caller holds the context's m_SentLock.
void CzcsRpcContext::XFirstSends::LetGo()
{
    CzcsSentIndex& index = m_Context.m_Manager->SentIndex();
    for (const zcsID& id : *m_IDs)
        index.Remove(id, &m_Context);
    m_Context.m_Unsent.erase(m_IDs);
}

HRESULT CzcsRpcContext::SerializeObjectToStream(IzcsObject* object, CzcsOutputStream& stream, BOOL consultSent,
                                                XFirstSends& firstSends)
{
    static constexpr const char* kSignature =
        "HRESULT CzcsRpcContext::SerializeObjectToStream(IzcsObject*, CzcsOutputStream&, BOOL)";

    if (!object)
        return S_OK;

    return CatchOutOfMemory(kSignature, [&] {
        // Held across the save, so that a change made meanwhile is forgotten only after the old state was recorded.
        const std::scoped_lock guard(m_SentLock);
        zcsID id;
        ZCS_RETURN_IF_FAILED(object->GetID(&id));

        // A bare GUID stands for an object that a kept reply carried in full, or that this reply does before.
        const bool held = m_SentObjects.contains(id);
        if (consultSent && (held || firstSends.m_IDs->contains(id))) {
            ZCS_RETURN_IF_FAILED(stream.WriteGuid(id));
            return S_FALSE;
        }

        // Found by a change from before the object saves itself, so that a change that the save may have missed is
        // forgotten here.
        const bool first = !held && !firstSends.m_IDs->contains(id);
        if (first) {
            m_Manager->SentIndex().Add(id, this);
            try {
                firstSends.m_IDs->insert(id);
            } catch (const std::bad_alloc&) {
                m_Manager->SentIndex().Remove(id, this);
                throw;
            }
        }
        if (const HRESULT saved = SavePersistedForm(object, stream); FAILED(saved)) {
            if (first && firstSends.m_IDs->erase(id))
                m_Manager->SentIndex().Remove(id, this);
            return saved;
        }
        return S_OK;
    });
}

HRESULT CzcsRpcContext::SerializeObjectToBuffer(IzcsObject* object, u8** buffer, u32* size)
{
    static constexpr AllocationSite kReplySite{kFile, 1484};

    return CatchOutOfMemory("HRESULT CzcsRpcContext::SerializeObjectToBuffer(IzcsObject*, unsigned char**, u32*)", [&] {
        XFirstSends firstSends(*this);
        CzcsReplyMeter meter;
        CzcsOutputStream stream(meter);
        stream.Reserve(kReplyReserve);
        ZCS_RETURN_IF_FAILED(SerializeObjectToStream(object, stream, /*consultSent=*/FALSE, firstSends));

        CopyToReply(stream, kReplySite, buffer, size);
        firstSends.Keep();
        return S_OK;
    });
}

HRESULT CzcsRpcContext::SerializeObjectsToBuffer(u32 count, IzcsObject** objects, u8** buffer, u32* size)
{
    static constexpr GrowthSite kEntrySite{kFile, 1421};
    static constexpr AllocationSite kReplySite{kFile, 1434};

    *buffer = nullptr;
    *size = 0;
    return CatchOutOfMemory(
        "HRESULT CzcsRpcContext::SerializeObjectsToBuffer(u32, IzcsObject**, unsigned char**, u32*)", [&] {
            XFirstSends firstSends(*this);
            CzcsObjectTable table;
            for (IzcsObject* object : std::span(objects, count)) {
                const HRESULT form = SerializeObjectToStream(object, table.Objects(), /*consultSent=*/TRUE, firstSends);
                ZCS_RETURN_IF_FAILED(form);
                kEntrySite.Pass();
                table.EndEntry(/*guidOnly=*/form == S_FALSE);
            }

            if (table.HasBytes())
                table.CopyToReply(kReplySite, buffer, size);
            firstSends.Keep();
            return S_OK;
        });
}

HRESULT CzcsRpcContext::SerializeEnumToBuffer(IzcsEnumObject* objects, u32* count, u8** buffer, u32* size)
{
    static constexpr GrowthSite kEntrySite{kFile, 1342};
    static constexpr AllocationSite kReplySite{kFile, 1361};

    return CatchOutOfMemory(
        "HRESULT CzcsRpcContext::SerializeEnumToBuffer(IzcsEnumObject*, u32*, unsigned char**, u32*)", [&] {
            XFirstSends firstSends(*this);
            CzcsObjectTable table;
            table.Objects().Reserve(kReplyReserve);

            RefPtr<IzcsObject> object;
            u32 fetched = 0;
            HRESULT next;
            while ((next = objects->Next(1, object.Out(), &fetched)) == S_OK) {
                const HRESULT form =
                    SerializeObjectToStream(object.Get(), table.Objects(), /*consultSent=*/TRUE, firstSends);
                ZCS_RETURN_IF_FAILED(form);
                kEntrySite.Pass();
                table.EndEntry(/*guidOnly=*/form == S_FALSE);
            }
            if (FAILED(next) || !table.HasBytes())
                return next;

            table.CopyToReply(kReplySite, buffer, size);
            *count = table.Count();
            firstSends.Keep();
            return S_OK;
        });
}

HRESULT CzcsRpcContext::SerializeClassToStream(IzcsObject* classObject, CzcsOutputStream& stream)
{
    return SavePersistedForm(classObject, stream);
}

HRESULT CzcsRpcContext::SerializeChangesToStream(IzcsChangeList* changes, CzcsOutputStream& stream)
{
    stream.Reserve(kReplyReserve);
    return changes->Save(&stream);
}

HRESULT CzcsRpcContext::ForgetObjects(const std::vector<zcsID>& ids)
{
    const std::scoped_lock guard(m_SentLock);
    for (const zcsID& id : ids)
        ForgetSent(id);
    return S_OK;
}

HRESULT CzcsRpcContext::ForgetObject(zcsID id)
{
    {
        const std::scoped_lock guard(m_SentLock);
        ForgetSent(id);
    }
    return m_Manager->QueueRemoveObjectID(id) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// A reply still being built may carry the object as it was, so it must not count as sent when that reply is kept.
void CzcsRpcContext::ForgetSent(const zcsID& id)
{
    CzcsSentIndex& index = m_Manager->SentIndex();
    if (m_SentObjects.erase(id)) {
        m_Share.Shrink(kSentCost);
        index.Remove(id, this);
    }
    for (std::set<zcsID>& unsent : m_Unsent) {
        if (unsent.erase(id))
            index.Remove(id, this);
    }
}
