#pragma once

#include "ku/qlb/Vector.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsStoreInterfaces.h"

#include <algorithm>

/// Enumerates a fixed sequence of objects, or their IDs, with one cursor for both. It holds a reference on each object
/// for as long as it lives. A null element is delivered as null, or as GUID_NULL. For one thread at a time.
template <typename Sequence>
class CzcsEnumObjectSequence final : public RefCounted<IzcsEnumObject, IzcsEnumID> {
public:
    explicit CzcsEnumObjectSequence(Sequence objects) : m_Objects(std::move(objects))
    {
        for (IzcsObject* object : m_Objects)
            zcsAddRef(object);
    }

    ~CzcsEnumObjectSequence() override
    {
        for (IzcsObject* object : m_Objects) {
            if (object)
                object->Release();
        }
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return AnswerQuery<IzcsEnumObject, IzcsEnumID>(this, iid, out);
    }

    /// Asked for none, both forms answer with the number that is left.
    HRESULT Next(u32 count, IzcsObject** objects, u32* fetched) override
    {
        return Deliver(count, objects, fetched, [](IzcsObject* object, IzcsObject** out) {
            object->QueryInterface(IzcsObject::kIID, reinterpret_cast<void**>(out));
        });
    }

    HRESULT Next(u32 count, zcsID* ids, u32* fetched) override
    {
        return Deliver(count, ids, fetched, [](IzcsObject* object, zcsID* out) { object->GetID(out); });
    }

    /// S_FALSE when nothing is left afterwards.
    HRESULT Skip(u32 count) override
    {
        m_Cursor += std::min(count, Left());
        return Left() != 0 ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        m_Cursor = 0;
        return S_OK;
    }

    HRESULT Clone(IzcsEnumObject** clone) override { return CloneAs(clone); }
    HRESULT Clone(IzcsEnumID** clone) override { return CloneAs(clone); }

private:
    static constexpr AllocationSite kCloneSite{"source/Common/zcsEnumObjectSequence", 217};
    static constexpr const char* kCloneSignature =
        "HRESULT CzcsEnumObjectSequence<Sequence>::Clone(IzcsEnumObject**) [with Sequence = ku::qlb::Vector<IzcsObject*>]";

    u32 Left() const { return m_Objects.size() - m_Cursor; }

    template <typename Item, typename Fetch>
    HRESULT Deliver(u32 count, Item* items, u32* fetched, Fetch fetch)
    {
        if (fetched)
            *fetched = count == 0 ? Left() : 0;
        if (count == 0 && fetched)
            return S_OK;
        if (count == 0 || !items)
            return E_INVALIDARG;

        const u32 delivered = std::min(count, Left());
        for (u32 i = 0; i < delivered; ++i) {
            items[i] = {};
            if (IzcsObject* object = m_Objects[m_Cursor++])
                fetch(object, &items[i]);
        }
        if (fetched)
            *fetched = delivered;
        return delivered == count ? S_OK : S_FALSE;
    }

    template <typename Interface>
    HRESULT CloneAs(Interface** clone) const
    {
        if (!clone)
            return E_POINTER;
        *clone = nullptr;

        return CatchOutOfMemory(kCloneSignature, [&] {
            kCloneSite.Check();
            auto copy = MakeRef<CzcsEnumObjectSequence>(m_Objects);
            copy->m_Cursor = m_Cursor;
            *clone = copy.Detach();
            return S_OK;
        });
    }

    const Sequence m_Objects;
    u32 m_Cursor = 0;
};
