#include "platform/rpc/AssociationGroup.h"

#include "platform/rpc/Heap.h"
#include "platform/rpc/Status.h"
#include "platform/vxworks/Immortal.h"

#include <unistd.h>

#include <utility>

namespace kurpcs {
namespace {

// A handle costs less than 100 bytes, and a client keeps the handle of each create that failed until it leaves.
constexpr std::size_t kMostHandles = 65536;

struct GroupTable {
    std::mutex lock;
    std::map<std::uint32_t, std::weak_ptr<AssociationGroup>> groups; // guarded by lock
};

template <typename T>
T Unguessable()
{
    T value;
    if (getentropy(&value, sizeof value) != 0)
        RpcRaiseException(RPC_S_OUT_OF_RESOURCES);
    return value;
}

} // namespace

std::shared_ptr<AssociationGroup> AssociationGroup::Join(std::uint32_t id)
{
    auto& table = vxhost::Immortal<GroupTable>();
    if (id != 0) {
        const std::scoped_lock guard(table.lock);
        const auto found = table.groups.find(id);
        return found != table.groups.end() ? found->second.lock() : nullptr;
    }

    // Made before the lock is taken, which its destructor needs.
    auto group = std::make_shared<AssociationGroup>();
    const std::scoped_lock guard(table.lock);
    while (id == 0 || table.groups.contains(id))
        id = Unguessable<std::uint32_t>();
    table.groups.emplace(id, group);
    group->m_Id = id;
    return group;
}

AssociationGroup::~AssociationGroup()
{
    for (auto& [serial, handle] : m_Handles)
        RunDown(handle);

    // What the client held is free now, but scattered among what others hold.
    if (!m_Handles.empty())
        NoteHandlesRunDown();

    auto& table = vxhost::Immortal<GroupTable>();
    const std::scoped_lock guard(table.lock);
    table.groups.erase(m_Id);
}

ContextHandle& AssociationGroup::Create(NdrRundown type)
{
    auto uuid = Unguessable<UUID>();

    const std::scoped_lock guard(m_Lock);
    if (m_Handles.size() >= kMostHandles)
        RpcRaiseException(RPC_S_SERVER_TOO_BUSY);
    do {
        uuid.Data1 = ++m_LastSerial;
    } while (uuid.Data1 == 0 || m_Handles.contains(uuid.Data1));
    return m_Handles[uuid.Data1] = {.context = {nullptr, uuid}, .rundown = type, .users = 1, .exclusive = true};
}

ContextHandle& AssociationGroup::Acquire(const UUID& uuid, NdrRundown type, Use use)
{
    // A waiting exclusive call does not hold shared ones back: a running call may be waiting for one of them.
    for (std::unique_lock guard(m_Lock);; m_Released.wait(guard)) {
        const auto found = m_Handles.find(uuid.Data1);
        if (found == m_Handles.end() || found->second.context.uuid != uuid || found->second.rundown != type)
            RpcRaiseException(RPC_X_SS_CONTEXT_MISMATCH);

        ContextHandle& handle = found->second;
        if (handle.users == 0 || (use == Use::Shared && !handle.exclusive)) {
            ++handle.users;
            handle.exclusive = use == Use::Exclusive;
            return handle;
        }
    }
}

void AssociationGroup::Release(ContextHandle& handle)
{
    const std::scoped_lock guard(m_Lock);
    if (--handle.users > 0)
        return;
    if (const NdrContext context = handle.context; !context.value)
        m_Handles.erase(context.uuid.Data1);
    m_Released.notify_all();
}

void AssociationGroup::RunDown(ContextHandle& handle)
{
    // Nobody is left to hear of a routine that fails.
    if (void* const value = std::exchange(handle.context.value, nullptr))
        StatusOf([&] { handle.rundown(value); });
}

} // namespace kurpcs
