// Which contexts hold which objects, so that a change is forgotten by the contexts that hold the changed objects and by
// no other.
#pragma once

#include "ku/qlb/Mutex.h"
#include "source/Common/zcsTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CzcsRpcContext;

/// A context is in the index for an object while it holds it as sent, and while a reply that it is building carries it
/// first: from before the object saves itself, so that a change made after the save began finds the context. Each of
/// those places counts once, and the context leaves when the last of them lets the object go.
///
/// Thread-safe. Its lock is taken alone, or inside a context's sent-object lock.
class CzcsSentIndex {
public:
    struct XHolder {
        std::shared_ptr<CzcsRpcContext> loan;
        std::vector<zcsID> ids;
    };

    /// What an entry costs, at most, besides what the context keeps for the object itself.
    static constexpr std::size_t kEntryCost = 64;

    /// Throws std::bad_alloc, having added nothing.
    void Add(const zcsID& id, CzcsRpcContext* holder);
    void Remove(const zcsID& id, CzcsRpcContext* holder);

    /// The contexts that hold any of the objects, with those that each holds. A context that is being destroyed is
    /// left out; it answers no more requests. Throws std::bad_alloc.
    std::vector<XHolder> HoldersOf(const std::set<zcsID>& ids);

private:
    struct XOrder {
        bool operator()(const std::pair<zcsID, CzcsRpcContext*>& one,
                        const std::pair<zcsID, CzcsRpcContext*>& other) const
        {
            if (one.first != other.first)
                return one.first < other.first;
            return std::less<CzcsRpcContext*>()(one.second, other.second);
        }
    };

    ku::qlb::Mutex m_Lock;
    std::map<std::pair<zcsID, CzcsRpcContext*>, u32, XOrder> m_Places; // guarded by m_Lock
};
