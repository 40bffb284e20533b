#pragma once

#include "source/Common/zcsChange.h"

/// An object was removed.
class CzcsRemoveObjectChange final : public CzcsChange {
public:
    static constexpr ChangeTag kTag = kRemoveObjectTag;

    CzcsRemoveObjectChange() = default;

    /// The removal of an object that is not at hand.
    CzcsRemoveObjectChange(zcsID classID, zcsID objectID) : m_Changed{nullptr, objectID, classID} {}

    /// Completes a record that is neither loaded nor made from IDs.
    HRESULT Init(IzcsObject* object) { return m_Changed.Init(object); }

    IzcsObject* GetObject() override { return m_Changed.object.Get(); }
    const zcsID* GetObjectID() const override { return &m_Changed.id; }
    HRESULT ApplyChange(IzcsChangeTarget* target) override;
    HRESULT RevertChange(IzcsChangeTarget* target) override;
    HRESULT NotifyChange(IzcsChangeNotify* sink) override;
    HRESULT DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper) override;
    HRESULT Save(IzcsOutputStream* stream) override;
    HRESULT Load(IzcsInputStream* stream) override;

private:
    ChangedObject m_Changed;
    HRESULT m_LastResult = S_OK;
};
