// How changes enter a list through its Append operations.
#include "source/Common/zcsChangeList.h"

namespace {

constexpr RecordingSites kAddSites{171, 176};
constexpr RecordingSites kAddChildSites{209, 212};
constexpr RecordingSites kRemoveSites{241, 246};
constexpr RecordingSites kRemoveByIDSites{274, 277};
constexpr RecordingSites kModifySites{318, 322};
constexpr RecordingSites kCompositeSites{353, 355};

} // namespace

template <typename Body>
HRESULT CzcsChangeList::Append(const char* signature, Body body)
{
    // The lock comes before the test because Enable writes the flag under it. A disabled list
    // drops the change and still answers S_OK.
    const std::scoped_lock guard(m_Lock);
    return m_Enabled ? CatchOutOfMemory(signature, body) : S_OK;
}

// Shared by AppendAddObject and the sink. Filing comes last, so a failed Init leaves m_Added
// untouched. An earlier removal of the same object stays on record.
HRESULT CzcsChangeList::RecordAddition(IzcsObject* object, BOOL flag, const RecordingSites& sites)
{
    auto record = sites.create.New<CzcsAddObjectChange>(flag);
    ZCS_RETURN_IF_FAILED(record->Init(object));
    return sites.File(m_Added, std::move(record));
}

HRESULT CzcsChangeList::RecordRemoval(IzcsObject* object, const RecordingSites& sites)
{
    // Adding X, modifying X and removing X leaves no record of X. If X was only modified here, the
    // modification stays and a removal joins it.
    if (CancelAddition(IDOf(*object)))
        return S_FALSE;

    auto record = sites.create.New<CzcsRemoveObjectChange>();
    ZCS_RETURN_IF_FAILED(record->Init(object));
    return sites.File(m_Removed, std::move(record));
}

bool CzcsChangeList::CancelAddition(const zcsID& id)
{
    if (m_Added.erase(id) == 0 && m_AddedChildren.erase(id) == 0)
        return false;
    // Values set on an object whose addition is cancelled have nothing left to apply to.
    m_Modified.erase(id);
    return true;
}

HRESULT CzcsChangeList::AppendAddObject(IzcsObject* object, BOOL flag)
{
    // The null test stands outside Append, so a null object gets E_POINTER even from a disabled
    // list.
    if (!object)
        return E_POINTER;
    return Append("virtual HRESULT CzcsChangeList::AppendAddObject(IzcsObject*, BOOL)",
                  [&] { return RecordAddition(object, flag, kAddSites); });
}

HRESULT CzcsChangeList::AppendAddChildObject(IzcsObject* parent, IzcsObject* child, u32 pathLength,
                                             const _zcsChildPathEntry* path)
{
    constexpr const char* kSignature =
        "virtual HRESULT CzcsChangeList::AppendAddChildObject(IzcsObject*, IzcsObject*, DWORD, const zcsChildPathEntry*)";
    if (!parent || !child)
        return E_POINTER;
    return Append(kSignature, [&] {
        auto record = kAddChildSites.create.New<CzcsAddChildObjectChange>(parent, child, pathLength, path);
        return kAddChildSites.File(m_AddedChildren, std::move(record));
    });
}

HRESULT CzcsChangeList::AppendRemoveObject(IzcsObject* object)
{
    if (!object)
        return E_POINTER;
    return Append("virtual HRESULT CzcsChangeList::AppendRemoveObject(IzcsObject*)",
                  [&] { return RecordRemoval(object, kRemoveSites); });
}

HRESULT CzcsChangeList::AppendRemoveObjectID(zcsID objectID, zcsID classID)
{
    return Append("virtual HRESULT CzcsChangeList::AppendRemoveObjectID(zcsID, zcsID)", [&] {
        // An addition is cancelled by its ID alone, so a caller without the object gets the same
        // result as from AppendRemoveObject.
        if (CancelAddition(objectID))
            return S_FALSE;
        // The class ID goes first, the reverse of this method's own parameters. Both are zcsID, so
        // a swap would still compile.
        auto record = kRemoveByIDSites.create.New<CzcsRemoveObjectChange>(classID, objectID);
        return kRemoveByIDSites.File(m_Removed, std::move(record));
    });
}

HRESULT CzcsChangeList::AppendModifyObject(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* oldValue,
                                           const _zcsValue* newValue, BOOL silent)
{
    constexpr const char* kSignature =
        "virtual HRESULT CzcsChangeList::AppendModifyObject(IzcsObject*, zcsAttributeID, const zcsValue*, const zcsValue*, BOOL)";
    if (!object)
        return E_POINTER;
    return Append(kSignature, [&] {
        // One record gathers all the values of an object. `silent` counts only when the record is
        // created: after a first call with TRUE, a second with FALSE adds its value but does not
        // pass its flag on.
        if (CzcsModifyObjectChange* held = m_Modified.Find(IDOf(*object)))
            return held->SetValue(attribute, oldValue, newValue);

        auto record = kModifySites.create.New<CzcsModifyObjectChange>(silent);
        // Both steps can fail, so they come before filing; a first change that is refused leaves
        // no record behind.
        ZCS_RETURN_IF_FAILED(record->AddValue(attribute, oldValue, newValue));
        ZCS_RETURN_IF_FAILED(record->Init(object));
        return kModifySites.File(m_Modified, std::move(record));
    });
}

HRESULT CzcsChangeList::AppendChanges(IzcsChangeList* other)
{
    if (!other)
        return E_POINTER;
    return Append("virtual HRESULT CzcsChangeList::AppendChanges(IzcsChangeList*)", [&] {
        // A clean list is skipped with S_OK. The test takes the other list's lock while this one
        // is held, and that order must be the same everywhere.
        if (other->IsDirty() != S_OK)
            return S_OK;
        auto record = kCompositeSites.create.New<CzcsCompositeChange>(other);
        kCompositeSites.file.Pass();
        // No search for duplicates is made, so a list appended twice gets two records, which
        // MergeNeighbours allows for. Fill provides the container that Get may report as null
        // until then.
        m_Composites.Fill().push_back(std::move(record));
        return S_OK;
    });
}

HRESULT CzcsChangeList::RemoveModifyObjectChange(IzcsObject* object)
{
    // Only the modification goes; a record that the object was added or removed stays. S_FALSE
    // means that there was none to drop.
    return m_Modified.erase(IDOf(*object)) != 0 ? S_OK : S_FALSE;
}
