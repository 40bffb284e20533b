// The containers in which a change list keeps its records, and what the list's source files share to work on them.
#pragma once

#include "source/Common/zcsCompositeChange.h"
#include "source/Common/zcsOutOfMemory.h"

#include <list>
#include <map>
#include <memory>

/// The records of one class, at most one for an object, in the order of the objects' IDs.
template <typename Record>
using ChangeSection = std::map<zcsID, std::unique_ptr<Record>>;

/// In the order in which they were appended.
using CompositeChanges = std::list<std::unique_ptr<CzcsCompositeChange>>;

/// Takes the place of the record that the section has for the same object. Ascending IDs are filed in constant time.
template <typename Record>
void FileRecord(ChangeSection<Record>& section, std::unique_ptr<Record> record)
{
    const zcsID id = *record->GetObjectID();
    section.insert_or_assign(section.end(), id, std::move(record));
}

/// Null when the section has none for the object.
template <typename Record>
Record* FindRecord(const ChangeSection<Record>& section, const zcsID& id)
{
    const auto entry = section.find(id);
    return entry == section.end() ? nullptr : entry->second.get();
}

template <typename Record>
Record& RecordOf(const std::pair<const zcsID, std::unique_ptr<Record>>& entry)
{
    return *entry.second;
}

inline CzcsCompositeChange& RecordOf(const CompositeChanges::value_type& entry)
{
    return *entry;
}

/// Calls `visit` with each record until one call fails. The result is that failure, or S_OK.
template <typename Iterator, typename Visit>
HRESULT VisitRecords(Iterator first, Iterator last, Visit visit)
{
    for (; first != last; ++first)
        ZCS_RETURN_IF_FAILED(visit(RecordOf(*first)));
    return S_OK;
}

template <typename Records, typename Visit>
HRESULT VisitRecords(const Records& records, Visit visit)
{
    return VisitRecords(records.begin(), records.end(), visit);
}

/// The path of a change list's fault sites.
constexpr const char* kChangeListFile = "source/Common/zcsChangeList";

/// The two places at which recording a change can be made to fail.
struct RecordingSites {
    constexpr RecordingSites(int createNumber, int fileNumber)
        : create(kChangeListFile, createNumber), file(kChangeListFile, fileNumber)
    {}

    template <typename Record>
    HRESULT File(ChangeSection<Record>& section, std::unique_ptr<Record> record) const
    {
        file.Pass();
        FileRecord(section, std::move(record));
        return S_OK;
    }

    AllocationSite create;
    GrowthSite file;
};
