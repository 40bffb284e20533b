#pragma once

#include "platform/store/Transaction.h"

namespace zcsin {

/// Plays a client's list into a transaction, and gives each record its object. There is nothing to undo: after a
/// failure the transaction is dropped whole.
class CommitTarget final : public Uncounted<IzcsChangeTarget> {
public:
    CommitTarget(Store& store, Transaction& transaction) : m_Store(store), m_Transaction(transaction) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT BeginChanges() override;
    HRESULT DoAddObjectChange(zcsID classID, zcsID objectID, BOOL flag, IzcsObject** object) override;
    HRESULT DoAddChildObjectChange(zcsID parentID, zcsID childID, u32 pathLength, const _zcsChildPathEntry* path,
                                   IzcsObject** object) override;
    HRESULT DoRemoveObjectChange(zcsID objectID, zcsID classID, IzcsObject** object) override;
    HRESULT DoModifyObjectChange(zcsID objectID, zcsID classID, u32 count, const zcsAttributeID* attributes,
                                 const _zcsValue* newValues, _zcsValue* oldValues, u32* outValue,
                                 IzcsObject** object) override;
    HRESULT EndChanges(HRESULT result) override;

    HRESULT UndoAddObjectChange(IzcsObject*, BOOL) override { return S_OK; }
    HRESULT UndoRemoveObjectChange(IzcsObject*) override { return S_OK; }
    HRESULT UndoModifyObjectChange(IzcsObject*, u32, const zcsAttributeID*, const _zcsValue*) override { return S_OK; }

private:
    struct Child {
        zcsID id;
        _zcsChildPathEntry place;
        IzcsObject** object; ///< the field of its record, which stays put while the list is applied
    };

    HRESULT AddWaitingChildren();
    HRESULT AddChildren(const SharedEntry& parent, const std::vector<Child>& children);
    HRESULT AddChild(const SharedEntry& parent, const Child& child);
    void Fill(IzcsObject** field, const SharedEntry& entry);

    Store& m_Store;
    Transaction& m_Transaction;

    /// By parent. A list gives its children in the order of their IDs, not in the order in which they were made, so one
    /// may come before its parent or its elder siblings. They wait here until their section has ended.
    std::map<zcsID, std::vector<Child>> m_Waiting;
};

} // namespace zcsin
