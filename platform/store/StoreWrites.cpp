/*
 * Makes the store's changes: client commits, file imports, single values and the Host expert's
 * run. Each opens a Transaction, which holds the write lock while it lives, drafts its changes
 * there and calls Commit; a failure before that drops the drafts and changes nothing. The stamped
 * forms also pass a Stamp, which names the group whose change number may rise in the same write.
 * SetValue alone queues its changes for the listeners itself, and holds the user lock to do so.
 */
#include "platform/store/CommitTarget.h"
#include "platform/store/ExchangeFile.h"
#include "platform/store/Fault.h"
#include "platform/store/Files.h"
#include "platform/store/Store.h"

#include <sys/utsname.h>

namespace zcsin {

namespace {

using Author = Transaction::Author;

constexpr std::u16string_view kHostExpertName = u"Host";

class RaisedFlag {
public:
    explicit RaisedFlag(std::atomic<bool>& flag) : m_Flag(flag) { m_Flag = true; }
    ~RaisedFlag() { m_Flag = false; }

private:
    std::atomic<bool>& m_Flag;
};

/// The server does not say whether its client named experts or objects.
bool SelectsHostExpert(const zcsID& id)
{
    return id == kHostExpertID || id == kHostObjectID;
}

// When the name is already stored, Ensure and Update draft nothing, so a repeated run yields a
// list without changes.
HRESULT RunHostExpert(Transaction& transaction)
{
    utsname machine;
    if (uname(&machine) != 0)
        return E_FAIL;
    const ku::qlb::String name(machine.nodename);

    SharedEntry host;
    ZCS_RETURN_IF_FAILED(transaction.Ensure(kHostObjectID, kHostClassID, host));
    // The string is only borrowed from the local name, so the draft, which outlives this function,
    // gets a copy.
    return transaction.Update(host, kHostNameAttribute, CopyValue(BorrowString(name.c_str())));
}

// No length is passed, so the caller's buffer needs room for the text and its terminator: five
// WCHARs for "Host".
HRESULT PutName(std::u16string_view text, WCHAR* name)
{
    if (!name)
        return E_POINTER;
    *std::ranges::copy(text, name).out = 0;
    return S_OK;
}

/// The frame of an operation that hands back a list.
template <typename Body>
HRESULT Writing(IzcsChangeList** changes, Body body)
{
    if (!changes)
        return E_POINTER;
    *changes = nullptr;
    return Guarded(body);
}

} // namespace

HRESULT Store::Commit(IzcsChangeList* changes, IzcsChangeList** storeChanges)
{
    return CommitList(changes, nullptr, storeChanges);
}

HRESULT Store::CommitStamped(IzcsChangeList* changes, const WCHAR* group, u32* changeNumber,
                             IzcsChangeList** storeChanges)
{
    if (!group || !changeNumber)
        return E_POINTER;
    // A client is told only what follows from its changes, not the changes themselves. A commit
    // that sets one plain value therefore returns an empty list although the store has changed,
    // and the number has to rise regardless.
    const Transaction::Stamp stamp{group, /*evenIfUnchanged=*/true, changeNumber};
    return CommitList(changes, &stamp, storeChanges);
}

HRESULT Store::CommitList(IzcsChangeList* changes, const Transaction::Stamp* stamp, IzcsChangeList** storeChanges)
{
    if (!changes)
        return E_POINTER;

    RefPtr<IzcsChangeList> unwanted;
    IzcsChangeList** ownChanges = storeChanges ? storeChanges : unwanted.Out();
    return Writing(ownChanges, [&] {
        Transaction transaction(*this, Author::Client);
        CommitTarget target(*this, transaction);
        ZCS_RETURN_IF_FAILED(changes->ApplyChanges(&target));
        return transaction.Commit(ownChanges, stamp);
    });
}

HRESULT Store::Import(void*, const WCHAR* path, IzcsChangeList** changes)
{
    return ImportFile(path, nullptr, changes);
}

// What the caller set stays in *changeNumber when the file changes nothing.
HRESULT Store::ImportStamped(void*, const WCHAR* path, const WCHAR* group, u32* changeNumber, IzcsChangeList** changes)
{
    if (!group || !changeNumber)
        return E_POINTER;
    // Commit fills in the stamp's number whether it was raised or not, so a local takes it, and it
    // is copied out only for a dirty list.
    u32 number = 0;
    const Transaction::Stamp stamp{group, /*evenIfUnchanged=*/false, &number};
    const HRESULT imported = ImportFile(path, &stamp, changes);
    if (SUCCEEDED(imported) && (*changes)->IsDirty() == S_OK)
        *changeNumber = number;
    return imported;
}

HRESULT Store::ImportFile(const WCHAR* path, const Transaction::Stamp* stamp, IzcsChangeList** changes)
{
    return Writing(changes, [&] {
        // Declared before the objects and so destroyed after them, which keeps their memory
        // charged until it is freed.
        BudgetCharge charge;
        std::map<zcsID, ImportedObject> objects;
        {
            // Read and checked while the other writers go on; the lock is held again to apply.
            const UserLock::StepAside reading(m_UserLock);
            // This scope has to close before the Transaction is made: the user lock comes before
            // the write lock, and taking it back in the other order could deadlock.
            FileReader file = ExchangeFile(path).Open();
            objects = ReadExchangeFile(file, m_Dictionaries, charge);
        }

        // All objects come first, since each may refer to any other.
        Transaction transaction(*this, Author::Store);
        SharedEntry entry;
        // An object already stored with the same class is kept and updated; one stored with
        // another class makes Ensure fail, and the whole import with it.
        for (const auto& [id, object] : objects)
            ZCS_RETURN_IF_FAILED(transaction.Ensure(id, object.classID, entry));
        for (const auto& [id, object] : objects) {
            entry = transaction.Find(id);
            for (const Field& field : object.fields)
                ZCS_RETURN_IF_FAILED(transaction.Update(entry, field.attribute, field.value));
        }
        return transaction.Commit(changes, stamp);
    });
}

HRESULT Store::SetValue(const SharedEntry& entry, zcsAttributeID attribute, const Value& value)
{
    // Held until the listeners have been called, so that they hear of changes in their order.
    const std::scoped_lock guard(m_UserLock);
    RefPtr<IzcsChangeList> changes;
    {
        Transaction transaction(*this, Author::Store);
        // The caller's entry may be out of date. Comparing the entries, not just the IDs, also
        // catches an object that was removed and added again under the same ID.
        if (transaction.Find(entry->id) != entry)
            return ZCS_E_OBJECT_NOT_FOUND;
        ZCS_RETURN_IF_FAILED(transaction.Set(entry, attribute, value));
        ZCS_RETURN_IF_FAILED(transaction.Commit(changes.Out()));
    }

    _zcsChangeSource source;
    changes->GetSource(&source);
    source.kind = kBroadcastSource;
    changes->SetSource(source);
    return QueueChanges(changes.Get());
}

HRESULT Store::RunResourceExperts(void*, BOOL /*forObjects*/, u32 count, const zcsID* ids, u32, const u8*,
                                  IzcsChangeList** changes)
{
    return RunExperts(count, ids, nullptr, changes);
}

HRESULT Store::RunResourceExpertsStamped(void*, BOOL /*forObjects*/, u32 count, const zcsID* ids, u32, const u8*,
                                         const WCHAR* group, u32* changeNumber, IzcsChangeList** changes)
{
    if (!group || !changeNumber)
        return E_POINTER;
    const Transaction::Stamp stamp{group, /*evenIfUnchanged=*/false, changeNumber};
    return RunExperts(count, ids, &stamp, changes);
}

HRESULT Store::RunExperts(u32 count, const zcsID* ids, const Transaction::Stamp* stamp, IzcsChangeList** changes)
{
    if (count != 0 && !ids)
        return E_POINTER;
    return Writing(changes, [&] {
        Transaction transaction(*this, Author::Store);
        // A call that names only other IDs still commits, so that the caller gets a list and the
        // stamp its current number. A count of 0 names nothing and runs the expert.
        if (count != 0 && std::none_of(ids, ids + count, SelectsHostExpert))
            return transaction.Commit(changes, stamp);

        // Declared after the transaction, so the flag falls before the write lock is released.
        // Otherwise the end of this run could clear the flag that the next one had just raised.
        const RaisedFlag busy(m_ExpertRuns);
        ZCS_RETURN_IF_FAILED(RunHostExpert(transaction));
        return transaction.Commit(changes, stamp);
    });
}

HRESULT Store::IsBusy(u32* busy)
{
    if (!busy)
        return E_POINTER;
    *busy = m_ExpertRuns;
    return S_OK;
}

HRESULT Store::GetCurrentExpert(WCHAR* name)
{
    return PutName(m_ExpertRuns ? kHostExpertName : u"", name);
}

HRESULT Store::GetLastPastDueExpert(WCHAR* name)
{
    return PutName(u"", name); // the one expert has no deadline
}

} // namespace zcsin
