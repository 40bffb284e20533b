/*
 * Keeps the request budget in step with the replaced states that running exports still hold. The
 * constructor lists an export together with its snapshot, the writer walks that list before
 * publishing, and LetGo and the destructor return what was charged. Where both locks are needed,
 * the list's is taken before the export's.
 */
#include "platform/store/RunningExports.h"

#include "platform/store/ExchangeFile.h"

#include <algorithm>
#include <numeric>

namespace zcsin {

RunningExports::Export::Export(RunningExports& exports, BudgetCharge& charge,
                               const std::function<std::vector<Version>()>& take)
    : m_Exports(exports)
{
    const std::scoped_lock guard(exports.m_Lock);
    m_Objects = take();
    charge.Take(m_Objects.size() * sizeof(std::size_t));
    m_Charged.resize(m_Objects.size());
    // Listed last: if a step above throws, the destructor won't run, and the list would keep a
    // dangling pointer.
    exports.m_Running.push_back(this);
}

RunningExports::Export::~Export()
{
    {
        const std::scoped_lock guard(m_Exports.m_Lock);
        std::erase(m_Exports.m_Running, this);
    }
    // Off the list, the export is out of the writer's reach, so the charges can be summed without
    // m_Lock.
    const std::size_t charged = std::reduce(m_Charged.begin(), m_Charged.end());
    m_Objects = {}; // before the budget has them back
    RpcHostGiveBackBudget(charged);
}

void RunningExports::Export::LetGo(std::size_t index)
{
    Version written;
    std::size_t charged = 0;
    bool stopped = false;
    {
        const std::scoped_lock guard(m_Lock);
        written = std::move(m_Objects[index]);
        charged = std::exchange(m_Charged[index], 0);
        m_Next = index + 1;
        stopped = m_Stopped;
    }
    written = {}; // a large state is freed without the lock that the writer may want
    RpcHostGiveBackBudget(charged);
    if (stopped)
        throw Fault(ZCS_E_BUSY, "the server is busy");
}

void RunningExports::Export::ChargeReplaced(const Revision& revision) noexcept
{
    const std::scoped_lock guard(m_Lock);
    if (m_Stopped)
        return;
    const zcsID& id = revision.entry->id;
    // The search starts at m_Next because objects let go have no entry to compare. With m_Next at
    // 2 of 5, it covers indexes 2 to 4.
    const auto held = std::partition_point(m_Objects.begin() + static_cast<std::ptrdiff_t>(m_Next), m_Objects.end(),
                                           [&](const Version& object) { return object.entry->id < id; });
    // A different state means an earlier commit replaced the one held here. If A gives way to B
    // and then B to C, an export holding A is charged only the first time.
    if (held == m_Objects.end() || held->entry != revision.entry || held->state != revision.entry->state)
        return;
    const std::size_t size = HeldSize(*held->state);
    if (RpcHostTakeBudget(size))
        m_Charged[static_cast<std::size_t>(held - m_Objects.begin())] += size;
    else
        m_Stopped = true;
}

std::unique_lock<std::mutex> RunningExports::ChargeReplaced(const std::vector<Revision>& revisions) noexcept
{
    std::unique_lock guard(m_Lock);
    if (m_Running.empty())
        return guard;
    // An added object is in no snapshot. The others' states are still the ones that they replace, which the writer
    // may read without the table's lock.
    for (const Revision& revision : revisions) {
        if (revision.kind == Revision::kAdded)
            continue;
        for (Export* running : m_Running)
            running->ChargeReplaced(revision);
    }
    return guard;
}

} // namespace zcsin
