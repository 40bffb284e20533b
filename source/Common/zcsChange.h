#pragma once

#include "ku/qlb/Noncopyable.h"
#include "source/Common/zcsChangeInterfaces.h"

/// What a record's saved form starts with.
enum ChangeTag : u32 {
    kAddObjectTag,
    kAddChildObjectTag,
    kRemoveObjectTag,
    kModifyObjectTag,
    kCompositeTag,
};

/// One record of a change list. It belongs to that list alone, and relies on its lock.
///
/// A record remembers the target's answer to its last application, and reports to a sink only what was carried out as
/// given. A loaded record holds no object until a target stores one in it.
class CzcsChange : ku::qlb::Noncopyable {
public:
    virtual ~CzcsChange() = default;

    /// Adds no reference.
    virtual IzcsObject* GetObject() = 0;

    /// The ID that the record is filed under. It lives as long as the record.
    virtual const zcsID* GetObjectID() const = 0;

    virtual HRESULT ApplyChange(IzcsChangeTarget* target) = 0;
    virtual HRESULT RevertChange(IzcsChangeTarget* target) = 0;

    /// A list hands its plain records to the cascader together, so they do not cascade by themselves.
    virtual HRESULT CascadeChange(_zcsChangeSource, IzcsChangeCascader*, IzcsChangeList**) { return E_FAIL; }

    virtual HRESULT NotifyChange(IzcsChangeNotify* sink) = 0;
    virtual HRESULT DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper) = 0;
    virtual HRESULT ClearChange() { return S_OK; }

    /// Writes the tag and the body.
    virtual HRESULT Save(IzcsOutputStream* stream) = 0;

    /// Reads the body alone, into a new record.
    virtual HRESULT Load(IzcsInputStream* stream) = 0;

    /// The nested list, if there is one. Adds no reference.
    virtual IzcsChangeList* GetChangeList() { return nullptr; }

    virtual HRESULT Compact() { return S_OK; }
};

/// The object's ID, or GUID_NULL when it gives none.
inline zcsID IDOf(IzcsObject& object)
{
    zcsID id{};
    object.GetID(&id);
    return id;
}

/// The object that a record is about. Its IDs are known even when the object itself is not at hand.
struct ChangedObject {
    RefPtr<IzcsObject> object;
    zcsID id{};
    zcsID classID{};

    /// Holds `changed` and learns its IDs. The result is that of looking its class up; `classIDResult` receives the
    /// answer of that class when asked for its ID.
    HRESULT Init(IzcsObject* changed, HRESULT* classIDResult = nullptr);
};
