#pragma once

#include "source/Common/zcsChange.h"

/// An object was added. What the flag means is the store's matter.
class CzcsAddObjectChange final : public CzcsChange {
public:
    static constexpr ChangeTag kTag = kAddObjectTag;

    explicit CzcsAddObjectChange(BOOL flag = FALSE) : m_Flag(flag != FALSE) {}

    /// Completes a record that is not loaded.
    HRESULT Init(IzcsObject* object);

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
    bool m_Flag;
    HRESULT m_LastResult = S_OK;
};
