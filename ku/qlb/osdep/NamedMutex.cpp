#include "ku/qlb/osdep/NamedMutex.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/Mutex.h"
#include "ku/qlb/RefCountedThreadSafePolicy.h"
#include "ku/qlb/osdep/Thread.h"

#include <map>
#include <memory>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/Mutex";
constexpr i32 kNotOpenLine = 201;

struct MutexGlobalStatics : RefCountedThreadSafePolicy {
    /// Lives while its name is open, and after the last closing for as long as a task holds its mutex or is on the way
    /// to take it, so that the holder can still give it up to a task that waits.
    struct Entry {
        u32 openCount = 0;
        u32 useCount = 0;
        std::shared_ptr<Mutex> mutex; // from the first opening; kept by a task that is giving it up
        ThreadId owner;               // none while the mutex is free
        u32 depth = 0;                // the owner's nested holds
        u32 taking = 0;               // tasks between asking for the mutex and getting it or not
    };
    using Entries = std::map<String, Entry>;

    qlb::Mutex lock;
    Entries entries; // guarded by lock
};

struct Release {
    void operator()(MutexGlobalStatics* statics) const { statics->decrement(); }
};

MutexGlobalStatics* g_GlobalStaticsPtr = nullptr;

MutexGlobalStatics& Registry()
{
    static std::once_flag created;
    std::call_once(created, [] {
        if (!g_GlobalStaticsPtr)
            InitializeGlobalStaticsPointer();
    });
    return *g_GlobalStaticsPtr;
}

/// The entry of a name that is open, or whose mutex the calling task holds.
MutexGlobalStatics::Entries::iterator Usable(MutexGlobalStatics& registry, const String& name)
{
    const auto found = registry.entries.find(name);
    if (found == registry.entries.end() || !found->second.mutex ||
        (found->second.openCount == 0 && found->second.owner != ThreadId::current()))
        throw exception::InvalidOperation(kNotOpenLine, kFile);
    return found;
}

/// Whether the entry of a name that was closed can go: nobody holds or takes its mutex.
bool IsUnused(const MutexGlobalStatics::Entry& entry)
{
    return entry.openCount == 0 && entry.owner == ThreadId() && entry.taking == 0;
}

void ForgetIfUnused(MutexGlobalStatics& registry, MutexGlobalStatics::Entries::iterator entry)
{
    if (IsUnused(entry->second))
        registry.entries.erase(entry);
}

/// Takes the named mutex with `take`, without holding the registry's lock meanwhile.
template <typename Taking>
bool Take(const String& name, Taking take)
{
    auto& registry = Registry();
    MutexGlobalStatics::Entries::iterator entry;
    {
        const std::scoped_lock guard(registry.lock);
        entry = Usable(registry, name);
        ++entry->second.taking;
    }

    const bool taken = take(*entry->second.mutex);

    const std::scoped_lock guard(registry.lock);
    --entry->second.taking;
    if (taken) {
        entry->second.owner = ThreadId::current();
        ++entry->second.depth;
    } else {
        ForgetIfUnused(registry, entry);
    }
    return taken;
}

} // namespace

void InitializeGlobalStaticsPointer()
{
    static std::unique_ptr<MutexGlobalStatics, Release> LocalStaticPointer;
    g_GlobalStaticsPtr = new MutexGlobalStatics;
    g_GlobalStaticsPtr->increment();
    LocalStaticPointer.reset(g_GlobalStaticsPtr);
}

void OpenNamedMutex(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    auto& entry = registry.entries[name];
    if (!entry.mutex)
        entry.mutex = std::make_shared<Mutex>();
    ++entry.openCount;
}

void CloseNamedMutex(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.entries.find(name);
    if (found != registry.entries.end() && found->second.openCount > 0 && --found->second.openCount == 0)
        ForgetIfUnused(registry, found);
}

void LockNamedMutex(const String& name)
{
    Take(name, [](Mutex& mutex) {
        mutex.lock();
        return true;
    });
}

bool TryLockNamedMutex(const String& name)
{
    return Take(name, [](Mutex& mutex) { return mutex.tryLock(); });
}

void UnlockNamedMutex(const String& name)
{
    auto& registry = Registry();
    std::shared_ptr<Mutex> mutex; // until it is given up, should its entry be forgotten meanwhile
    {
        const std::scoped_lock guard(registry.lock);
        const auto found = Usable(registry, name);
        auto& entry = found->second;
        if (entry.owner != ThreadId::current())
            return; // only the holder can give a mutex up
        if (--entry.depth == 0)
            entry.owner = ThreadId();
        mutex = entry.mutex;
        ForgetIfUnused(registry, found);
    }
    mutex->unlock();
}

void AddNamedMutexUse(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    ++registry.entries[name].useCount;
}

bool ReleaseNamedMutexUse(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    u32& useCount = registry.entries[name].useCount;
    return useCount > 0 && --useCount > 0;
}

} // namespace ku::qlb::osdep
