#pragma once

#include "ku/qlb/Vector.h"
#include "source/Common/zcsChange.h"

/// An object was added as the child of another. The record is never reverted, cascaded or dumped.
class CzcsAddChildObjectChange final : public CzcsChange {
public:
    static constexpr ChangeTag kTag = kAddChildObjectTag;

    CzcsAddChildObjectChange() = default;
    CzcsAddChildObjectChange(IzcsObject* parent, IzcsObject* child, u32 pathLength, const _zcsChildPathEntry* path);

    IzcsObject* GetObject() override { return m_Child.Get(); }
    const zcsID* GetObjectID() const override { return &m_ChildID; }
    HRESULT ApplyChange(IzcsChangeTarget* target) override;
    HRESULT RevertChange(IzcsChangeTarget*) override { return S_OK; }
    HRESULT CascadeChange(_zcsChangeSource, IzcsChangeCascader*, IzcsChangeList**) override { return S_OK; }
    HRESULT NotifyChange(IzcsChangeNotify* sink) override;
    HRESULT DumpChange(_zcsChangeSource, IzcsChangeDumper*) override { return S_OK; }
    HRESULT Save(IzcsOutputStream* stream) override;
    HRESULT Load(IzcsInputStream* stream) override;

private:
    RefPtr<IzcsObject> m_Parent;
    zcsID m_ParentID{};
    RefPtr<IzcsObject> m_Child;
    zcsID m_ChildID{};
    ku::qlb::Vector<_zcsChildPathEntry> m_Path;
    HRESULT m_LastResult = S_OK;
};
