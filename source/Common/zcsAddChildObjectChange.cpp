#include "source/Common/zcsAddChildObjectChange.h"

#include "source/Common/zcsOutOfMemory.h"

namespace {

constexpr GrowthSite kSecondEntrySite{"source/Common/zcsAddChildObjectChange", 188};

} // namespace

CzcsAddChildObjectChange::CzcsAddChildObjectChange(IzcsObject* parent, IzcsObject* child, u32 pathLength,
                                                   const _zcsChildPathEntry* path)
    : m_Parent(parent), m_ParentID(IDOf(*parent)), m_Child(child), m_ChildID(IDOf(*child))
{
    m_Path.append(path, pathLength);
}

HRESULT CzcsAddChildObjectChange::ApplyChange(IzcsChangeTarget* target)
{
    m_LastResult =
        target->DoAddChildObjectChange(m_ParentID, m_ChildID, m_Path.size(), m_Path.begin(), m_Child.InOut());
    return m_LastResult;
}

HRESULT CzcsAddChildObjectChange::NotifyChange(IzcsChangeNotify* sink)
{
    if (m_LastResult != S_OK)
        return S_FALSE;
    return m_Child ? sink->NotifyAddChildObjectChange(m_Child.Get()) : S_OK;
}

HRESULT CzcsAddChildObjectChange::Save(IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteU32(kTag));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_ParentID));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_ChildID));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(m_Path.size()));
    for (const _zcsChildPathEntry& entry : m_Path) {
        ZCS_RETURN_IF_FAILED(stream->WriteAttributeID(entry.attribute));
        ZCS_RETURN_IF_FAILED(stream->WriteI32(entry.value));
    }
    return S_OK;
}

HRESULT CzcsAddChildObjectChange::Load(IzcsInputStream* stream)
{
    u32 count;
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_ParentID));
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_ChildID));
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&count));

    const HRESULT result = CatchOutOfMemory("virtual HRESULT CzcsAddChildObjectChange::Load(IzcsInputStream*)", [&] {
        for (u32 i = 0; i < count; ++i) {
            _zcsChildPathEntry entry;
            ZCS_RETURN_IF_FAILED(stream->ReadAttributeID(&entry.attribute));
            ZCS_RETURN_IF_FAILED(stream->ReadI32(&entry.value));
            if (i == 1)
                kSecondEntrySite.Pass();
            m_Path.push_back(entry);
        }
        return S_OK;
    });
    if (result == E_OUTOFMEMORY)
        m_Path.clear();
    return result;
}
