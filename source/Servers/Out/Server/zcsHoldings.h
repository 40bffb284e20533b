// What clients keep between requests: their contexts, their enumerators, their users and the transactions granted to
// them.
//
// A client is its association group, whose contexts share one tally; a caller in this process, which has none, goes by
// the client's name. Each kind has a limit for one client, the bytes of
// all kinds together have another, and the bytes of all clients together stay within a budget that the host may set.
// A thing's share is taken before it is made, and given back once it is gone.
#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/String.h"
#include "source/Common/zcsTypes.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <variant>

enum class HeldKind { Context, Enumerator, User, Grant };

/// What a request that would pass a limit answers. It changes nothing.
constexpr HRESULT ZCS_E_HOLDS_TOO_MUCH = E_FAIL;

/// What one client holds.
class CzcsHoldings {
public:
    /// The most of each kind, by HeldKind, and the most bytes of all kinds, that one client may hold.
    static constexpr std::array<u32, 4> kMostHeld{256, 4096, 4096, 4096};
    static constexpr std::size_t kMostBytes = std::size_t{16} << 20;

    /// What all clients together may hold; 128 MiB at first.
    static void SetBudget(std::size_t bytes);

    /// False, with nothing taken, when this would pass one of the limits. `count` is 1 for a new thing, and 0 for
    /// more bytes of one.
    bool Take(HeldKind kind, u32 count, std::size_t bytes);
    void GiveBack(HeldKind kind, u32 count, std::size_t bytes);

private:
    ku::qlb::Mutex m_Lock;
    std::array<u32, 4> m_Held{}; // guarded by m_Lock
    std::size_t m_Bytes = 0;     // guarded by m_Lock
};

/// One thing's part of what its client holds. A share without holdings stands for a thing that nobody counts.
class CzcsHeldShare {
public:
    CzcsHeldShare() = default;
    CzcsHeldShare(CzcsHeldShare&& other) noexcept;
    CzcsHeldShare& operator=(CzcsHeldShare&& other) noexcept;
    ~CzcsHeldShare() { GiveBack(); }

    /// ZCS_E_HOLDS_TOO_MUCH, with nothing taken, when it would pass a limit.
    HRESULT Take(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, std::size_t bytes);

    /// The same, for bytes that the thing turns out to hold beyond those taken.
    HRESULT Grow(std::size_t bytes);

    /// Gives back bytes of those taken, for what the thing no longer holds.
    void Shrink(std::size_t bytes);

    /// The same, for bytes that several things of the kind share: they count none of the kind's things.
    HRESULT TakeShared(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, std::size_t bytes);

    void GiveBack();

    const std::shared_ptr<CzcsHoldings>& Holdings() const { return m_Holdings; }

private:
    HRESULT Take(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, u32 count, std::size_t bytes);

    std::shared_ptr<CzcsHoldings> m_Holdings;
    HeldKind m_Kind = HeldKind::Context;
    u32 m_Count = 0;
    std::size_t m_Bytes = 0;
};

/// An association group's number, or a name.
using CzcsClientKey = std::variant<u32, ku::qlb::String>;

/// The holdings of every client that holds something. Thread-safe.
class CzcsHoldingsRegistry {
public:
    /// Throws std::bad_alloc.
    std::shared_ptr<CzcsHoldings> Of(const CzcsClientKey& client);

private:
    ku::qlb::Mutex m_Lock;
    std::map<CzcsClientKey, std::weak_ptr<CzcsHoldings>> m_Holdings; // guarded by m_Lock; some of them gone
    std::size_t m_SweptSize = 0;                                     // guarded by m_Lock
};

/// What a thing of each kind counts for beyond its texts: more than it costs on a 64-bit host, its handle included.
constexpr std::size_t kContextCost = 2048;
constexpr std::size_t kEnumeratorCost = 2048;
constexpr std::size_t kUserCost = 256;
constexpr std::size_t kGrantCost = 256;

/// What the store keeps for each ID, and each object, that an enumerator has yet to deliver, at most.
constexpr std::size_t kIDMatchCost = 16;
constexpr std::size_t kObjectMatchCost = 80;

/// What a context keeps for each object that it has sent in full, at most: its own note, and the index's of which
/// contexts hold the object, which take heap blocks of 64 and 80 bytes on a 64-bit host.
constexpr std::size_t kSentCost = 160;

/// What a kept text costs beyond its kind's share.
inline std::size_t CostOf(const ku::qlb::String& text)
{
    return (text.size() + 1) * sizeof(*text.c_str());
}
