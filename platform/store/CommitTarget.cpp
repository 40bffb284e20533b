/*
 * Applies a list of changes to a transaction and puts a handle to each changed entry into the
 * field of its record. Plain additions, removals and modifications take effect at once, but
 * children wait in m_Waiting until AddWaitingChildren places them. That runs at the beginning, at
 * an end without failure, and before each removal or modification, which may concern a child that
 * still waits.
 */
#include "platform/store/CommitTarget.h"

#include "platform/store/Store.h"

namespace zcsin {

HRESULT CommitTarget::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsChangeTarget>(this, iid, out);
}

HRESULT CommitTarget::BeginChanges()
{
    return AddWaitingChildren();
}

HRESULT CommitTarget::EndChanges(HRESULT result)
{
    return FAILED(result) ? result : AddWaitingChildren();
}

HRESULT CommitTarget::DoAddObjectChange(zcsID classID, zcsID objectID, BOOL, IzcsObject** object)
{
    SharedEntry entry;
    ZCS_RETURN_IF_FAILED(m_Transaction.Add(objectID, classID, entry));
    Fill(object, entry);
    return S_OK;
}

HRESULT CommitTarget::DoAddChildObjectChange(zcsID parentID, zcsID childID, u32 pathLength,
                                             const _zcsChildPathEntry* path, IzcsObject** object)
{
    if (pathLength != 1)
        return E_INVALIDARG;
    // The field is filled only when the child is placed, so S_OK here says nothing yet of the
    // parent or the position.
    m_Waiting[parentID].push_back({childID, *path, object});
    return S_OK;
}

HRESULT CommitTarget::DoRemoveObjectChange(zcsID objectID, zcsID classID, IzcsObject** object)
{
    ZCS_RETURN_IF_FAILED(AddWaitingChildren());
    SharedEntry entry;
    ZCS_RETURN_IF_FAILED(m_Transaction.Find(objectID, classID, entry));
    m_Transaction.Remove(entry);
    Fill(object, entry);
    return S_OK;
}

HRESULT CommitTarget::DoModifyObjectChange(zcsID objectID, zcsID classID, u32 count, const zcsAttributeID* attributes,
                                           const _zcsValue* newValues, _zcsValue*, u32*, IzcsObject** object)
{
    ZCS_RETURN_IF_FAILED(AddWaitingChildren());
    SharedEntry entry;
    ZCS_RETURN_IF_FAILED(m_Transaction.Find(objectID, classID, entry));
    for (u32 i = 0; i < count; ++i)
        ZCS_RETURN_IF_FAILED(m_Transaction.Set(entry, attributes[i], CopyValue(newValues[i])));
    Fill(object, entry);
    return S_OK;
}

HRESULT CommitTarget::AddWaitingChildren()
{
    std::vector<zcsID> parents;
    for (const auto& [id, children] : m_Waiting) {
        if (m_Transaction.Find(id))
            parents.push_back(id);
    }
    // The list grows while it is walked, hence the index. With A waiting for P and B for A, and
    // only P in the transaction, it starts as P, gains A once A is placed, and so reaches B.
    for (std::size_t next = 0; next < parents.size(); ++next) {
        const auto family = m_Waiting.extract(parents[next]);
        if (!family)
            continue;
        ZCS_RETURN_IF_FAILED(AddChildren(m_Transaction.Find(family.key()), family.mapped()));
        for (const Child& child : family.mapped())
            parents.push_back(child.id);
    }
    return m_Waiting.empty() ? S_OK : ZCS_E_OBJECT_NOT_FOUND;
}

HRESULT CommitTarget::AddChildren(const SharedEntry& parent, const std::vector<Child>& children)
{
    // Children answered with S_FALSE are tried again by rising position, since one that is placed
    // may make room for the next: of 2 and 1, 1 goes first.
    std::multimap<i32, const Child*> beyondTheEnd;
    for (const Child& child : children) {
        const HRESULT result = AddChild(parent, child);
        ZCS_RETURN_IF_FAILED(result);
        if (result == S_FALSE)
            beyondTheEnd.emplace(child.place.value, &child);
    }
    for (const auto& [position, child] : beyondTheEnd) {
        // By now all lower positions have had their turn, so a second S_FALSE fails the list.
        if (const HRESULT result = AddChild(parent, *child); result != S_OK)
            return FAILED(result) ? result : E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CommitTarget::AddChild(const SharedEntry& parent, const Child& child)
{
    SharedEntry entry;
    const HRESULT result = m_Transaction.AddChild(parent, child.place, child.id, entry);
    if (result == S_OK)
        Fill(child.object, entry);
    return result;
}

void CommitTarget::Fill(IzcsObject** field, const SharedEntry& entry)
{
    // The swap leaves the field's former pointer in the local reference, which releases it on
    // return.
    RefPtr<IzcsObject> object = m_Store.HandleTo(entry);
    std::swap(*field, *object.InOut());
}

} // namespace zcsin
