/*
 * Passes cascading and saving on to the nested list, and builds a new list to read into when a
 * composite record is loaded.
 */
#include "source/Common/zcsCompositeChange.h"

#include "source/Common/zcsChangeList.h"
#include "source/Common/zcsOutOfMemory.h"

namespace {

constexpr AllocationSite kNestedListSite{"source/Common/zcsCompositeChange", 128};

} // namespace

HRESULT CzcsCompositeChange::CascadeChange(_zcsChangeSource, IzcsChangeCascader* cascader, IzcsChangeList** followOn)
{
    return m_List->CascadeChanges(cascader, followOn);
}

HRESULT CzcsCompositeChange::Save(IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteU32(kTag));
    return m_List->Save(stream);
}

HRESULT CzcsCompositeChange::Load(IzcsInputStream* stream)
{
    // Tested before anything is read or allocated: a list at depth 64 still loads, one at depth 65
    // is refused.
    if (m_Depth > kMaxDepth)
        return E_FAIL;

    return CatchOutOfMemory("virtual HRESULT CzcsCompositeChange::Load(IzcsInputStream*)", [&] {
        kNestedListSite.Check();
        const auto list = MakeRef<CzcsChangeList>(kBroadcastSource, GUID_NULL, nullptr);
        m_List = list;
        return list->LoadAtDepth(stream, m_Depth);
    });
}
