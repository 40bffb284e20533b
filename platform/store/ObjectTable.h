#pragma once

#include "platform/store/Entry.h"
#include "platform/store/ReadWriteLock.h"

#include <mutex>
#include <set>
#include <span>

namespace zcsin {

/// One object's attribute refers to another object.
struct Link {
    zcsID target;
    NeoID referrer;
    zcsAttributeID attribute;

    // NOLINTNEXTLINE(modernize-use-nullptr): the 0 is the compiler's own
    friend std::strong_ordering operator<=>(const Link&, const Link&) = default;
};

/// The committed objects. Any thread may read, and each call sees whole commits only. There is one writer at a time;
/// nobody else changes anything, so the writer may read an entry's state without the lock.
class ObjectTable {
public:
    /// A commit with all its memory allocated, so that nothing can fail once it is on disk.
    class Batch {
    public:
        explicit Batch(std::vector<Revision> revisions);

        const std::vector<Revision>& Revisions() const { return m_Revisions; }

    private:
        friend ObjectTable;

        void Relink(const Revision& revision);

        std::vector<Revision> m_Revisions;
        std::map<zcsID, SharedEntry> m_ByID;
        std::map<NeoID, SharedEntry> m_ByNumber;
        std::set<Link> m_NewLinks;
        std::vector<Link> m_OldLinks;
    };

    /// Empty when there is none.
    SharedEntry Find(const zcsID& id) const;
    SharedEntry Find(NeoID number) const;

    SharedState StateOf(const Entry& entry) const;

    /// One place for each ID, empty where there is no such object.
    std::vector<Version> FindAll(std::span<const zcsID> ids) const;

    /// In GUID order. The null ID selects every class.
    std::vector<Version> OfClass(const zcsID& classID) const;

    /// How many objects there are.
    std::size_t Count() const;

    /// One place for each reference in the attribute, empty where it names no object.
    std::vector<SharedEntry> Targets(const Entry& entry, zcsAttributeID attribute) const;

    /// For the writer.
    std::vector<Link> LinksTo(const zcsID& target) const;

    /// For the writer. Makes the whole batch visible at once.
    void Publish(Batch batch) noexcept;

    /// Fills the empty table from the database. Throws a Fault when the objects contradict each other.
    void Restore(const std::vector<Version>& objects);

    /// Links each place that holds an entry into the entry's list, and empties the place of an entry that has been
    /// removed meanwhile, as if it had gone before the selection was made.
    void Select(std::span<Selected> places) const;

    /// Unlinks the places, all of which belong to one selection, which is going.
    void Unselect(std::span<Selected> places) const noexcept;

    /// Held while a selection's places are read, and while a removal lets its selections keep or let go.
    std::unique_lock<std::mutex> Keeping() const { return std::unique_lock(m_KeepLock); }

private:
    /// A removed entry lives on only for those who hold it; each selection that does pays for its last state or lets
    /// it go.
    void HandOver(Entry& removed) const noexcept;

    mutable ReadWriteLock m_Lock;
    mutable std::mutex m_KeepLock;           // taken after m_Lock, never with it
    std::map<zcsID, SharedEntry> m_ByID;     // guarded by m_Lock
    std::map<NeoID, SharedEntry> m_ByNumber; // guarded by m_Lock
    std::set<Link> m_Links;                  // the writer's alone
};

} // namespace zcsin
