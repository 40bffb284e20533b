#pragma once

#include "platform/store/Database.h"
#include "platform/store/Edit.h"

#include <mutex>

namespace zcsin {

class Store;

/// The making of one commit. It is the store's one writer for as long as it lives, and works on drafts that nobody
/// else sees: to undo everything, let it go. After a failure that is all it is fit for.
class Transaction {
public:
    /// A client knows of its own changes, and is told only what follows from them. It is told all of the store's.
    enum class Author { Client, Store };

    /// The position of a child that goes after all others.
    static constexpr i32 kAtEnd = -1;

    Transaction(Store& store, Author author);

    /// As the operations so far have left it; empty when there is none.
    SharedEntry Find(const zcsID& id) const;

    /// The same for a caller that names the class too, with the result that refuses it.
    HRESULT Find(const zcsID& id, const zcsID& classID, SharedEntry& entry) const;

    HRESULT Add(const zcsID& id, const zcsID& classID, SharedEntry& entry);
    HRESULT Set(const SharedEntry& entry, zcsAttributeID attribute, Value value);
    void Remove(const SharedEntry& entry);

    /// Adds the object unless it is there.
    HRESULT Ensure(const zcsID& id, const zcsID& classID, SharedEntry& entry);

    /// Sets the attribute unless it has been committed with this very value.
    HRESULT Update(const SharedEntry& entry, zcsAttributeID attribute, Value value);

    /// Adds an object of the attribute's child class and links it. S_FALSE, and nothing done, when the position is not
    /// in the attribute.
    HRESULT AddChild(const SharedEntry& parent, _zcsChildPathEntry place, const zcsID& id, SharedEntry& child);

    /// A group's change number that the commit raises in the same write as its changes, so that both are kept or
    /// neither is.
    struct Stamp {
        const WCHAR* group;
        bool evenIfUnchanged; ///< else a commit whose list holds no changes leaves the number as it is
        u32* number;          ///< gets the raised number, or the one that was left as it is
    };

    /// Writes everything to disk, then shows it to the readers. `ownChanges` is never null after a success.
    HRESULT Commit(IzcsChangeList** ownChanges, const Stamp* stamp = nullptr);

private:
    struct Draft {
        SharedEntry entry;
        Revision::Kind kind;
        std::map<zcsAttributeID, Edit> edits;
    };

    /// Whether the store keeps the ID for itself, where this transaction would give it to an object of the class.
    bool IsReserved(const zcsID& id, const zcsID& classID) const;
    Draft& DraftOf(const SharedEntry& entry);
    /// ZCS_E_BUSY if memory could not hold what giving the object a new state makes; nothing for an object drafted
    /// already.
    HRESULT HoldRoomToWrite(const SharedEntry& entry);
    Edit& EditOf(const SharedEntry& entry, zcsAttributeID attribute);
    HRESULT DraftReferrers();
    Revision Finish(Draft& draft, IzcsChangeList& ownChanges);

    Store& m_Store;
    const std::scoped_lock<std::mutex> m_Writing;
    const Author m_Author;
    Contents& m_Contents;
    NeoID m_LastNumber;
    Step m_Step = 0;
    std::map<NeoID, Draft> m_Drafts; // in the order of the database's rows
    std::map<zcsID, SharedEntry> m_Added;
    Removals m_Removals;
};

} // namespace zcsin
