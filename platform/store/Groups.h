#pragma once

#include "platform/store/Database.h"

#include <mutex>

namespace zcsin {

/// Who holds each group's transaction, and its change number. Letter case is ignored. Any thread may call; a number
/// is raised only by the store's one writer, which puts it on disk with the write that it stamps.
class Groups {
public:
    struct Holder {
        DWORD process;
        DWORD thread;

        friend bool operator==(const Holder&, const Holder&) = default;
    };

    explicit Groups(ChangeNumbers numbers) : m_Numbers(std::move(numbers)) {}

    /// Whether `holder` holds the group now.
    bool Take(const WCHAR* group, Holder holder);

    /// False, and nothing done, unless `holder` held the group.
    bool Complete(const WCHAR* group, Holder holder);

    void Free(const WCHAR* group);

    u32 ChangeNumber(const WCHAR* group) const;

    /// The group's number raised by one, by its folded name, for the writer to put on disk. Throws a Fault when the
    /// numbers are used up.
    ChangeNumbers Raised(const WCHAR* group) const;

    /// Takes over what Raised gave, once it is on disk. Allocates nothing, so nothing fails after the write.
    void Keep(ChangeNumbers& raised) noexcept;

private:
    mutable std::mutex m_Lock;
    ChangeNumbers m_Numbers;                    // guarded by m_Lock
    std::map<std::u16string, Holder> m_Holders; // guarded by m_Lock
};

} // namespace zcsin
