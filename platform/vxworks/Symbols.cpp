// The system symbol table and the module loader that fills it.

#include "platform/vxworks/Immortal.h"
#include "platform/vxworks/Kernel.h"

#include <symLib.h>
#include <vxHost.h>

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <mutex>
#include <string>

using vxhost::Immortal;

struct SYMTAB {
    // Recursive, and taken around the host's loader: a module's static constructors and destructors look names up.
    std::recursive_mutex lock;
    std::map<std::string, void*, std::less<>> added; // guarded by lock
    std::map<int, void*, std::greater<>> modules;    // guarded by lock; newest first
    int lastHandle = 0;                              // guarded by lock
};

SYMTAB_ID sysSymTbl = &Immortal<SYMTAB>();

namespace {

// A task that has signalled its end still has a few instructions of its module to run.
constexpr std::chrono::milliseconds kTaskEndLimit{2000};

thread_local std::string t_LoadError;

/// This layer's own exports, which are the platform's routines.
void* Platform()
{
    static void* const self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&Platform), &info);
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return self;
}

const void* BaseOf(void* module)
{
    link_map* map = nullptr;
    dlinfo(module, RTLD_DI_LINKMAP, &map);
    Dl_info info{};
    dladdr(map->l_ld, &info);
    return info.dli_fbase;
}

void* FindExport(const SYMTAB& table, const char* name)
{
    for (const auto& [handle, module] : table.modules) {
        if (void* value = dlsym(module, name))
            return value;
    }
    return dlsym(Platform(), name);
}

void* TakeModule(int handle)
{
    const std::scoped_lock guard(sysSymTbl->lock);
    const auto entry = sysSymTbl->modules.extract(handle);
    return entry ? entry.mapped() : nullptr;
}

} // namespace

STATUS symFindByName(SYMTAB_ID table, const char* name, void** value, SYM_TYPE* type)
{
    const std::scoped_lock guard(table->lock);
    if (const auto found = table->added.find(name); found != table->added.end())
        *value = found->second;
    else if (void* exported = FindExport(*table, name))
        *value = exported;
    else
        return ERROR;
    *type = 0;
    return OK;
}

STATUS symAdd(SYMTAB_ID table, const char* name, void* value)
{
    const std::scoped_lock guard(table->lock);
    return table->added.emplace(name, value).second ? OK : ERROR;
}

STATUS symRemove(SYMTAB_ID table, const char* name)
{
    const std::scoped_lock guard(table->lock);
    return table->added.erase(name) ? OK : ERROR;
}

int VxLoadLibraryFromPath(const char* path, int /*flags*/)
{
    const std::scoped_lock guard(sysSymTbl->lock);
    void* module = dlopen(vxhost::HostPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        t_LoadError = dlerror();
        return 0;
    }
    sysSymTbl->modules[++sysSymTbl->lastHandle] = module;
    return sysSymTbl->lastHandle;
}

STATUS VxFreeLibrary(int handle, int /*flags*/)
{
    void* module = TakeModule(handle);
    if (!module)
        return ERROR;

    // A module that leaves a task running loses its symbols but keeps its code.
    if (vxhost::AwaitTasksOfModule(BaseOf(module), kTaskEndLimit)) {
        const std::scoped_lock guard(sysSymTbl->lock);
        dlclose(module);
    }
    return OK;
}

std::string vxhost::LastLoadError()
{
    return t_LoadError;
}
