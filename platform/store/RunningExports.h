// The exports that are writing their files, and what the writer's commits cost them.
//
// An export writes a snapshot of objects without a lock, so a commit may replace or remove a state that an export has
// not written yet. Such a state is then kept by that export alone, and the writer charges it to the export against the
// request budget. Where the budget has not that much left, the writer stops the export instead of waiting or failing:
// the export answers busy at its next object and lets its snapshot go.
#pragma once

#include "platform/store/BudgetCharge.h"
#include "platform/store/Entry.h"

#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace zcsin {

class RunningExports {
public:
    /// One export, running from its snapshot until it is gone. Only its own thread calls it.
    class Export {
    public:
        /// Takes the snapshot with `take`, in GUID order, and charges its own book-keeping to `charge`. No commit is
        /// published while the snapshot is taken, so the writer sees every state of it that it replaces.
        Export(RunningExports& exports, BudgetCharge& charge, const std::function<std::vector<Version>()>& take);
        Export(const Export&) = delete;
        Export& operator=(const Export&) = delete;
        /// Lets the objects not yet written go, and gives back all that the writer charged.
        ~Export();

        /// Read by the export's thread alone; an object stays as it is until the export lets it go.
        std::span<const Version> Objects() const { return m_Objects; }

        /// Lets the object at `index` go once it is written, the last of those before it, and gives back what the
        /// writer charged for it. Throws a Fault with ZCS_E_BUSY once the writer has stopped the export.
        void LetGo(std::size_t index);

    private:
        friend RunningExports;

        /// For the writer, with the list's lock held.
        void ChargeReplaced(const Revision& revision) noexcept;

        RunningExports& m_Exports;
        std::mutex m_Lock;
        std::vector<Version> m_Objects;     // those from m_Next on are guarded by m_Lock
        std::vector<std::size_t> m_Charged; // guarded by m_Lock; what the writer charged for each object
        std::size_t m_Next = 0;             // guarded by m_Lock; the first object not let go
        bool m_Stopped = false;             // guarded by m_Lock
    };

    /// For the writer, before it publishes `revisions`: charges each state that they replace or remove to the
    /// exports that still hold it. Hold what it returns until they are published, so that no snapshot falls between.
    [[nodiscard]] std::unique_lock<std::mutex> ChargeReplaced(const std::vector<Revision>& revisions) noexcept;

private:
    std::mutex m_Lock;
    std::vector<Export*> m_Running; // guarded by m_Lock
};

} // namespace zcsin
