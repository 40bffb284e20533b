#pragma once

#include "platform/store/Unknown.h"
#include "source/Common/zcsStoreInterfaces.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace zcsin {

/// A cursor over a fixed list of values, which answers as CzcsEnumObjectSequence does. Unlike that one it takes items
/// of any kind, and several threads at once: a client's cloned enumerators all drive the same cursor. Objects have an
/// enumerator of their own (ObjectEnumerator.h).
template <typename Interface, typename Item>
class Enumerator final : public RefCounted<Interface> {
public:
    using Items = std::shared_ptr<const std::vector<Item>>;

    static HRESULT Create(std::vector<Item> items, Interface** out)
    {
        return Create(std::make_shared<std::vector<Item>>(std::move(items)), 0, out);
    }

    Enumerator(Items items, u32 cursor) : m_Items(std::move(items)), m_Cursor(cursor) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if constexpr (requires { Interface::kIID; })
            return AnswerQuery<Interface>(this, iid, out);
        else
            return AnswerUnknown(this, iid, out);
    }

    HRESULT Next(u32 count, Item* items, u32* fetched) override
    {
        const std::scoped_lock guard(m_Lock);
        if (fetched)
            *fetched = count == 0 ? Left() : 0;
        if (count == 0 || !items)
            return count == 0 && fetched ? S_OK : E_INVALIDARG;

        const u32 delivered = std::min(count, Left());
        for (u32 i = 0; i < delivered; ++i)
            items[i] = (*m_Items)[m_Cursor++];
        if (fetched)
            *fetched = delivered;
        return delivered == count ? S_OK : S_FALSE;
    }

    HRESULT Skip(u32 count) override
    {
        const std::scoped_lock guard(m_Lock);
        m_Cursor += std::min(count, Left());
        return Left() > 0 ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        const std::scoped_lock guard(m_Lock);
        m_Cursor = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** clone) override
    {
        const std::scoped_lock guard(m_Lock);
        return Create(m_Items, m_Cursor, clone);
    }

private:
    static HRESULT Create(Items items, u32 cursor, Interface** out)
    {
        if (!out)
            return E_POINTER;
        *out = MakeRef<Enumerator>(std::move(items), cursor).Detach();
        return S_OK;
    }

    u32 Left() const { return m_Items->size() - m_Cursor; }

    const Items m_Items;
    std::mutex m_Lock;
    u32 m_Cursor; // guarded by m_Lock
};

} // namespace zcsin
