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

    /// A group's number raised by one, for the writer to put on disk. A group that has a number already is named by
    /// the groups' own copy of its name, so that a big name is not copied again on each write; only the first number
    /// brings a copy. Lives under the writer's lock, as only the writer changes the numbers.
    class Raise {
    public:
        Raise() = default;
        Raise(Raise&&) = default; // the first number's entry moves with its name
        Raise(const Raise&) = delete;
        Raise& operator=(const Raise&) = delete;

        GroupNumber ToWrite() const { return {*m_Folded, m_Number}; }
        u32 Number() const { return m_Number; }

    private:
        friend class Groups;
        ChangeNumbers m_First; // the group's first number, or nothing
        const std::u16string* m_Folded = nullptr;
        u32 m_Number = 0;
    };

    /// Throws a Fault when the numbers are used up.
    Raise Raised(const WCHAR* group) const;

    /// Takes over what Raised gave, once it is on disk. Allocates nothing, so nothing fails after the write.
    void Keep(Raise& raised) noexcept;

private:
    mutable std::mutex m_Lock;
    ChangeNumbers m_Numbers;                                 // guarded by m_Lock; changed only by the writer
    std::map<std::u16string, Holder, FoldedOrder> m_Holders; // guarded by m_Lock
};

} // namespace zcsin
