// The store and the server compile the same headers, so a slot that moved would pass every other test.

#include "source/Common/zcsStoreServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

/// On this ABI a pointer to a virtual member holds one more than the operation's offset in the table.
template <typename Member>
std::size_t SlotOf(Member member)
{
    // Mirrors a pointer to member function as two machine words, of which only the first is used
    // here.
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    // A representation of another size stops the build here instead of yielding wrong slot
    // numbers.
    static_assert(sizeof member == sizeof representation);
    // The bytes are copied because the language has no cast from a pointer to member to an
    // integer.
    std::memcpy(&representation, &member, sizeof representation);
    // An even word belongs to a function that is not virtual and has no slot. The check only
    // reports this, so the number returned in that case has no meaning.
    EXPECT_EQ(representation.pointer % 2, 1u) << "not a virtual operation";
    // With 8-byte pointers, the operation in slot 3 lies at offset 24 and is held as 25, and (25 -
    // 1) / 8 gives 3.
    return (representation.pointer - 1) / sizeof(void*);
}

// Holds plain numbers, so that operations with different signatures fit in one array.
struct Slot {
    const char* name;
    std::size_t slot;
    std::size_t expected;
};

template <typename Member>
Slot Row(const char* name, Member member, std::size_t expected)
{
    return {name, SlotOf(member), expected};
}

// Needs a name without overloads in its interface, since Member cannot be deduced from &member
// otherwise. An operation that is renamed or removed no longer compiles here, and #member supplies
// the name that a failing row prints.
#define SLOT(member, expected) Row(#member, &member, expected)

TEST(StoreInterfaces, KeepTheirOperationsInTheirSlots)
{
    // Counting starts at 0 with the three IUnknown operations, so an interface's own begin at 3.
    // Where the numbers jump, as from 14 to 16 in IzcsObject, the slot between still takes up its
    // place in the table, and dropping it from the interface would move those that follow. Only
    // the position is compared: a changed signature in the same slot passes.
    const Slot slots[] = {
        SLOT(IUnknown::QueryInterface, 0),
        SLOT(IUnknown::AddRef, 1),
        SLOT(IUnknown::Release, 2),

        SLOT(IzcsConfiguration::CreateQuery, 6),
        SLOT(IzcsConfiguration::CreateQuery2, 7),
        SLOT(IzcsConfiguration::GetClass, 8),
        SLOT(IzcsConfiguration::EnumObjectIDs, 9),
        SLOT(IzcsConfiguration::ExportToFile, 14),
        SLOT(IzcsConfiguration::GetObject, 22),
        SLOT(IzcsConfiguration::EnumObjectIDs2, 30),

        SLOT(IzcsObject::GetID, 3),
        SLOT(IzcsObject::GetClass, 4),
        SLOT(IzcsObject::SetI32, 10),
        SLOT(IzcsObject::SetU32, 11),
        SLOT(IzcsObject::SetF64, 12),
        SLOT(IzcsObject::SetGuid, 13),
        SLOT(IzcsObject::SetString, 14),
        SLOT(IzcsObject::SetReference, 16),
        SLOT(IzcsObject::SetI32Array, 17),
        SLOT(IzcsObject::SetU32Array, 18),
        SLOT(IzcsObject::SetF64Array, 19),
        SLOT(IzcsObject::SetGuidArray, 20),
        SLOT(IzcsObject::SetStringArray, 21),
        SLOT(IzcsObject::SetReferenceArray, 22),
        SLOT(IzcsObject::GetI32, 23),
        SLOT(IzcsObject::GetU32, 24),
        SLOT(IzcsObject::GetF64, 25),
        SLOT(IzcsObject::GetGuid, 26),
        SLOT(IzcsObject::GetString, 27),
        SLOT(IzcsObject::GetBlob, 28),
        SLOT(IzcsObject::GetReference, 29),
        SLOT(IzcsObject::GetI32Array, 30),
        SLOT(IzcsObject::GetU32Array, 31),
        SLOT(IzcsObject::GetF64Array, 32),
        SLOT(IzcsObject::GetGuidArray, 33),
        SLOT(IzcsObject::GetStringArray, 34),
        SLOT(IzcsObject::GetReferences, 35),
        SLOT(IzcsObject::GetConfiguration, 42),
        SLOT(IzcsObject::GetAttributeDefinition, 45),
        SLOT(IzcsAttributeDefinition::GetType, 5),

        SLOT(IzcsBlob::SetData, 3),
        SLOT(IzcsBlob::ReadData, 4),
        SLOT(IzcsClientBlob::SetData, 8),

        SLOT(IzcsPersistStream::Save, 3),
        SLOT(IzcsFastStorage::EnumObjects, 3),
        SLOT(IzcsFastStorage::GetObjects, 5),
        SLOT(IzcsInternalStorage::GetObject, 3),
        SLOT(IzcsFastObject::GetReferencesOfClass, 4),

        SLOT(IzcsQuery::AddI32Condition, 3),
        SLOT(IzcsQuery::AddU32Condition, 4),
        SLOT(IzcsQuery::AddF64Condition, 5),
        SLOT(IzcsQuery::AddStringCondition, 6),
        SLOT(IzcsQuery::AddGuidCondition, 7),
        SLOT(IzcsQuery2::AddStringCondition2, 8),

        SLOT(IzcsEnumObject::Next, 3),
        SLOT(IzcsEnumObject::Skip, 4),
        SLOT(IzcsEnumObject::Reset, 5),
        SLOT(IzcsEnumObject::Clone, 6),
        SLOT(IzcsEnumID::Next, 3),
        SLOT(IzcsEnumID::Skip, 4),
        SLOT(IzcsEnumID::Reset, 5),
        SLOT(IzcsEnumID::Clone, 6),
        SLOT(IzcsEnumDictionaryDependency::Next, 3),
        SLOT(IzcsEnumDictionaryDependency::Reset, 5),

        SLOT(IzcsDictionaryDependencies::EnumDependencies, 3),
        SLOT(IzcsDictionaryMapping::EnumClassIDs, 4),
        SLOT(IzcsChangeListSource::Advise, 3),
        SLOT(IzcsChangeListSource::Unadvise, 4),
        SLOT(IzcsChangeListNotifier::NotifyChanges, 3),
        SLOT(IzcsTransactionLockCfg::LockUser, 3),
        SLOT(IzcsTransactionLockCfg::UnlockUser, 4),
        SLOT(IzcsServerStatus::IsBusy, 3),
        SLOT(IzcsServerStatus::GetCurrentExpert, 4),
        SLOT(IzcsServerStatus::GetLastPastDueExpert, 5),

        SLOT(IzcsServerSynchronizedConfiguration::IsClientTransactionAvailable, 3),
        SLOT(IzcsServerSynchronizedConfiguration::ClientTransactionComplete, 4),
        SLOT(IzcsServerSynchronizedConfiguration::GetCurrentChangeNumber, 5),
        SLOT(IzcsServerSynchronizedConfiguration::IncrementChangeNumber, 6),
        SLOT(IzcsServerSynchronizedConfiguration::SetActiveGroup, 7),
        SLOT(IzcsServerSynchronizedConfiguration::QueueChanges, 8),
        SLOT(IzcsServerSynchronizedConfiguration2::ReleaseTransaction, 9),

        SLOT(IzcsAtomicCommit::Commit, 3),
        SLOT(IzcsAtomicImport::Import, 3),
        SLOT(IzcsAtomicSynchronize::RunResourceExperts, 3),
    };
    // The loop goes on after a mismatch, so an operation inserted into an interface shows as a run
    // of rows that are one too high.
    for (const auto& [name, slot, expected] : slots)
        EXPECT_EQ(slot, expected) << name;
}

} // namespace
