// What a store's IzcsConfiguration can be asked for.
#pragma once

#include "source/Common/zcsChangeInterfaces.h"
#include "source/Common/zcsStoreInterfaces.h"

struct IzcsFastStorage : IUnknown {
    static constexpr GUID kIID = zcsGuid("{B83F43E3-9303-11D4-AA5D-005004D131EE}");

    virtual HRESULT EnumObjects(IzcsQuery* query, IzcsEnumObject** objects) = 0;
    ZCS_RESERVED_SLOT(4)

    /// Fills `count` places, any of which may stay null.
    virtual HRESULT GetObjects(u32 count, const zcsID* ids, const zcsID* classIDs, IzcsObject** objects) = 0;
};

struct IzcsInternalStorage : IUnknown {
    static constexpr GUID kIID = zcsGuid("{A4AED0CC-2519-4CC4-82DE-5B1034CD53AE}");

    virtual HRESULT GetObject(NeoID number, IzcsObject** object) = 0;
};

struct zcsDictionaryDependency {
    zcsID id;
    i32 version;
    i32 revision;
};

static_assert(sizeof(zcsDictionaryDependency) == 24);

struct IzcsEnumDictionaryDependency : IzcsEnumerator<IzcsEnumDictionaryDependency, zcsDictionaryDependency> {};

struct IzcsDictionaryDependencies : IUnknown {
    static constexpr GUID kIID = zcsGuid("{E918363A-ADCC-4114-A7D9-E711A895A564}");

    virtual HRESULT EnumDependencies(IzcsEnumDictionaryDependency** dependencies) = 0;
};

struct IzcsDictionaryMapping : IUnknown {
    static constexpr GUID kIID = zcsGuid("{541433DB-AAC1-4FE1-B406-05B519ADFDF0}");

    ZCS_RESERVED_SLOT(3)
    virtual HRESULT EnumClassIDs(zcsID dictionaryID, IzcsEnumID** classIDs) = 0;
};

/// Receives the change lists that the store publishes, on the store's own task.
struct IzcsChangeListNotifier : IUnknown {
    static constexpr GUID kIID = zcsGuid("{4BE1CCC8-A732-4EE3-9155-69E66F444818}");

    virtual HRESULT NotifyChanges(IzcsChangeList* changes) = 0;
};

struct IzcsChangeListSource : IUnknown {
    static constexpr GUID kIID = zcsGuid("{CD3758D8-5C55-4437-87F3-C984A33ED422}");

    virtual HRESULT Advise(IzcsChangeListNotifier* listener) = 0;

    /// Once this has returned, the listener is not called.
    virtual HRESULT Unadvise(IzcsChangeListNotifier* listener) = 0;
};

/// The lock that a user holds on the store around a write. This interface also answers for IzcsServerStatus.
struct IzcsTransactionLockCfg : IUnknown {
    static constexpr GUID kIID = zcsGuid("{CC7ADA99-4E02-4F7A-87DA-03549B2BAFC4}");

    virtual HRESULT LockUser(zcsID user) = 0;
    virtual HRESULT UnlockUser(zcsID user) = 0;
};

/// The units in a buffer for an expert's name, the terminator included.
constexpr u32 kExpertNameCapacity = 255;

struct IzcsServerStatus : IUnknown {
    static constexpr GUID kIID = zcsGuid("{2E10153D-D08B-4988-9736-7B8FAD66B673}");

    virtual HRESULT IsBusy(u32* busy) = 0;
    virtual HRESULT GetCurrentExpert(WCHAR* name) = 0;
    virtual HRESULT GetLastPastDueExpert(WCHAR* name) = 0;
};

/// Transactions and change numbers, each by the name of a group of clients.
struct IzcsServerSynchronizedConfiguration : IUnknown {
    static constexpr GUID kIID = zcsGuid("{727CD651-7C49-45DA-883F-8CE07332AE69}");

    /// *canTransact is 1 when the group is now held by that process and thread.
    virtual HRESULT IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID, BOOL* canTransact,
                                                 u32* lastChangeNumber) = 0;
    virtual HRESULT ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID) = 0;
    virtual HRESULT GetCurrentChangeNumber(const WCHAR* group, u32* number) = 0;
    virtual HRESULT IncrementChangeNumber(const WCHAR* group, u32* number) = 0;
    virtual HRESULT SetActiveGroup(const WCHAR* group) = 0;

    /// Hands back a list that the store made for an import or for its experts, to be published.
    virtual HRESULT QueueChanges(IzcsChangeList* changes) = 0;
};

struct IzcsServerSynchronizedConfiguration2 : IzcsServerSynchronizedConfiguration {
    static constexpr GUID kIID = zcsGuid("{2126936C-35AF-46FD-A4FD-760F2AF55C9C}");

    /// Frees the group, whoever holds it. The other arguments are 0.
    virtual HRESULT ReleaseTransaction(const WCHAR* group, u32, u32, u32) = 0;
};

struct IzcsAtomicCommit : IUnknown {
    static constexpr GUID kIID = zcsGuid("{2D20EC82-AB24-4561-951A-303752988AF2}");

    /// Applies all of `changes` or nothing, and hands back what the store changed on its own account.
    virtual HRESULT Commit(IzcsChangeList* changes, IzcsChangeList** storeChanges) = 0;
};

struct IzcsAtomicImport : IUnknown {
    static constexpr GUID kIID = zcsGuid("{21805B17-0C9C-46AA-9726-336F14588EE1}");

    virtual HRESULT Import(void* reserved, const WCHAR* path, IzcsChangeList** changes) = 0;
};

struct IzcsAtomicSynchronize : IUnknown {
    static constexpr GUID kIID = zcsGuid("{1B7D0F57-31DF-4020-8912-02F782676EDA}");

    /// A count of 0 runs every expert.
    virtual HRESULT RunResourceExperts(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size,
                                       const u8* data, IzcsChangeList** changes) = 0;
};

/// The writes of a user who stamps. Each raises the group's change number in the same step on disk as its changes, so
/// that both are kept or neither is, and writes the new number to *changeNumber. A store that lacks this interface
/// can only have the number raised after the write, which may then fail on its own.
struct IzcsStampedWrites : IUnknown {
    static constexpr GUID kIID = zcsGuid("{A97445B6-AD1F-4F2A-B2FF-B8D19183C981}");

    /// Raises the number whatever the list holds.
    virtual HRESULT CommitStamped(IzcsChangeList* changes, const WCHAR* group, u32* changeNumber,
                                  IzcsChangeList** storeChanges) = 0;

    /// Raises the number only when the file changed something, and otherwise leaves *changeNumber alone.
    virtual HRESULT ImportStamped(void* reserved, const WCHAR* path, const WCHAR* group, u32* changeNumber,
                                  IzcsChangeList** changes) = 0;

    /// Raises the number only when the experts changed something, and otherwise gives the current one.
    virtual HRESULT RunResourceExpertsStamped(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size,
                                              const u8* data, const WCHAR* group, u32* changeNumber,
                                              IzcsChangeList** changes) = 0;
};

/// Pays for the object states that only an enumerator keeps alive, from the moment that the store has let them go.
struct IzcsEnumKeeper : IUnknown {
    static constexpr GUID kIID = zcsGuid("{85D8CD62-7658-48E0-8215-DB642C022CDD}");

    /// S_OK to keep `bytes` more until the enumerator and its clones have gone; a failure lets the state go, and the
    /// enumerator skips its object. Called on the task that removed or replaced the object.
    virtual HRESULT Keep(u64 bytes) = 0;
};

/// What a store's object enumerator can be asked for.
struct IzcsEnumKeeping : IUnknown {
    static constexpr GUID kIID = zcsGuid("{A68462C1-37EB-4BC5-BD5D-F5B56448A44E}");

    /// The enumerator and its clones hold the keeper. Until one is set they let such states go.
    virtual HRESULT SetKeeper(IzcsEnumKeeper* keeper) = 0;
};
