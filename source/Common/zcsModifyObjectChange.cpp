/*
 * Holds the changes to one object's attributes and plays them to a target, a sink, a dumper or a
 * stream. Attributes, old values and new values lie in three parallel arrays, so an index from
 * Find means the same entry in each; Append and Erase keep them equally long. The arrays own their
 * values, which come in through OwnedValue. ApplyChange and RevertChange leave their result in
 * m_LastResult, which NotifyChange goes by. Old values are not saved, so a loaded record has empty
 * ones.
 */
#include "source/Common/zcsModifyObjectChange.h"

#include "source/Common/zcsOutOfMemory.h"

#include <algorithm>

namespace {

constexpr const char* kFile = "source/Common/zcsModifyObjectChange";
constexpr GrowthSite kAttributeSite{kFile, 230};
constexpr GrowthSite kOldValueSite{kFile, 241};
constexpr GrowthSite kNewValueSite{kFile, 253};
constexpr GrowthSite kSecondLoadedValueSite{kFile, 478};

/// Room enough that the usual small modification never grows.
constexpr u32 kUsualCount = 10;

} // namespace

// Answers Count() when the attribute is not held, so callers must compare before they use the
// index.
u32 CzcsModifyObjectChange::Find(zcsAttributeID attribute) const
{
    return std::ranges::find(m_Attributes, attribute) - m_Attributes.begin();
}

void CzcsModifyObjectChange::Reserve(u32 count)
{
    m_NewValues.reserve(count);
    m_OldValues.reserve(count);
    m_Attributes.reserve(count); // last, so that its room vouches for the other two
}

void CzcsModifyObjectChange::Append(zcsAttributeID attribute, OwnedValue oldValue, OwnedValue newValue)
{
    // Growing first means that the three push_backs need no memory and cannot leave the arrays
    // uneven. The first entry makes room for 10, the eleventh for 20; a record loaded with room
    // for 3 goes to max(10, 6) = 10.
    if (Count() == m_Attributes.capacity())
        Reserve(std::max(kUsualCount, 2 * Count()));
    m_Attributes.push_back(attribute);
    m_OldValues.push_back(oldValue.Detach());
    m_NewValues.push_back(newValue.Detach());
}

void CzcsModifyObjectChange::ReplaceNewValue(u32 index, OwnedValue value)
{
    // The swap cannot fail, and the replaced value is released along with the parameter.
    std::swap(m_NewValues[index], *value.Get());
}

void CzcsModifyObjectChange::Erase(u32 first, u32 last)
{
    for (ku::qlb::Vector<_zcsValue>* values : {&m_NewValues, &m_OldValues}) {
        // The vector's erase would drop the values without releasing what they own. The range
        // excludes `last`, so an empty one changes nothing.
        for (u32 i = first; i < last; ++i)
            zcsClearValue(&(*values)[i]);
        values->erase(values->begin() + first, values->begin() + last);
    }
    m_Attributes.erase(m_Attributes.begin() + first, m_Attributes.begin() + last);
}

HRESULT CzcsModifyObjectChange::AddValue(zcsAttributeID attribute, const _zcsValue* oldValue, const _zcsValue* newValue)
{
    return CatchOutOfMemory(
        "HRESULT CzcsModifyObjectChange::AddValue(zcsAttributeID, const zcsValue*, const zcsValue*)", [&] {
            // Both copies are made before Append, so a failed copy leaves the arrays as they were.
            // Without an old value an empty one is stored.
            OwnedValue oldCopy;
            OwnedValue newCopy;
            kAttributeSite.Pass();
            if (oldValue) {
                kOldValueSite.Pass();
                ZCS_RETURN_IF_FAILED(zcsCopyValue(oldValue, oldCopy.Get()));
            }
            kNewValueSite.Pass();
            ZCS_RETURN_IF_FAILED(zcsCopyValue(newValue, newCopy.Get()));
            Append(attribute, std::move(oldCopy), std::move(newCopy));
            return S_OK;
        });
}

HRESULT CzcsModifyObjectChange::SetValue(zcsAttributeID attribute, const _zcsValue* oldValue, const _zcsValue* newValue)
{
    const u32 index = Find(attribute);
    if (index == Count())
        return AddValue(attribute, oldValue, newValue);

    // The old value passed in is ignored, so the record keeps the one from before the first
    // change. After 1 to 2 and then 2 to 3 it holds old 1 and new 3, and a revert goes back to 1.
    OwnedValue copy;
    ZCS_RETURN_IF_FAILED(zcsCopyValue(newValue, copy.Get()));
    ReplaceNewValue(index, std::move(copy));
    return S_OK;
}

HRESULT CzcsModifyObjectChange::MergeValues(u32 count, const zcsAttributeID* attributes, const _zcsValue* values)
{
    // Additions can be taken back and replacements cannot, so these wait until nothing can fail any more.
    ku::qlb::Vector<std::pair<u32, OwnedValue>> replacements;
    const u32 held = Count();
    // Room for every replacement is taken before the first addition, so push_back below needs no
    // memory. With nothing held there can be none.
    if (held != 0)
        replacements.reserve(count);

    for (u32 i = 0; i < count; ++i) {
        const u32 index = Find(attributes[i]);
        OwnedValue copy;
        // An index below `held` was there before this call, so its copy waits. Others are set at
        // once: with A held, merging A, B, B parks A, appends B at index 1 and then overwrites it
        // there. On failure everything from `held` on is erased.
        const HRESULT result =
            index < held ? zcsCopyValue(&values[i], copy.Get()) : SetValue(attributes[i], &values[i], &values[i]);
        if (FAILED(result)) {
            Erase(held, Count());
            return result;
        }
        if (index < held)
            replacements.push_back({index, std::move(copy)});
    }
    for (auto& [index, value] : replacements)
        ReplaceNewValue(index, std::move(value));
    return S_OK;
}

// Drops each entry whose new value differs from the one given for its attribute. Holding A = 1 and
// B = 2, the values A = 1 and B = 3 leave only A. A comparison that fails keeps the entry. True
// means that no entry is left.
bool CzcsModifyObjectChange::RemoveConflictingValues(u32 count, const zcsAttributeID* attributes,
                                                     const _zcsValue* values)
{
    for (u32 i = 0; i < count; ++i) {
        const u32 index = Find(attributes[i]);
        bool equal = true;
        if (index < Count() && SUCCEEDED(zcsCompareValues(&values[i], &m_NewValues[index], &equal)) && !equal)
            Erase(index, index + 1);
    }
    return Count() == 0;
}

HRESULT CzcsModifyObjectChange::SetObjectRemoved()
{
    m_ObjectRemoved = true;
    return S_OK;
}

HRESULT CzcsModifyObjectChange::ApplyChange(IzcsChangeTarget* target)
{
    RefPtr<IzcsOptModsChangeTarget> optMods;
    // Only a target with this interface is told that the object is also being removed.
    if (SUCCEEDED(Query(target, optMods))) {
        m_LastResult =
            optMods->DoModifyObjectChange(m_ObjectRemoved, &m_Changed.id, &m_Changed.classID, Count(), Attributes(),
                                          NewValues(), m_OldValues.begin(), &m_OutValue, m_Changed.object.InOut());
    } else {
        m_LastResult = target->DoModifyObjectChange(m_Changed.id, m_Changed.classID, Count(), Attributes(), NewValues(),
                                                    m_OldValues.begin(), &m_OutValue, m_Changed.object.InOut());
    }
    return m_LastResult;
}

HRESULT CzcsModifyObjectChange::RevertChange(IzcsChangeTarget* target)
{
    m_LastResult = target->UndoModifyObjectChange(GetObject(), Count(), Attributes(), m_OldValues.begin());
    return m_LastResult;
}

HRESULT CzcsModifyObjectChange::NotifyChange(IzcsChangeNotify* sink)
{
    // Only S_OK itself counts, so another success code also silences the record. S_FALSE lets a
    // walk over the records go on, while the E_FAIL below ends it, even for a silent record.
    if (m_LastResult != S_OK)
        return S_FALSE;
    if (!GetObject())
        return E_FAIL;
    return m_Silent ? S_OK : sink->NotifyModifyObjectChange(GetObject(), Count(), Attributes(), NewValues());
}

HRESULT CzcsModifyObjectChange::DumpChange(_zcsChangeSource source, IzcsChangeDumper* dumper)
{
    return dumper->DumpModifyObject(source, m_Changed.classID, m_Changed.id, GetObject(), Count(), Attributes(),
                                    m_OldValues.begin(), NewValues(), m_OutValue, m_LastResult);
}

HRESULT CzcsModifyObjectChange::Save(IzcsOutputStream* stream)
{
    // The tag comes first and Load does not read it, so it must have been consumed before Load is
    // called. The other fields must keep the same order in both.
    ZCS_RETURN_IF_FAILED(stream->WriteU32(kTag));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.id));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Changed.classID));
    ZCS_RETURN_IF_FAILED(stream->WriteI32(m_LastResult));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(m_OutValue));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(m_Silent));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(Count()));
    for (u32 i = 0; i < Count(); ++i) {
        ZCS_RETURN_IF_FAILED(stream->WriteAttributeID(m_Attributes[i]));
        ZCS_RETURN_IF_FAILED(zcsSaveValue(stream, &m_NewValues[i]));
    }
    return S_OK;
}

HRESULT CzcsModifyObjectChange::Load(IzcsInputStream* stream)
{
    u32 silent;
    u32 count;
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.id));
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Changed.classID));
    ZCS_RETURN_IF_FAILED(stream->ReadI32(&m_LastResult));
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&m_OutValue));
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&silent));
    m_Silent = silent != 0;
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&count));

    const HRESULT result = CatchOutOfMemory("virtual HRESULT CzcsModifyObjectChange::Load(IzcsInputStream*)", [&] {
        // The count is the sender's claim: it may lower the usual room, but never raise it.
        Reserve(std::min(count, kUsualCount));
        // Further room comes only as values arrive: a count of 1000 reserves 10, and Append
        // doubles that when it is full.
        for (u32 i = 0; i < count; ++i) {
            zcsAttributeID attribute;
            OwnedValue value;
            ZCS_RETURN_IF_FAILED(stream->ReadAttributeID(&attribute));
            ZCS_RETURN_IF_FAILED(zcsLoadValue(stream, value.Get()));
            if (i == 1)
                kSecondLoadedValueSite.Pass();
            Append(attribute, OwnedValue(), std::move(value));
        }
        return S_OK;
    });
    // Running out of memory empties the record; after another failure the values read so far stay
    // in it.
    if (result == E_OUTOFMEMORY)
        Erase(0, Count());
    return result;
}
