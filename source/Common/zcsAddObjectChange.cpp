#include "source/Common/zcsAddObjectChange.h"

HRESULT CzcsAddObjectChange::Init(IzcsObject* object)
{
    HRESULT classIDResult = S_OK;
    ZCS_RETURN_IF_FAILED(m_Changed.Init(object, &classIDResult));
    return classIDResult;
}

HRESULT CzcsAddObjectChange::ApplyChange(IzcsChangeTarget* target)
{
    m_LastResult = target->DoAddObjectChange(m_Changed.classID, m_Changed.id, m_Flag, m_Changed.object.InOut());
    return m_LastResult;
}

HRESULT CzcsAddObjectChange::RevertChange(IzcsChangeTarget* target)
{
    return target->UndoAddObjectChange(GetObject(), m_Flag);
}

HRESULT CzcsAddObjectChange::NotifyChange(IzcsChangeNotify* sink)
{
    if (m_LastResult != S_OK)
        return S_FALSE;
    return GetObject() ? sink->NotifyAddObjectChange(GetObject()) : E_FAIL;
}

HRESULT CzcsAddObjectChange::DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper)
{
    return dumper->DumpAddObject(source, m_Changed.classID, m_Changed.id, GetObject(), m_LastResult);
}

HRESULT CzcsAddObjectChange::Save(IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteU32(kTag));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.classID));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.id));
    return stream->WriteU32(m_Flag);
}

HRESULT CzcsAddObjectChange::Load(IzcsInputStream* stream)
{
    u32 flag;
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.classID));
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.id));
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&flag));
    m_Flag = flag == 1;
    return S_OK;
}
