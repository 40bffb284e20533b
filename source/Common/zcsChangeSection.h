// The containers in which a change list keeps its records, and what the list's source files share to work on them.
#pragma once

#include "source/Common/zcsCompositeChange.h"
#include "source/Common/zcsOutOfMemory.h"

#include <list>
#include <map>
#include <memory>

/// A container that a list allocates with its first record. A saved list may nest a great many lists that each hold
/// little, and empty containers would cost them more than their bytes. Reading an empty one allocates nothing.
template <typename Container>
class LazyContainer {
public:
    bool empty() const { return !m_Held || m_Held->empty(); }
    std::size_t size() const { return m_Held ? m_Held->size() : 0; }
    auto begin() const { return Held().begin(); }
    auto end() const { return Held().end(); }
    auto rbegin() const { return Held().rbegin(); }
    auto rend() const { return Held().rend(); }

    /// Gives the memory back.
    void clear() { m_Held.reset(); }

    /// Null while nothing has been put in.
    Container* Get() { return m_Held.get(); }

    /// Allocates the container if need be, which throws std::bad_alloc.
    Container& Fill()
    {
        if (!m_Held)
            m_Held = std::make_unique<Container>();
        return *m_Held;
    }

protected:
    const Container& Held() const
    {
        static const Container kNone;
        return m_Held ? *m_Held : kNone;
    }

private:
    std::unique_ptr<Container> m_Held;
};

/// The records of one class, at most one for an object, in the order of the objects' IDs.
template <typename Record>
class ChangeSection : public LazyContainer<std::map<zcsID, std::unique_ptr<Record>>> {
public:
    bool contains(const zcsID& id) const { return Find(id) != nullptr; }

    /// Null when the section has none for the object.
    Record* Find(const zcsID& id) const
    {
        const auto entry = this->Held().find(id);
        return entry == this->end() ? nullptr : entry->second.get();
    }

    std::size_t erase(const zcsID& id)
    {
        auto* records = this->Get();
        return records ? records->erase(id) : 0;
    }

    /// Takes the place of the record that the section has for the same object. Ascending IDs are filed in constant
    /// time. Throws std::bad_alloc.
    void File(std::unique_ptr<Record> record)
    {
        auto& records = this->Fill();
        const zcsID id = *record->GetObjectID();
        records.insert_or_assign(records.end(), id, std::move(record));
    }
};

/// In the order in which they were appended.
using CompositeChanges = LazyContainer<std::list<std::unique_ptr<CzcsCompositeChange>>>;

template <typename Record>
Record& RecordOf(const std::pair<const zcsID, std::unique_ptr<Record>>& entry)
{
    return *entry.second;
}

inline CzcsCompositeChange& RecordOf(const std::unique_ptr<CzcsCompositeChange>& entry)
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
        section.File(std::move(record));
        return S_OK;
    }

    AllocationSite create;
    GrowthSite file;
};
