#include "ku/qlb/osdep/NamedMutex.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/Mutex.h"
#include "ku/qlb/RefCountedThreadSafePolicy.h"

#include <map>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/Mutex";
constexpr i32 kNotOpenLine = 201;

struct MutexGlobalStatics : RefCountedThreadSafePolicy {
    struct Entry {
        u32 openCount = 0;
        u32 useCount = 0;
        std::shared_ptr<Mutex> mutex; // shared with each task that is about to use it
    };

    qlb::Mutex lock;
    std::map<String, Entry> entries; // guarded by lock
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

/// The registry is unlocked again before the caller can block on the result, which a last closing meanwhile does not
/// free.
std::shared_ptr<Mutex> MutexOf(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.entries.find(name);
    if (found == registry.entries.end() || !found->second.mutex)
        throw exception::InvalidOperation(kNotOpenLine, kFile);
    return found->second.mutex;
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
    if (entry.openCount == 0)
        entry.mutex = std::make_shared<Mutex>();
    ++entry.openCount;
}

void CloseNamedMutex(const String& name)
{
    auto& registry = Registry();
    const std::scoped_lock guard(registry.lock);
    const auto found = registry.entries.find(name);
    if (found != registry.entries.end() && found->second.openCount > 0 && --found->second.openCount == 0)
        registry.entries.erase(found);
}

void LockNamedMutex(const String& name)
{
    MutexOf(name)->lock();
}

bool TryLockNamedMutex(const String& name)
{
    return MutexOf(name)->tryLock();
}

void UnlockNamedMutex(const String& name)
{
    MutexOf(name)->unlock();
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
