// The reference store behind a wrapper that lets a test see its calls, and make it do what it never does.
#pragma once

#include "ku/qlb/osdep/SharedLibrary.h"
#include "source/Common/zcsEnumObjectSequence.h"
#include "source/Common/zcsStoreServices.h"
#include "source/Servers/stub2/zcs3.h"
#include "tests/support/ClientList.h"
#include "tests/support/TempRoot.h"

#include <symLib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <set>

using Calls = std::vector<std::string>;

/// The calls made so far, from any thread, each as a short text.
class CallLog {
public:
    using Intercept = std::function<HRESULT(const std::string& call)>;

    /// Records a call, and answers with the failure that is to take its place, if any.
    HRESULT Note(const std::string& call)
    {
        std::unique_lock guard(m_Lock);
        m_Calls.push_back(call);
        const Intercept intercept = m_Intercept;
        guard.unlock();
        return intercept ? intercept(call) : S_OK;
    }

    Calls Take()
    {
        const std::scoped_lock guard(m_Lock);
        return std::exchange(m_Calls, {});
    }

    /// Runs on the caller's thread, before each later call.
    void Before(Intercept intercept)
    {
        const std::scoped_lock guard(m_Lock);
        m_Intercept = std::move(intercept);
    }

    void Fail(const std::string& failing, HRESULT result)
    {
        Before([=](const std::string& call) { return call == failing ? result : S_OK; });
    }

private:
    std::mutex m_Lock;
    Calls m_Calls;         // guarded by m_Lock
    Intercept m_Intercept; // guarded by m_Lock
};

template <typename Interface, typename Item>
class WrappedEnumerator final : public RefCounted<Interface> {
public:
    WrappedEnumerator(RefPtr<Interface> real, CallLog& log) : m_Real(std::move(real)), m_Log(log) {}

    HRESULT Next(u32 count, Item* items, u32* fetched) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("next " + std::to_string(count)));
        return m_Real->Next(count, items, fetched);
    }

    /// The real one's keeper is the wrapper's too.
    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return iid == IzcsEnumKeeping::kIID ? m_Real->QueryInterface(iid, out) : E_NOTIMPL;
    }

    HRESULT Skip(u32 count) override { return m_Real->Skip(count); }
    HRESULT Reset() override { return m_Real->Reset(); }
    HRESULT Clone(Interface**) override { return E_NOTIMPL; }

private:
    const RefPtr<Interface> m_Real;
    CallLog& m_Log;
};

/// A list of the store's own that cannot save itself. Everything else it passes on to a list that can.
class UnsavableList final : public RefCounted<IzcsChangeList> {
public:
    explicit UnsavableList(RefPtr<IzcsChangeList> real) : m_Real(std::move(real)) {}

    HRESULT Save(IzcsOutputStream*) override { return E_ACCESSDENIED; }

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerQuery<IzcsChangeList>(this, iid, out); }
    HRESULT GetSource(_zcsChangeSource* source) override { return m_Real->GetSource(source); }
    HRESULT SetSource(_zcsChangeSource source) override { return m_Real->SetSource(source); }
    HRESULT IsDirty() override { return m_Real->IsDirty(); }
    HRESULT AppendAddObject(IzcsObject* object, BOOL flag) override { return m_Real->AppendAddObject(object, flag); }
    HRESULT AppendAddChildObject(IzcsObject* parent, IzcsObject* child, u32 length,
                                 const _zcsChildPathEntry* path) override
    {
        return m_Real->AppendAddChildObject(parent, child, length, path);
    }
    HRESULT AppendRemoveObject(IzcsObject* object) override { return m_Real->AppendRemoveObject(object); }
    HRESULT AppendRemoveObjectID(zcsID id, zcsID classID) override { return m_Real->AppendRemoveObjectID(id, classID); }
    HRESULT AppendModifyObject(IzcsObject* object, zcsAttributeID attribute, const _zcsValue* oldValue,
                               const _zcsValue* newValue, BOOL silent) override
    {
        return m_Real->AppendModifyObject(object, attribute, oldValue, newValue, silent);
    }
    HRESULT AppendChanges(IzcsChangeList* other) override { return m_Real->AppendChanges(other); }
    HRESULT RemoveConflicts(IzcsChangeList* other) override { return m_Real->RemoveConflicts(other); }
    HRESULT ApplyChanges(IzcsChangeTarget* target) override { return m_Real->ApplyChanges(target); }
    HRESULT RevertChanges(IzcsChangeTarget* target) override { return m_Real->RevertChanges(target); }
    HRESULT CascadeChanges(IzcsChangeCascader* cascader, IzcsChangeList** followOn) override
    {
        return m_Real->CascadeChanges(cascader, followOn);
    }
    HRESULT NotifyChanges(IzcsChangeNotify* sink) override { return m_Real->NotifyChanges(sink); }
    HRESULT DumpChanges(IzcsChangeDumper* dumper) override { return m_Real->DumpChanges(dumper); }
    HRESULT ClearChanges() override { return m_Real->ClearChanges(); }
    HRESULT QueryRemovedObject(IzcsObject* object) override { return m_Real->QueryRemovedObject(object); }
    HRESULT QueryDirtyObject(IzcsObject* object) override { return m_Real->QueryDirtyObject(object); }
    HRESULT EnumDirtyObjects(IzcsEnumObject** objects) override { return m_Real->EnumDirtyObjects(objects); }
    HRESULT Enable(BOOL enabled) override { return m_Real->Enable(enabled); }
    HRESULT Lock(BOOL take) override { return m_Real->Lock(take); }
    HRESULT Load(IzcsInputStream* stream) override { return m_Real->Load(stream); }
    HRESULT GetChangeNumber(u32* number) override { return m_Real->GetChangeNumber(number); }
    HRESULT SetChangeNumber(u32 number) override { return m_Real->SetChangeNumber(number); }
    HRESULT GetGroupName(WCHAR** name) override { return m_Real->GetGroupName(name); }
    HRESULT SetGroupName(const WCHAR* name) override { return m_Real->SetGroupName(name); }
    HRESULT Compact() override { return m_Real->Compact(); }
    HRESULT MergeChanges(IzcsChangeList* other) override { return m_Real->MergeChanges(other); }
    HRESULT RemoveModifyObjectChange(IzcsObject* object) override { return m_Real->RemoveModifyObjectChange(object); }

private:
    const RefPtr<IzcsChangeList> m_Real;
};

/// What the binding hands out for as long as this object lives. It fails the test if a reference is left on the store,
/// its objects or its enumerators.
class WrappedStore final : public IzcsConfiguration,
                           public IzcsFastStorage,
                           public IzcsDictionaryMapping,
                           public IzcsTransactionLockCfg,
                           public IzcsServerStatus,
                           public IzcsServerSynchronizedConfiguration2,
                           public IzcsAtomicCommit,
                           public IzcsAtomicImport,
                           public IzcsAtomicSynchronize,
                           public IzcsStampedWrites {
public:
    WrappedStore(const TempRoot& root, CallLog& log) : m_Log(log), m_Module(Install(root), true, false)
    {
        zcsStartupOptions none;
        reinterpret_cast<decltype(&Open)>(m_Module.getFunctionPointer(kEntry, false))(&none, m_Real.Out());
        s_Current = this;
        symAdd(sysSymTbl, kEntry, reinterpret_cast<void*>(&Open));
    }

    ~WrappedStore()
    {
        symRemove(sysSymTbl, kEntry);
        handedBack.reset();
        EXPECT_EQ(m_References, 0u);
        EXPECT_EQ(m_Real.Detach()->Release(), 0u);
    }

    template <typename Service>
    RefPtr<Service> Real() const
    {
        RefPtr<Service> service;
        EXPECT_EQ(Query(m_Real.Get(), service), S_OK);
        return service;
    }

    /// Commits behind the server's back.
    void Seed(const ClientList& list) const
    {
        RefPtr<IzcsChangeList> own;
        ASSERT_EQ(Real<IzcsAtomicCommit>()->Commit(list.Loaded().Get(), own.Out()), S_OK);
    }

    bool Holds(u32 number) const
    {
        const zcsID id = Id(number);
        RefPtr<IzcsObject> object;
        return m_Real->GetObject(&id, object.Out()) == S_OK;
    }

    u32 AddRef() override { return ++m_References; }
    u32 Release() override { return --m_References; }
    u32 References() const { return m_References; }

    u32 busy = 0;
    std::set<GUID> missing;                           ///< interfaces that are not offered
    IzcsObject* standIn = nullptr;                    ///< is handed out for its ID, and after every selection
    std::optional<RefPtr<IzcsChangeList>> handedBack; ///< in place of the list of a commit, import or expert run
    std::function<void(IzcsChangeList*)> seeCommit;   ///< is shown the list of each commit first
    std::function<void(const zcsStartupOptions&)> seeOptions;

private:
    static constexpr const char* kEntry = "zcsGetConfiguration2_zcsin";

    static ku::qlb::String Install(const TempRoot& root)
    {
        std::filesystem::create_symlink(MODULE_zcsin, root.Host("/c/ku-rt/system/zcsin.out"));
        std::filesystem::create_directories(root.Host("/c/ku-rt/exchange"));
        root.Install(SOURCE_ROOT "/tests/support/all-types.json", "/c/ku-rt/system/dictionaries/all-types.json");
        return u"/c/ku-rt/system/zcsin.out";
    }

    static HRESULT Open(zcsStartupOptions* options, IzcsConfiguration** configuration)
    {
        if (s_Current->seeOptions)
            s_Current->seeOptions(*options);
        ZCS_RETURN_IF_FAILED(s_Current->m_Log.Note("open"));
        *configuration = zcsAddRef<IzcsConfiguration>(s_Current);
        return S_OK;
    }

    static std::string Narrow(const WCHAR* text) { return ku::qlb::NarrowString(text).c_str(); }

    template <typename Item, typename Interface>
    HRESULT Wrap(HRESULT result, Interface** enumerator)
    {
        ZCS_RETURN_IF_FAILED(result);
        RefPtr<Interface> real;
        *real.Out() = *enumerator;
        *enumerator = MakeRef<WrappedEnumerator<Interface, Item>>(real, m_Log).Detach();
        return result;
    }

    void PutStandIn(const zcsID& id, IzcsObject** object) const
    {
        if (zcsID own; standIn && standIn->GetID(&own) == S_OK && own == id)
            *object = zcsAddRef(standIn);
    }

    HRESULT HandBack(HRESULT result, IzcsChangeList** changes) const
    {
        if (handedBack) {
            RefPtr<IzcsChangeList> other = *handedBack;
            std::swap(*changes, *other.InOut());
        }
        return result;
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        *out = nullptr;
        if (missing.contains(iid))
            return E_NOINTERFACE;
        const HRESULT own =
            AnswerQuery<IzcsFastStorage, IzcsDictionaryMapping, IzcsTransactionLockCfg, IzcsServerStatus,
                        IzcsServerSynchronizedConfiguration, IzcsServerSynchronizedConfiguration2, IzcsAtomicCommit,
                        IzcsAtomicImport, IzcsAtomicSynchronize, IzcsStampedWrites>(this, iid, out);
        return own == S_OK ? own : m_Real->QueryInterface(iid, out);
    }

    HRESULT CreateQuery(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) override
    {
        m_Log.Note("query");
        return m_Real->CreateQuery(classID, flag, combine, query);
    }

    HRESULT CreateQuery2(zcsID classID, i32 flag, i32 combine, IzcsQuery** query) override
    {
        m_Log.Note("query2");
        return m_Real->CreateQuery2(classID, flag, combine, query);
    }

    HRESULT EnumObjectIDs(IzcsQuery* query, IzcsEnumID** ids) override
    {
        m_Log.Note("ids");
        return Wrap<zcsID>(m_Real->EnumObjectIDs(query, ids), ids);
    }

    HRESULT EnumObjectIDs2(IzcsQuery* query, IzcsEnumID** ids) override
    {
        m_Log.Note("ids2");
        return Wrap<zcsID>(m_Real->EnumObjectIDs2(query, ids), ids);
    }

    HRESULT GetClass(const zcsID* id, IzcsObject** classObject) override
    {
        *classObject = nullptr;
        PutStandIn(*id, classObject);
        return *classObject ? S_OK : m_Real->GetClass(id, classObject);
    }

    HRESULT GetObject(const zcsID* id, IzcsObject** object) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("get"));
        *object = nullptr;
        PutStandIn(*id, object);
        return *object ? S_OK : m_Real->GetObject(id, object);
    }

    HRESULT ExportToFile(u32 count, const zcsID* ids, const WCHAR* path) override
    {
        m_Log.Note("export " + std::to_string(count));
        return m_Real->ExportToFile(count, ids, path);
    }

    HRESULT GetObjects(u32 count, const zcsID* ids, const zcsID* classIDs, IzcsObject** objects) override
    {
        ZCS_RETURN_IF_FAILED(Real<IzcsFastStorage>()->GetObjects(count, ids, classIDs, objects));
        for (u32 i = 0; i < count; ++i)
            PutStandIn(ids[i], &objects[i]);
        return S_OK;
    }

    HRESULT EnumObjects(IzcsQuery* query, IzcsEnumObject** objects) override
    {
        RefPtr<IzcsEnumObject> selected;
        ZCS_RETURN_IF_FAILED(Real<IzcsFastStorage>()->EnumObjects(query, selected.Out()));
        if (standIn) {
            std::vector<RefPtr<IzcsObject>> held;
            for (RefPtr<IzcsObject> object; selected->Next(1, object.Out(), nullptr) == S_OK;)
                held.push_back(object);
            held.emplace_back(standIn);
            std::vector<IzcsObject*> all(held.size());
            std::ranges::transform(held, all.begin(), &RefPtr<IzcsObject>::Get);
            selected = MakeRef<CzcsEnumObjectSequence<decltype(all)>>(all);
        }
        *objects = selected.Detach();
        return Wrap<IzcsObject*>(S_OK, objects);
    }

    HRESULT EnumClassIDs(zcsID dictionaryID, IzcsEnumID** classIDs) override
    {
        return Wrap<zcsID>(Real<IzcsDictionaryMapping>()->EnumClassIDs(dictionaryID, classIDs), classIDs);
    }

    HRESULT LockUser(zcsID user) override { return m_Log.Note("lock " + std::to_string(user.Data1)); }
    HRESULT UnlockUser(zcsID user) override { return m_Log.Note("unlock " + std::to_string(user.Data1)); }

    HRESULT IsBusy(u32* out) override
    {
        *out = busy;
        return S_OK;
    }

    HRESULT GetCurrentExpert(WCHAR* name) override { return PutName(u'C', name); }
    HRESULT GetLastPastDueExpert(WCHAR* name) override { return PutName(u'P', name); }

    static HRESULT PutName(WCHAR letter, WCHAR* name)
    {
        name[0] = letter;
        name[1] = 0;
        return S_OK;
    }

    RefPtr<IzcsServerSynchronizedConfiguration2> Groups() const { return Real<IzcsServerSynchronizedConfiguration2>(); }

    // These two are noted once the store has answered, so that a test can hold a request there.

    HRESULT IsClientTransactionAvailable(const WCHAR* group, DWORD process, DWORD thread, BOOL* granted,
                                         u32* number) override
    {
        const HRESULT result = Groups()->IsClientTransactionAvailable(group, process, thread, granted, number);
        m_Log.Note("begin " + Narrow(group));
        return result;
    }

    HRESULT ClientTransactionComplete(const WCHAR* group, DWORD process, DWORD thread) override
    {
        const HRESULT result = Groups()->ClientTransactionComplete(group, process, thread);
        m_Log.Note("end " + Narrow(group));
        return result;
    }

    HRESULT GetCurrentChangeNumber(const WCHAR* group, u32* number) override
    {
        return Groups()->GetCurrentChangeNumber(group, number);
    }

    HRESULT IncrementChangeNumber(const WCHAR* group, u32* number) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("increment " + Narrow(group)));
        return Groups()->IncrementChangeNumber(group, number);
    }

    HRESULT SetActiveGroup(const WCHAR*) override { return E_NOTIMPL; }

    HRESULT QueueChanges(IzcsChangeList* changes) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("queue"));
        return Groups()->QueueChanges(changes);
    }

    HRESULT ReleaseTransaction(const WCHAR* group, u32, u32, u32) override
    {
        m_Log.Note("release " + Narrow(group));
        return Groups()->ReleaseTransaction(group, 0, 0, 0);
    }

    HRESULT Commit(IzcsChangeList* changes, IzcsChangeList** storeChanges) override
    {
        if (seeCommit)
            seeCommit(changes);
        ZCS_RETURN_IF_FAILED(m_Log.Note("commit"));
        return HandBack(Real<IzcsAtomicCommit>()->Commit(changes, storeChanges), storeChanges);
    }

    HRESULT Import(void* reserved, const WCHAR* path, IzcsChangeList** changes) override
    {
        return HandBack(Real<IzcsAtomicImport>()->Import(reserved, path, changes), changes);
    }

    HRESULT RunResourceExperts(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size, const u8* data,
                               IzcsChangeList** changes) override
    {
        ZCS_RETURN_IF_FAILED(
            m_Log.Note("experts " + std::to_string(count) + " " + (data ? std::to_string(size) : "-")));
        const auto real = Real<IzcsAtomicSynchronize>();
        return HandBack(real->RunResourceExperts(reserved, forObjects, count, ids, size, data, changes), changes);
    }

    // The stamped writes are noted as the plain ones, with the group behind.

    HRESULT CommitStamped(IzcsChangeList* changes, const WCHAR* group, u32* changeNumber,
                          IzcsChangeList** storeChanges) override
    {
        if (seeCommit)
            seeCommit(changes);
        ZCS_RETURN_IF_FAILED(m_Log.Note("commit " + Narrow(group)));
        const auto real = Real<IzcsStampedWrites>();
        return HandBack(real->CommitStamped(changes, group, changeNumber, storeChanges), storeChanges);
    }

    HRESULT ImportStamped(void* reserved, const WCHAR* path, const WCHAR* group, u32* changeNumber,
                          IzcsChangeList** changes) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("import " + Narrow(group)));
        const auto real = Real<IzcsStampedWrites>();
        return HandBack(real->ImportStamped(reserved, path, group, changeNumber, changes), changes);
    }

    HRESULT RunResourceExpertsStamped(void* reserved, BOOL forObjects, u32 count, const zcsID* ids, u32 size,
                                      const u8* data, const WCHAR* group, u32* changeNumber,
                                      IzcsChangeList** changes) override
    {
        ZCS_RETURN_IF_FAILED(m_Log.Note("experts " + std::to_string(count) + " " + (data ? std::to_string(size) : "-") +
                                        " " + Narrow(group)));
        const auto real = Real<IzcsStampedWrites>();
        return HandBack(
            real->RunResourceExpertsStamped(reserved, forObjects, count, ids, size, data, group, changeNumber, changes),
            changes);
    }

    static inline WrappedStore* s_Current = nullptr;

    CallLog& m_Log;
    const ku::qlb::osdep::SharedLibrary m_Module;
    RefPtr<IzcsConfiguration> m_Real;
    std::atomic<u32> m_References = 0;
};
