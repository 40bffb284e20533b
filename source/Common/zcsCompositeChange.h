#pragma once

#include "source/Common/zcsChange.h"

/// Another list, appended whole. The list is shared, not copied, and every operation is passed on to it.
class CzcsCompositeChange final : public CzcsChange {
public:
    static constexpr ChangeTag kTag = kCompositeTag;

    /// Loading recurses into nested lists, so it refuses more levels of them than this.
    static constexpr u32 kMaxDepth = 64;

    /// A record to be loaded, for a list that will lie `depth` levels below the outermost. It is of no other use until
    /// GetChangeList gives that list.
    explicit CzcsCompositeChange(u32 depth = 1) : m_Depth(depth) {}

    explicit CzcsCompositeChange(IzcsChangeList* list) : m_List(list) {}

    IzcsObject* GetObject() override { return nullptr; }
    const zcsID* GetObjectID() const override { return &GUID_NULL; }
    HRESULT ApplyChange(IzcsChangeTarget* target) override { return m_List->ApplyChanges(target); }
    HRESULT RevertChange(IzcsChangeTarget* target) override { return m_List->RevertChanges(target); }
    HRESULT CascadeChange(_zcsChangeSource source, IzcsChangeCascader* cascader, IzcsChangeList** followOn) override;
    HRESULT NotifyChange(IzcsChangeNotify* sink) override { return m_List->NotifyChanges(sink); }
    HRESULT DumpChange(_zcsChangeSource, IzcsChangeDumper* dumper) override { return m_List->DumpChanges(dumper); }
    HRESULT ClearChange() override { return m_List->ClearChanges(); }

    /// For a clean list this writes the tag alone, which cannot be loaded, and answers S_FALSE.
    HRESULT Save(IzcsOutputStream* stream) override;

    HRESULT Load(IzcsInputStream* stream) override;
    IzcsChangeList* GetChangeList() override { return m_List.Get(); }
    HRESULT Compact() override { return m_List->Compact(); }

private:
    RefPtr<IzcsChangeList> m_List;
    const u32 m_Depth = 1;
};
