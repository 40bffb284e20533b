// Change lists, and everything that a list can be played to.
#pragma once

#include "source/Common/zcsStoreInterfaces.h"
#include "source/Common/zcsStreamInterfaces.h"

struct IzcsChangeList;

/// The kinds of source that this system sets or tests. Any other is carried as it is.
constexpr u32 kClientSource = 1;    ///< a client's request
constexpr u32 kEnvelopeSource = 7;  ///< only wraps other lists, and dissolves when compacted around one
constexpr u32 kBroadcastSource = 8; ///< published by the store for every client

struct _zcsChangeSource {
    u32 kind;
    zcsID id;
    WCHAR name[16]; ///< terminated
};

/// One step from a parent to its child.
struct _zcsChildPathEntry {
    zcsAttributeID attribute;
    i32 value;
};

/// A modified object as a cascader sees it. The pointers live only for the call.
struct zcsModification {
    IzcsObject* object;
    u32 count;
    const zcsAttributeID* attributes;
    const _zcsValue* newValues;
};

static_assert(sizeof(_zcsChangeSource) == 52);
static_assert(sizeof(_zcsChildPathEntry) == 8);
static_assert(!kIsTargetLayout || sizeof(zcsModification) == 16);

/// What a list is applied to. `object` is the record's own field: a target may leave it, or store an object there with
/// a reference after releasing the one that it holds. Likewise it may clear and fill `oldValues`.
struct IzcsChangeTarget : IUnknown {
    static constexpr GUID kIID = zcsGuid("{864BA848-EF3E-47D9-A664-D52BC3FDBF12}");

    virtual HRESULT BeginChanges() = 0;
    virtual HRESULT DoAddObjectChange(zcsID classID, zcsID objectID, BOOL flag, IzcsObject** object) = 0;
    virtual HRESULT DoAddChildObjectChange(zcsID parentID, zcsID childID, u32 pathLength,
                                           const _zcsChildPathEntry* path, IzcsObject** object) = 0;
    virtual HRESULT UndoAddObjectChange(IzcsObject* object, BOOL flag) = 0;
    virtual HRESULT DoRemoveObjectChange(zcsID objectID, zcsID classID, IzcsObject** object) = 0;
    virtual HRESULT UndoRemoveObjectChange(IzcsObject* object) = 0;
    virtual HRESULT DoModifyObjectChange(zcsID objectID, zcsID classID, u32 count, const zcsAttributeID* attributes,
                                         const _zcsValue* newValues, _zcsValue* oldValues, u32* outValue,
                                         IzcsObject** object) = 0;
    virtual HRESULT UndoModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                           const _zcsValue* oldValues) = 0;

    /// Is told the result so far, and decides the result of the whole application.
    virtual HRESULT EndChanges(HRESULT result) = 0;
};

/// Offered by a target that wants to know whether the same list goes on to remove the object that it modifies.
struct IzcsOptModsChangeTarget : IUnknown {
    static constexpr GUID kIID = zcsGuid("{3D3EC856-3D71-4F71-9787-0842FB70FF66}");

    virtual HRESULT DoModifyObjectChange(BOOL objectRemoved, const zcsID* objectID, const zcsID* classID, u32 count,
                                         const zcsAttributeID* attributes, const _zcsValue* newValues,
                                         _zcsValue* oldValues, u32* outValue, IzcsObject** object) = 0;
};

/// What a list is reported to.
struct IzcsChangeNotify : IUnknown {
    virtual HRESULT NotifyBeginChange(zcsID sourceID) = 0;
    virtual HRESULT NotifyAddObjectChange(IzcsObject* object) = 0;
    virtual HRESULT NotifyAddChildObjectChange(IzcsObject* child) = 0;
    virtual HRESULT NotifyRemoveObjectChange(IzcsObject* object) = 0;
    virtual HRESULT NotifyModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                             const _zcsValue* values) = 0;
    virtual HRESULT NotifyEndChange(zcsID sourceID) = 0;
};

/// Offered by a sink that also wants the removals for which there is no object.
struct IzcsChangeNotifyByID : IUnknown {
    static constexpr GUID kIID = zcsGuid("{AAB6F885-77C3-466C-9146-3648FE028A52}");

    virtual HRESULT NotifyRemoveObjectChangeByID(const zcsID* objectID, const zcsID* classID) = 0;
};

struct IzcsChangeDumper : IUnknown {
    virtual HRESULT BeginDump() = 0;
    virtual HRESULT DumpAddObject(_zcsChangeSource source, zcsID classID, zcsID objectID, IzcsObject* object,
                                  HRESULT lastResult) = 0;
    virtual HRESULT DumpRemoveObject(_zcsChangeSource source, zcsID classID, zcsID objectID, IzcsObject* object,
                                     HRESULT lastResult) = 0;
    virtual HRESULT DumpModifyObject(_zcsChangeSource source, zcsID classID, zcsID objectID, IzcsObject* object,
                                     u32 count, const zcsAttributeID* attributes, const _zcsValue* oldValues,
                                     const _zcsValue* newValues, u32 outValue, HRESULT lastResult) = 0;
    virtual HRESULT EndDump(HRESULT result) = 0;
};

/// Works out the changes that follow from a list's own.
struct IzcsChangeCascader : IUnknown {
    virtual HRESULT Cascade(_zcsChangeSource source, u32 addedCount, IzcsObject** added, u32 removedCount,
                            IzcsObject** removed, u32 modifiedCount, zcsModification* modified,
                            IzcsChangeList** followOn) = 0;
};

/// What one transaction did to configuration objects. A list without records is clean; walking or saving a clean list
/// does nothing and answers S_FALSE.
struct IzcsChangeList : IUnknown {
    static constexpr GUID kIID = zcsGuid("{B15C422A-3B15-49EC-8CA2-EE73ECC55BCD}");

    virtual HRESULT GetSource(_zcsChangeSource* source) = 0;
    virtual HRESULT SetSource(_zcsChangeSource source) = 0;

    /// S_OK when the list holds a record, S_FALSE when it is clean.
    virtual HRESULT IsDirty() = 0;

    virtual HRESULT AppendAddObject(IzcsObject* object, BOOL flag) = 0;
    virtual HRESULT AppendAddChildObject(IzcsObject* parent, IzcsObject* child, u32 pathLength,
                                         const _zcsChildPathEntry* path) = 0;

    /// S_FALSE when the list itself added the object, and so now holds no trace of it.
    virtual HRESULT AppendRemoveObject(IzcsObject* object) = 0;
    virtual HRESULT AppendRemoveObjectID(zcsID objectID, zcsID classID) = 0;

    /// `oldValue` may be null. A record made with `silent` set is never reported to a sink.
    virtual HRESULT AppendModifyObject(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* oldValue,
                                       const _zcsValue* newValue, BOOL silent) = 0;

    /// Shares `other`, unless it is clean. No list may come to contain itself.
    virtual HRESULT AppendChanges(IzcsChangeList* other) = 0;

    /// Drops from this list whatever `other` overrides.
    virtual HRESULT RemoveConflicts(IzcsChangeList* other) = 0;

    virtual HRESULT ApplyChanges(IzcsChangeTarget* target) = 0;
    virtual HRESULT RevertChanges(IzcsChangeTarget* target) = 0;
    virtual HRESULT CascadeChanges(IzcsChangeCascader* cascader, IzcsChangeList** followOn) = 0;
    virtual HRESULT NotifyChanges(IzcsChangeNotify* sink) = 0;
    virtual HRESULT DumpChanges(IzcsChangeDumper* dumper) = 0;
    virtual HRESULT ClearChanges() = 0;

    virtual HRESULT QueryRemovedObject(IzcsObject* object) = 0;
    virtual HRESULT QueryDirtyObject(IzcsObject* object) = 0;
    virtual HRESULT EnumDirtyObjects(IzcsEnumObject** objects) = 0;

    /// While a list is disabled, the Append operations record nothing.
    virtual HRESULT Enable(BOOL enabled) = 0;

    /// Takes or releases the list's recursive lock.
    virtual HRESULT Lock(BOOL take) = 0;

    virtual HRESULT Save(IzcsOutputStream* stream) = 0;

    /// Adds to what the list holds. After a failure the list is fit only to be released.
    virtual HRESULT Load(IzcsInputStream* stream) = 0;

    virtual HRESULT GetChangeNumber(u32* number) = 0;
    virtual HRESULT SetChangeNumber(u32 number) = 0;
    virtual HRESULT GetGroupName(WCHAR** name) = 0;
    virtual HRESULT SetGroupName(const WCHAR* name) = 0;

    virtual HRESULT Compact() = 0;
    virtual HRESULT MergeChanges(IzcsChangeList* other) = 0;
    virtual HRESULT RemoveModifyObjectChange(IzcsObject* object) = 0;
};
