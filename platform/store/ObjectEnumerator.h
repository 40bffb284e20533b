#pragma once

#include "platform/store/Store.h"

#include <mutex>

namespace zcsin {

/// The objects that a query selected, in GUID order, shared by an object enumerator and its clones. It holds their
/// entries, so that a removed object can still be handed out, but it does not hold a removed object's last state for
/// nothing: the table tells it of each removal, and from then on that state counts against the keeper's client at its
/// size, or, when the keeper refuses or there is none, the selection lets the entry go and skips its object, as if it
/// had been removed before the selection was made. A replaced state is never kept: a handle reads the latest.
class Selection {
public:
    Selection(Store& store, const std::vector<Version>& selected);
    ~Selection();

    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    void SetKeeper(RefPtr<IzcsEnumKeeper> keeper);

    /// How many objects are left after `cursor`.
    u32 Left(u32 cursor) const;

    /// Up to `count` of the objects after `cursor`, which moves past them.
    std::vector<SharedEntry> Next(u32& cursor, u32 count) const;

    /// Moves `cursor` past up to `count` objects; false when it reaches the end.
    bool Skip(u32& cursor, u32 count) const;

    RefPtr<IzcsObject> HandleTo(SharedEntry entry) const { return m_Store->HandleTo(std::move(entry)); }

    /// For the table, under its keeping lock: the place's entry has left the table.
    void Removed(Selected& place) noexcept;

private:
    const RefPtr<Store> m_Store;
    std::vector<Selected> m_Places;  // fixed once made; guarded by the table's keeping lock
    RefPtr<IzcsEnumKeeper> m_Keeper; // guarded by the table's keeping lock
};

/// A cursor over a selection. Clones share the selection and have cursors of their own; any thread may call.
class ObjectEnumerator final : public RefCounted<IzcsEnumObject, IzcsEnumKeeping> {
public:
    static HRESULT Create(Store& store, const std::vector<Version>& selected, IzcsEnumObject** out);

    ObjectEnumerator(std::shared_ptr<Selection> selection, u32 cursor)
        : m_Selection(std::move(selection)), m_Cursor(cursor)
    {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return AnswerQuery<IzcsEnumObject, IzcsEnumKeeping>(this, iid, out);
    }

    HRESULT Next(u32 count, IzcsObject** objects, u32* fetched) override;
    HRESULT Skip(u32 count) override;
    HRESULT Reset() override;
    HRESULT Clone(IzcsEnumObject** clone) override;

    HRESULT SetKeeper(IzcsEnumKeeper* keeper) override;

private:
    const std::shared_ptr<Selection> m_Selection;
    std::mutex m_Lock; // taken before the table's keeping lock
    u32 m_Cursor;      // guarded by m_Lock
};

} // namespace zcsin
