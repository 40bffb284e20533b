// Named semaphores that live and die with the process, as the target's do with the target. The host's own would
// outlive a restart. The linker sends sem_open and sem_close here; the other calls work on the result as they are.

#include "platform/vxworks/Immortal.h"

#include <vxWorks.h>

#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>

namespace {

struct NameTable {
    std::mutex lock;
    std::map<std::string, sem_t, std::less<>> semaphores; // guarded by lock
};

} // namespace

VX_API sem_t* __wrap_sem_open(const char* name, int flags, ...)
try {
    auto& names = vxhost::Immortal<NameTable>();
    const std::scoped_lock guard(names.lock);
    if (const auto found = names.semaphores.find(name); found != names.semaphores.end())
        return &found->second;
    if (!(flags & O_CREAT)) {
        errno = ENOENT;
        return SEM_FAILED;
    }

    std::va_list arguments;
    va_start(arguments, flags);
    static_cast<void>(va_arg(arguments, mode_t));
    const unsigned initialValue = va_arg(arguments, unsigned);
    va_end(arguments);

    sem_t* semaphore = &names.semaphores[name];
    sem_init(semaphore, 0, initialValue);
    return semaphore;
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return SEM_FAILED;
}

VX_API int __wrap_sem_close(sem_t* /*semaphore*/)
{
    return 0;
}
