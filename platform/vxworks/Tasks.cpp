#include "platform/vxworks/Immortal.h"
#include "platform/vxworks/Kernel.h"

#include <errnoLib.h>
#include <taskLib.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

using vxhost::Immortal;

namespace {

// The host's libraries need far more stack than the target's.
constexpr std::size_t kLeastHostStack = 4 * 1024 * 1024;
constexpr std::size_t kLongestThreadName = 15;
constexpr TASK_DESC kForeignThread{.td_priority = 100, .td_options = 0, .td_stackSize = 32768};

using Word = std::intptr_t;
using Entry = int (*)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word);

struct Task {
    int id;
    std::string name;
    TASK_DESC description;
    FUNCPTR entry;
    const void* module;
    std::array<Word, 10> arguments;
};

struct TaskTable {
    std::mutex lock;
    std::condition_variable taskEnded;
    std::map<int, Task> running; // guarded by lock
};

std::atomic<int> s_LastTaskId = 0;
std::mutex s_TaskLock;

thread_local int t_TaskId = 0;
thread_local int t_TaskLockDepth = 0;

const void* ModuleOf(FUNCPTR entry)
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(entry), &info);
    return info.dli_fbase;
}

void* RunTask(void* argument)
{
    const Task& task = *static_cast<Task*>(argument);
    t_TaskId = task.id;
    pthread_setname_np(pthread_self(), task.name.substr(0, kLongestThreadName).c_str());
    std::apply(reinterpret_cast<Entry>(task.entry), task.arguments);

    auto& tasks = Immortal<TaskTable>();
    const std::scoped_lock guard(tasks.lock);
    tasks.running.erase(t_TaskId);
    tasks.taskEnded.notify_all();
    return nullptr;
}

int StartThread(Task& task)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, std::max<std::size_t>(task.description.td_stackSize, kLeastHostStack));
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, RunTask, &task);
    pthread_attr_destroy(&attributes);
    return error;
}

STATUS Fail(int error)
{
    errno = error;
    return ERROR;
}

} // namespace

int taskSpawn(const char* name, int priority, int options, int stackSize, FUNCPTR entry, Word arg1, Word arg2,
              Word arg3, Word arg4, Word arg5, Word arg6, Word arg7, Word arg8, Word arg9, Word arg10)
try {
    const int id = ++s_LastTaskId;
    Task task{.id = id,
              .name = name ? name : "",
              .description = {priority, options, stackSize},
              .entry = entry,
              .module = ModuleOf(entry),
              .arguments = {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9, arg10}};

    auto& tasks = Immortal<TaskTable>();
    const std::scoped_lock guard(tasks.lock);
    if (const int error = StartThread(tasks.running[id] = std::move(task))) {
        tasks.running.erase(id);
        return Fail(error);
    }
    return id;
} catch (const std::bad_alloc&) {
    return Fail(ENOMEM);
}

int taskIdSelf()
{
    if (t_TaskId == 0)
        t_TaskId = ++s_LastTaskId;
    return t_TaskId;
}

int taskNameToId(const char* name)
{
    auto& tasks = Immortal<TaskTable>();
    const std::scoped_lock guard(tasks.lock);
    for (const auto& [id, task] : tasks.running) {
        if (task.name == name)
            return id;
    }
    return Fail(ESRCH);
}

STATUS taskInfoGet(int task, TASK_DESC* description)
{
    auto& tasks = Immortal<TaskTable>();
    const std::scoped_lock guard(tasks.lock);
    if (const auto found = tasks.running.find(task); found != tasks.running.end())
        *description = found->second.description;
    else if (task == taskIdSelf())
        *description = kForeignThread;
    else
        return Fail(ESRCH);
    return OK;
}

STATUS taskDelay(int ticks)
{
    if (ticks == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(vxhost::TicksToTime(ticks));
    return OK;
}

STATUS taskLock()
{
    if (t_TaskLockDepth++ == 0)
        s_TaskLock.lock();
    return OK;
}

STATUS taskUnlock()
{
    if (t_TaskLockDepth > 0 && --t_TaskLockDepth == 0)
        s_TaskLock.unlock();
    return OK;
}

int errnoGet()
{
    return errno;
}

STATUS errnoSet(int value)
{
    errno = value;
    return OK;
}

namespace vxhost {

void TaskLockSuspension::Begin()
{
    m_Suspended = t_TaskLockDepth > 0;
    if (m_Suspended)
        s_TaskLock.unlock();
}

TaskLockSuspension::~TaskLockSuspension()
{
    if (m_Suspended)
        s_TaskLock.lock();
}

bool AwaitTasksOfModule(const void* base, std::chrono::milliseconds limit)
{
    auto& tasks = Immortal<TaskTable>();
    std::unique_lock guard(tasks.lock);
    return tasks.taskEnded.wait_for(guard, limit, [&] {
        return std::ranges::none_of(tasks.running, [&](const auto& entry) { return entry.second.module == base; });
    });
}

} // namespace vxhost
