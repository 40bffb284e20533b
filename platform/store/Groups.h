#pragma once

#include "platform/store/Database.h"

#include <mutex>

namespace zcsin {

/// Who holds each group's transaction, and its change number. Letter case is ignored. Any thread may call, and only
/// Increment waits for the disk.
class Groups {
public:
    struct Holder {
        DWORD process;
        DWORD thread;

        friend bool operator==(const Holder&, const Holder&) = default;
    };

    Groups(Database& database, ChangeNumbers numbers) : m_Database(database), m_Numbers(std::move(numbers)) {}

    /// Whether `holder` holds the group now.
    bool Take(const WCHAR* group, Holder holder);

    /// False, and nothing done, unless `holder` held the group.
    bool Complete(const WCHAR* group, Holder holder);

    void Free(const WCHAR* group);

    u32 ChangeNumber(const WCHAR* group) const;

    /// The new number, once it is on disk. Throws a Fault, and then keeps the old one.
    u32 Increment(const WCHAR* group);

private:
    Database& m_Database;
    std::mutex m_IncrementLock; // taken before m_Lock
    mutable std::mutex m_Lock;
    ChangeNumbers m_Numbers;                    // guarded by m_Lock
    std::map<std::u16string, Holder> m_Holders; // guarded by m_Lock
};

} // namespace zcsin
