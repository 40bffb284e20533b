#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/String.h"
#include "source/Common/zcsAddChildObjectChange.h"
#include "source/Common/zcsAddObjectChange.h"
#include "source/Common/zcsChangeSection.h"
#include "source/Common/zcsModifyObjectChange.h"
#include "source/Common/zcsRemoveObjectChange.h"

/// The record of what one transaction did. It merges as it records: there is one record for an object and a kind of
/// change, and removing an object that the list itself added cancels both.
///
/// Any thread may call a list. It holds its recursive lock while it calls a target, sink or cascader, and takes it
/// before the lock of a list that it nests, merges or clears conflicts with. No list may be merged into itself.
/// DumpChanges, Compact, RemoveModifyObjectChange and the accessors of the source, change number and group name take no
/// lock: a caller that shares the list holds it through Lock.
class CzcsChangeList final : public RefCounted<IzcsChangeList, IzcsChangeTarget, IzcsChangeNotify> {
public:
    /// The change source. `name` may be null, and is cut to 15 units.
    CzcsChangeList(u32 kind, const GUID& id, const WCHAR* name);

    /// Does not answer for IzcsChangeNotify.
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT GetSource(_zcsChangeSource* source) override;
    HRESULT SetSource(_zcsChangeSource source) override;
    HRESULT IsDirty() override;
    HRESULT AppendAddObject(IzcsObject* object, BOOL flag) override;
    HRESULT AppendAddChildObject(IzcsObject* parent, IzcsObject* child, u32 pathLength,
                                 const _zcsChildPathEntry* path) override;
    HRESULT AppendRemoveObject(IzcsObject* object) override;
    HRESULT AppendRemoveObjectID(zcsID objectID, zcsID classID) override;
    HRESULT AppendModifyObject(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* oldValue,
                               const _zcsValue* newValue, BOOL silent) override;
    HRESULT AppendChanges(IzcsChangeList* other) override;
    HRESULT RemoveConflicts(IzcsChangeList* other) override;

    /// A failure reverts what its own section had applied. The earlier sections are the target's to undo in EndChanges.
    HRESULT ApplyChanges(IzcsChangeTarget* target) override;

    HRESULT RevertChanges(IzcsChangeTarget* target) override;
    HRESULT CascadeChanges(IzcsChangeCascader* cascader, IzcsChangeList** followOn) override;

    /// A failure ends the report of its own section only, and does not reach the caller.
    HRESULT NotifyChanges(IzcsChangeNotify* sink) override;

    HRESULT DumpChanges(IzcsChangeDumper* dumper) override;
    HRESULT ClearChanges() override;
    HRESULT QueryRemovedObject(IzcsObject* object) override;
    HRESULT QueryDirtyObject(IzcsObject* object) override;

    /// The added, then the modified objects; null stands for that of a record which holds none.
    HRESULT EnumDirtyObjects(IzcsEnumObject** objects) override;

    HRESULT Enable(BOOL enabled) override;
    HRESULT Lock(BOOL take) override;
    HRESULT Save(IzcsOutputStream* stream) override;
    HRESULT Load(IzcsInputStream* stream) override;
    HRESULT GetChangeNumber(u32* number) override;
    HRESULT SetChangeNumber(u32 number) override;
    HRESULT GetGroupName(WCHAR** name) override;
    HRESULT SetGroupName(const WCHAR* name) override;

    /// Merges neighbouring nested lists of one source. S_FALSE when some have to stay apart.
    HRESULT Compact() override;

    /// Records what `other` reports to a sink, except its add-child records.
    HRESULT MergeChanges(IzcsChangeList* other) override;

    HRESULT RemoveModifyObjectChange(IzcsObject* object) override;

    /// Load, for a list that lies `depth` levels below the outermost. It takes no lock: nobody else knows the list yet.
    HRESULT LoadAtDepth(IzcsInputStream* stream, u32 depth);

    /// Its add-child records and those of the lists nested in it.
    std::size_t CountAddedChildren();

    // As a target, the list drops whatever the changes applied to it override. The caller holds the lock.
    HRESULT BeginChanges() override { return S_OK; }
    HRESULT DoAddObjectChange(zcsID classID, zcsID objectID, BOOL flag, IzcsObject** object) override;
    HRESULT DoAddChildObjectChange(zcsID, zcsID, u32, const _zcsChildPathEntry*, IzcsObject**) override { return S_OK; }
    HRESULT UndoAddObjectChange(IzcsObject*, BOOL) override { return S_OK; }
    HRESULT DoRemoveObjectChange(zcsID objectID, zcsID classID, IzcsObject** object) override;
    HRESULT UndoRemoveObjectChange(IzcsObject*) override { return S_OK; }
    HRESULT DoModifyObjectChange(zcsID objectID, zcsID classID, u32 count, const zcsAttributeID* attributes,
                                 const _zcsValue* newValues, _zcsValue* oldValues, u32* outValue,
                                 IzcsObject** object) override;
    HRESULT UndoModifyObjectChange(IzcsObject*, u32, const zcsAttributeID*, const _zcsValue*) override { return S_OK; }
    HRESULT EndChanges(HRESULT) override { return S_OK; }

    // As a sink, the list records what it is told, even while it is disabled. The caller holds the lock.
    HRESULT NotifyBeginChange(zcsID) override { return S_OK; }
    HRESULT NotifyAddObjectChange(IzcsObject* object) override;
    HRESULT NotifyAddChildObjectChange(IzcsObject*) override { return S_OK; }
    HRESULT NotifyRemoveObjectChange(IzcsObject* object) override;
    HRESULT NotifyModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                     const _zcsValue* values) override;
    HRESULT NotifyEndChange(zcsID) override { return S_OK; }

private:
    struct XTransformChangeToModify;

    void SetSourceName(const WCHAR* name);

    /// Empty while there is none. Setting an empty name drops the name; setting another throws std::bad_alloc.
    const WCHAR* GroupName() const;
    void SetGroupNameOrNone(const WCHAR* name);

    /// The frames of an Append operation and of a sink operation.
    template <typename Body>
    HRESULT Append(const char* signature, Body body);
    template <typename Body>
    HRESULT Merge(const char* signature, Body body);

    /// These throw std::bad_alloc. RecordRemoval answers S_FALSE when it cancels an addition.
    HRESULT RecordAddition(IzcsObject* object, BOOL flag, const RecordingSites& sites);
    HRESULT RecordRemoval(IzcsObject* object, const RecordingSites& sites);

    /// If the list added the object, drops every trace of it and returns true.
    bool CancelAddition(const zcsID& id);

    HRESULT ApplyRecords(IzcsChangeTarget* target);
    void MarkRemovedObjects();
    HRESULT CascadeComposites(IzcsChangeCascader* cascader, IzcsChangeList* followOn);
    HRESULT DumpRecords(IzcsChangeDumper* dumper);

    /// Whether all of them became one.
    bool MergeNeighbours();

    HRESULT LoadHeader(IzcsInputStream* stream);

    template <typename Record>
    static HRESULT LoadChanges(ChangeSection<Record>& section, IzcsInputStream* stream);
    static HRESULT LoadChanges(CompositeChanges& composites, IzcsInputStream* stream, u32 depth);

    // Small, because saved lists can nest a great many lists: a list that records nothing allocates nothing but itself
    // and its lock.
    _zcsChangeSource m_Source;
    u32 m_ChangeNumber = 0;
    bool m_Enabled = true;                                   // guarded by m_Lock
    bool m_MergeRanOutOfMemory = false;                      // guarded by m_Lock
    ChangeSection<CzcsAddObjectChange> m_Added;              // guarded by m_Lock
    ChangeSection<CzcsAddChildObjectChange> m_AddedChildren; // guarded by m_Lock
    ChangeSection<CzcsModifyObjectChange> m_Modified;        // guarded by m_Lock
    ChangeSection<CzcsRemoveObjectChange> m_Removed;         // guarded by m_Lock
    CompositeChanges m_Composites;                           // guarded by m_Lock
    ku::qlb::Mutex m_Lock;
    std::unique_ptr<ku::qlb::String> m_GroupName; // null for none
};

/// Stamps a change number into a saved list, which must be at least 8 bytes long.
HRESULT zcsSetChangeListBufferChangeNumber(u8* buffer, u32 changeNumber);
