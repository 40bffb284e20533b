#pragma once

#include <rpcndr.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace kurpcs {

struct ContextHandle {
    NdrContext context;
    NdrRundown rundown;
    int users;      // guarded by the group's lock
    bool exclusive; // guarded by the group's lock
};

/// The connections of one client, and the context handles that they share. Each connection owns the group; the last to
/// let go runs the handles down.
class AssociationGroup {
public:
    enum class Use { Shared, Exclusive };

    /// The living group of that ID, or null. ID 0 founds a new one.
    static std::shared_ptr<AssociationGroup> Join(std::uint32_t id);

    ~AssociationGroup();

    std::uint32_t Id() const { return m_Id; }

    /// A handle without a value, in the caller's exclusive use. Raises RPC_S_SERVER_TOO_BUSY if the group holds as many
    /// as it may.
    ContextHandle& Create(NdrRundown type);

    /// Waits until the handle can be used so. Raises RPC_X_SS_CONTEXT_MISMATCH if there is none, or no longer.
    ContextHandle& Acquire(const UUID& uuid, NdrRundown type, Use use);

    /// Ends a use. A handle that has no value is closed.
    void Release(ContextHandle& handle);

    /// Releases the handle's value, if any. The caller is its only user.
    static void RunDown(ContextHandle& handle);

private:
    std::uint32_t m_Id = 0;

    std::mutex m_Lock;
    std::condition_variable m_Released;
    std::uint32_t m_LastSerial = 0; // guarded by m_Lock

    /// Newest first, by the serial number that is the first word of a handle's UUID. The other 96 bits are random.
    std::map<std::uint32_t, ContextHandle, std::greater<>> m_Handles; // guarded by m_Lock
};

} // namespace kurpcs
