// The users that a client registers with its context.

#include "source/Servers/Out/Server/zcsRpcServer.h"

namespace {

constexpr u32 kStampChangeNumbers = 0x1000;

const ku::qlb::String s_NoName;

} // namespace

const ku::qlb::String& CzcsRpcContext::XUser::UserName() const
{
    return names ? names->userName : s_NoName;
}

const ku::qlb::String& CzcsRpcContext::XUser::GroupName() const
{
    return names ? names->groupName : s_NoName;
}

bool CzcsRpcContext::XUser::WantsStamping() const
{
    return (flags & kStampChangeNumbers) && !GroupName().empty();
}

HRESULT CzcsRpcContext::RegisterUser(zcsID global, const WCHAR* userName, const WCHAR* groupName, u32 flags,
                                     u32* identity)
{
    static constexpr GrowthSite kUserSite{kFile, 231};

    return Serve("HRESULT CzcsRpcContext::RegisterUser(zcsID, const WCHAR*, const WCHAR*, u32, u32*)", [&] {
        const std::scoped_lock guard(m_UserLock);
        if (const auto known = std::ranges::find(m_Users, global, &XUser::global); known != m_Users.end()) {
            *identity = known->identity;
            return S_OK;
        }

        auto names = std::make_shared<XNames>(XNames{ThroughCodePage(userName), ThroughCodePage(groupName), {}});
        ZCS_RETURN_IF_FAILED(names->share.Take(Holdings(), HeldKind::User,
                                               kUserCost + CostOf(names->userName) + CostOf(names->groupName)));
        kUserSite.Pass();
        m_Users.push_back({m_NextUserCookie, global, std::move(names), flags});
        *identity = m_NextUserCookie++;
        return S_OK;
    });
}

HRESULT CzcsRpcContext::UnregisterUser(u32 identity)
{
    return Serve("HRESULT CzcsRpcContext::UnregisterUser(u32)", [&] {
        const std::scoped_lock guard(m_UserLock);
        return m_Users.remove_if([&](const XUser& each) { return each.identity == identity; }) ? S_OK : S_FALSE;
    });
}

// The copy shares the names, so that many requests of one big user hold them once.
HRESULT CzcsRpcContext::GetUser(u32 identity, XUser& user)
{
    return Serve("HRESULT CzcsRpcContext::GetUser(u32, CzcsRpcContext::XUser&)", [&] {
        const std::scoped_lock guard(m_UserLock);
        const auto found = std::ranges::find(m_Users, identity, &XUser::identity);
        if (found == m_Users.end())
            return E_FAIL;
        user = *found;
        return S_OK;
    });
}
