// The saved change list, in the primitives of the binary stream format. A clean list has no saved form.
//
//     list      := U32 1, U32 change number, String group name, source,
//                  many(add), many(add-child), many(modify), many(remove), many(composite)
//     source    := U32 kind, GUID id, String name
//     many(X)   := U32 n, n x X                      by ascending object ID; composites in the order appended
//     add       := U32 0, GUID class, GUID object, U32 flag
//     add-child := U32 1, GUID parent, GUID child, U32 n, n x (AttributeID, I32)
//     remove    := U32 2, GUID object, GUID class, I32 last result
//     modify    := U32 3, GUID object, GUID class, I32 last result, U32 out value, U32 silent,
//                  U32 n, n x (AttributeID, value)
//     composite := U32 4, list
//
// A reader takes a tag that it does not know for an entry without a body. The first four sections know the tags 0 to 3
// and refuse each other's; the last knows only 4.
#include "source/Common/zcsChangeList.h"

#include "ku/qlb/ByteOrder.h"

namespace {

constexpr u32 kVersion = 1;
constexpr u32 kChangeNumberOffset = sizeof kVersion;

/// By tag.
constexpr GrowthSite kSecondEntrySites[] = {
    {kChangeListFile, 1545}, {kChangeListFile, 1554}, {kChangeListFile, 1563},
    {kChangeListFile, 1572}, {kChangeListFile, 1636},
};

template <typename Record>
HRESULT SaveSection(const ChangeSection<Record>& section, IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteU32(section.size()));
    return VisitRecords(section, [&](Record& record) { return record.Save(stream); });
}

/// Leaves out the lists that have become clean since they were appended.
HRESULT SaveComposites(const CompositeChanges& composites, IzcsOutputStream* stream)
{
    ku::qlb::Vector<CzcsChange*> dirty;
    for (const auto& record : composites) {
        if (record->GetChangeList()->IsDirty() != S_FALSE)
            dirty.push_back(record.get());
    }

    ZCS_RETURN_IF_FAILED(stream->WriteU32(dirty.size()));
    for (CzcsChange* record : dirty) {
        // S_FALSE: another thread cleared the list after it was counted.
        if (const HRESULT result = record->Save(stream); result != S_OK)
            return FAILED(result) ? result : E_FAIL;
    }
    return S_OK;
}

/// Calls `loadEntry` with the tag and the index of each entry. Every round uses bytes up, whatever the count claims.
template <typename LoadEntry>
HRESULT LoadEntries(IzcsInputStream* stream, LoadEntry loadEntry)
{
    u32 count;
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&count));
    for (u32 index = 0; index < count; ++index) {
        u32 tag;
        ZCS_RETURN_IF_FAILED(stream->ReadU32(&tag));
        ZCS_RETURN_IF_FAILED(loadEntry(tag, index));
    }
    return S_OK;
}

} // namespace

HRESULT CzcsChangeList::Save(IzcsOutputStream* stream)
{
    const std::scoped_lock guard(m_Lock);
    if (IsDirty() != S_OK)
        return S_FALSE;

    ZCS_RETURN_IF_FAILED(stream->WriteU32(kVersion));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(m_ChangeNumber));
    ZCS_RETURN_IF_FAILED(stream->WriteString(GroupName()));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(m_Source.kind));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(m_Source.id));
    ZCS_RETURN_IF_FAILED(stream->WriteString(m_Source.name));

    ZCS_RETURN_IF_FAILED(SaveSection(m_Added, stream));
    ZCS_RETURN_IF_FAILED(SaveSection(m_AddedChildren, stream));
    ZCS_RETURN_IF_FAILED(SaveSection(m_Modified, stream));
    ZCS_RETURN_IF_FAILED(SaveSection(m_Removed, stream));
    return SaveComposites(m_Composites, stream);
}

HRESULT CzcsChangeList::Load(IzcsInputStream* stream)
{
    const std::scoped_lock guard(m_Lock);
    return LoadAtDepth(stream, 0);
}

HRESULT CzcsChangeList::LoadAtDepth(IzcsInputStream* stream, u32 depth)
{
    ZCS_RETURN_IF_FAILED(LoadHeader(stream));
    ZCS_RETURN_IF_FAILED(LoadChanges(m_Added, stream));
    ZCS_RETURN_IF_FAILED(LoadChanges(m_AddedChildren, stream));
    ZCS_RETURN_IF_FAILED(LoadChanges(m_Modified, stream));
    ZCS_RETURN_IF_FAILED(LoadChanges(m_Removed, stream));
    return LoadChanges(m_Composites, stream, depth + 1);
}

HRESULT CzcsChangeList::LoadHeader(IzcsInputStream* stream)
{
    u32 version;
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&version));
    if (version != kVersion)
        return ZCS_E_CHANGE_LIST_VERSION;

    AllocPtr<WCHAR> text;
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&m_ChangeNumber));
    ZCS_RETURN_IF_FAILED(stream->ReadString(text.Out()));
    SetGroupNameOrNone(text.Get());

    ZCS_RETURN_IF_FAILED(stream->ReadU32(&m_Source.kind));
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&m_Source.id));
    ZCS_RETURN_IF_FAILED(stream->ReadString(text.Out()));
    SetSourceName(text.Get());
    return S_OK;
}

template <typename Record>
HRESULT CzcsChangeList::LoadChanges(ChangeSection<Record>& section, IzcsInputStream* stream)
{
    ku::qlb::Vector<zcsID> newIDs;
    const auto loadEntry = [&](u32 tag, u32 index) {
        if (tag != Record::kTag)
            return tag < kCompositeTag ? E_FAIL : S_OK;

        auto record = std::make_unique<Record>();
        const HRESULT result = record->Load(stream);
        if (index == 1)
            kSecondEntrySites[Record::kTag].Pass();

        const std::size_t held = section.size();
        newIDs.push_back(*record->GetObjectID());
        section.File(std::move(record));
        if (section.size() == held)
            newIDs.pop_back();
        return result;
    };

    try {
        return LoadEntries(stream, loadEntry);
    } catch (const std::bad_alloc&) {
        for (const zcsID& id : newIDs)
            section.erase(id);
        zcsReportOutOfMemory(
            "HRESULT CzcsChangeList::LoadChanges(std::map<zcsID, CzcsChange*, std::less<zcsID>, std::allocator<std::pair<const zcsID, CzcsChange*> > >&, IzcsInputStream*)");
        return E_OUTOFMEMORY;
    }
}

HRESULT CzcsChangeList::LoadChanges(CompositeChanges& composites, IzcsInputStream* stream, u32 depth)
{
    constexpr const char* kSignature =
        "HRESULT CzcsChangeList::LoadChanges(std::list<CzcsChange*, std::allocator<CzcsChange*> >&, IzcsInputStream*)";
    return CatchOutOfMemory(kSignature, [&] {
        std::list<std::unique_ptr<CzcsCompositeChange>> loaded;
        const HRESULT outcome = LoadEntries(stream, [&](u32 tag, u32 index) {
            if (tag != kCompositeTag)
                return S_OK;

            auto record = std::make_unique<CzcsCompositeChange>(depth);
            const HRESULT result = record->Load(stream);
            if (index == 1)
                kSecondEntrySites[kCompositeTag].Pass();
            if (record->GetChangeList())
                loaded.push_back(std::move(record));
            return result;
        });
        if (!loaded.empty()) {
            auto& held = composites.Fill();
            held.splice(held.end(), loaded);
        }
        return outcome;
    });
}

HRESULT zcsSetChangeListBufferChangeNumber(u8* buffer, u32 changeNumber)
{
    if (!buffer)
        return E_POINTER;
    if (ku::qlb::LoadLittleEndian<u32>(buffer) != kVersion)
        return ZCS_E_CHANGE_LIST_VERSION;
    ku::qlb::StoreLittleEndian(changeNumber, buffer + kChangeNumberOffset);
    return S_OK;
}
