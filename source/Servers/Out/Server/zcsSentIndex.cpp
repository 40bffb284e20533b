#include "source/Servers/Out/Server/zcsSentIndex.h"

#include "source/Servers/Out/Server/zcsRpcServer.h"

void CzcsSentIndex::Add(const zcsID& id, CzcsRpcContext* holder)
{
    const std::scoped_lock guard(m_Lock);
    ++m_Places[{id, holder}];
}

void CzcsSentIndex::Remove(const zcsID& id, CzcsRpcContext* holder)
{
    const std::scoped_lock guard(m_Lock);
    if (const auto place = m_Places.find({id, holder}); place != m_Places.end() && --place->second == 0)
        m_Places.erase(place);
}

std::vector<CzcsSentIndex::XHolder> CzcsSentIndex::HoldersOf(const std::set<zcsID>& ids)
{
    std::map<CzcsRpcContext*, std::vector<zcsID>> held;
    const std::scoped_lock guard(m_Lock);
    for (const zcsID& id : ids) {
        for (auto place = m_Places.lower_bound({id, nullptr}); place != m_Places.end() && place->first.first == id;
             ++place)
            held[place->first.second].push_back(id);
    }

    // A loan keeps the context until it has forgotten; the index lets go of it only once it is retired.
    std::vector<XHolder> holders;
    holders.reserve(held.size());
    for (auto& [context, heldIDs] : held) {
        if (auto loan = context->Lend())
            holders.push_back({std::move(loan), std::move(heldIDs)});
    }
    return holders;
}
