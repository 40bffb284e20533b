#pragma once

#include "ku/qlb/Vector.h"
#include "source/Common/zcsChange.h"
#include "source/Common/zcsValue.h"

/// Attributes of an object were modified. They stand in the order in which they were first recorded.
///
/// The record copies the values that it is given. An operation that runs out of memory leaves it as it was.
class CzcsModifyObjectChange final : public CzcsChange {
public:
    static constexpr ChangeTag kTag = kModifyObjectTag;

    /// A silent record is never reported to a sink.
    explicit CzcsModifyObjectChange(BOOL silent = FALSE) : m_Silent(silent != FALSE) {}
    ~CzcsModifyObjectChange() override { Erase(0, Count()); }

    /// Completes a record that is not loaded.
    HRESULT Init(IzcsObject* object) { return m_Changed.Init(object); }

    /// For an attribute that the record does not hold. `oldValue` may be null.
    HRESULT AddValue(zcsAttributeID attribute, const _zcsValue* oldValue, const _zcsValue* newValue);

    /// An attribute that the record holds keeps its old value.
    HRESULT SetValue(zcsAttributeID attribute, const _zcsValue* oldValue, const _zcsValue* newValue);

    /// SetValue for all attributes or none, each value standing for the old one too. May throw std::bad_alloc.
    HRESULT MergeValues(u32 count, const zcsAttributeID* attributes, const _zcsValue* values);

    /// Drops the attributes that are given another new value than the record's. True when none is left.
    bool RemoveConflictingValues(u32 count, const zcsAttributeID* attributes, const _zcsValue* values);

    /// Notes, for the target, that the same list goes on to remove the object.
    HRESULT SetObjectRemoved();

    /// The arrays are valid until the record changes.
    u32 Count() const { return m_Attributes.size(); }
    const zcsAttributeID* Attributes() const { return m_Attributes.begin(); }
    const _zcsValue* NewValues() const { return m_NewValues.begin(); }

    IzcsObject* GetObject() override { return m_Changed.object.Get(); }
    const zcsID* GetObjectID() const override { return &m_Changed.id; }
    HRESULT ApplyChange(IzcsChangeTarget* target) override;
    HRESULT RevertChange(IzcsChangeTarget* target) override;
    HRESULT NotifyChange(IzcsChangeNotify* sink) override;
    HRESULT DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper) override;
    HRESULT Save(IzcsOutputStream* stream) override;
    HRESULT Load(IzcsInputStream* stream) override;

private:
    /// The attribute's first place, or Count().
    u32 Find(zcsAttributeID attribute) const;

    void Reserve(u32 count);
    void Append(zcsAttributeID attribute, OwnedValue oldValue, OwnedValue newValue);
    void ReplaceNewValue(u32 index, OwnedValue value);
    void Erase(u32 first, u32 last);

    ChangedObject m_Changed;

    // The three are always of one length: an old value that is not known is the empty value.
    ku::qlb::Vector<zcsAttributeID> m_Attributes;
    ku::qlb::Vector<_zcsValue> m_NewValues;
    ku::qlb::Vector<_zcsValue> m_OldValues;

    HRESULT m_LastResult = S_OK;
    u32 m_OutValue = 0xFFFFFFFF; // the target's to set
    bool m_Silent;
    bool m_ObjectRemoved = false;
};
