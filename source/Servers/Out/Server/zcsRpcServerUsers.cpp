// The users that a client registers with its context.

#include "source/Servers/Out/Server/zcsRpcServer.h"

namespace {

constexpr u32 kStampChangeNumbers = 0x1000;

} // namespace

bool CzcsRpcContext::XUser::WantsStamping() const
{
    return (flags & kStampChangeNumbers) && !groupName.empty();
}

HRESULT CzcsRpcContext::RegisterUser(zcsID global, const WCHAR* userName, const WCHAR* groupName, u32 flags,
                                     u32* identity)
{
    static constexpr GrowthSite kUserSite{kFile, 231};

    return Serve("HRESULT CzcsRpcContext::RegisterUser(zcsID, const WCHAR*, const WCHAR*, u32, u32*)", [&] {
        const std::scoped_lock guard(m_UserLock);
        if (const auto known =
                std::ranges::find(m_Users, global, [](const XHeldUser& each) { return each.user.global; });
            known != m_Users.end()) {
            *identity = known->user.identity;
            return S_OK;
        }

        XHeldUser held{{m_NextUserCookie, global, ThroughCodePage(userName), ThroughCodePage(groupName), flags}, {}};
        ZCS_RETURN_IF_FAILED(held.share.Take(Holdings(), HeldKind::User,
                                             kUserCost + CostOf(held.user.userName) + CostOf(held.user.groupName)));
        kUserSite.Pass();
        m_Users.push_back(std::move(held));
        *identity = m_NextUserCookie++;
        return S_OK;
    });
}

HRESULT CzcsRpcContext::UnregisterUser(u32 identity)
{
    return Serve("HRESULT CzcsRpcContext::UnregisterUser(u32)", [&] {
        const std::scoped_lock guard(m_UserLock);
        return m_Users.remove_if([&](const XHeldUser& each) { return each.user.identity == identity; }) ? S_OK
                                                                                                        : S_FALSE;
    });
}

HRESULT CzcsRpcContext::GetUser(u32 identity, XUser& user)
{
    return Serve("HRESULT CzcsRpcContext::GetUser(u32, CzcsRpcContext::XUser&)", [&] {
        const std::scoped_lock guard(m_UserLock);
        const auto found =
            std::ranges::find(m_Users, identity, [](const XHeldUser& each) { return each.user.identity; });
        if (found == m_Users.end())
            return E_FAIL;
        user = found->user;
        return S_OK;
    });
}
