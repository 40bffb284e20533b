/*
 * Carries a removal to a target, a sink, a dumper or a stream. ApplyChange stores the target's
 * result, and that result, with whether an object is held, later decides how NotifyChange reports.
 */
#include "source/Common/zcsRemoveObjectChange.h"

HRESULT CzcsRemoveObjectChange::ApplyChange(IzcsChangeTarget* target)
{
    // The target gets the object pointer itself and may change it, so the other methods see what
    // it left there.
    m_LastResult = target->DoRemoveObjectChange(m_Changed.id, m_Changed.classID, m_Changed.object.InOut());
    return m_LastResult;
}

HRESULT CzcsRemoveObjectChange::RevertChange(IzcsChangeTarget* target)
{
    return GetObject() ? target->UndoRemoveObjectChange(GetObject()) : E_FAIL;
}

HRESULT CzcsRemoveObjectChange::NotifyChange(IzcsChangeNotify* sink)
{
    if (m_LastResult == S_OK)
        return GetObject() ? sink->NotifyRemoveObjectChange(GetObject()) : S_OK;
    // Only S_FALSE with no object goes on to the report by ID.
    if (m_LastResult != S_FALSE || GetObject())
        return S_FALSE;

    RefPtr<IzcsChangeNotifyByID> byID;
    // A sink without the by-ID interface is passed over as a success.
    if (FAILED(Query(sink, byID)))
        return S_OK;
    return byID->NotifyRemoveObjectChangeByID(&m_Changed.id, &m_Changed.classID);
}

HRESULT CzcsRemoveObjectChange::DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper)
{
    return dumper->DumpRemoveObject(source, m_Changed.classID, m_Changed.id, GetObject(), m_LastResult);
}

HRESULT CzcsRemoveObjectChange::Save(IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteU32(kTag));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.id));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.classID));
    return stream->WriteI32(m_LastResult);
}

HRESULT CzcsRemoveObjectChange::Load(IzcsInputStream* stream)
{
    // Save puts the tag first, but it is not read here: the stream must already stand past it.
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.id));
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.classID));
    return stream->ReadI32(&m_LastResult);
}
