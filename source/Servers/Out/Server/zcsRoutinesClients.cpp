// The manager routines for connecting, users and transactions.

#include "idl/zcsrpc.h"

#include "source/Servers/Out/Server/zcsRoutineFrame.h"

namespace {

constexpr u32 kOldestProtocolVersion = 3;
constexpr u32 kProtocolVersion = 4;

} // namespace

HRESULT zcsRpcServerGetVersion(handle_t, u32 maxClientVersion, u32 minClientVersion, u32* serverVersion)
{
    const Routine routine{"HRESULT zcsRpcServerGetVersion(void*, u32, u32, u32*)",
                          {{"maxClientVersion", &maxClientVersion}, {"minClientVersion", &minClientVersion}},
                          {{"*serverVersion", serverVersion}}};
    return routine.Run([&] {
        const bool accepted = minClientVersion == kOldestProtocolVersion && maxClientVersion >= kProtocolVersion;
        *serverVersion = accepted ? kProtocolVersion : 0;
        return accepted ? S_OK : ZCS_E_NO_CONNECTION;
    });
}

HRESULT zcsRpcServerCreate(handle_t binding, const WCHAR* clientName, u32 mode, u32 clientVersion, u32* serverVersion,
                           zcsRpcServerContext* context)
{
    Zero(serverVersion);
    const Routine routine{"HRESULT zcsRpcServerCreate(void*, const WCHAR*, u32, u32, u32*, void**)",
                          {{"clientName", &clientName}, {"mode", &mode}, {"clientVersion", &clientVersion}},
                          {{"*serverVersion", serverVersion}, {"*context", context}}};
    return routine.Run([&] {
        std::optional<u32> associationGroup;
        if (u32 group = 0; RpcBindingInqClient(binding, &group) == RPC_S_OK)
            associationGroup = group;
        if (CzcsRpcContextManager* manager = CzcsRpcContextManager::GetContextManager())
            return manager->CreateServerContext(associationGroup, clientName, mode, clientVersion, serverVersion,
                                                context);
        *context = HandleOf(kFailedHandle);
        return E_FAIL;
    });
}

HRESULT zcsRpcServerDestroy(handle_t, zcsRpcServerContext* context)
{
    const Routine routine{
        "HRESULT zcsRpcServerDestroy(void*, void**)", {{"*context", context}}, {{"*context", context}}};
    return routine.OnManager([&](CzcsRpcContextManager& manager) {
        return CloseIfDestroyed(manager.DestroyServerContext(CookieOf(*context)), context);
    });
}

void zcsRpcServerContext_rundown(zcsRpcServerContext context)
{
    const Routine routine{"void zcsRpcServerContext_rundown(void*)", {{"context", &context}}};
    routine.OnManager([&](CzcsRpcContextManager& manager) {
        // The handle of a failed creation names no context, and need not wait for the activation lock.
        if (CzcsRpcContext::Loan client; FAILED(manager.LookupServerContext(CookieOf(context), client)))
            return manager.RunDownFailedServerContext(CookieOf(context));
        return manager.DestroyServerContext(CookieOf(context));
    });
}

HRESULT zcsRpcServerRegisterUser(handle_t, zcsRpcServerContext context, zcsID global, u32 /*userNameSize*/,
                                 const WCHAR* userName, u32 /*groupNameSize*/, const WCHAR* groupName, u32 flags,
                                 u32* identity, u32* changeNumber)
{
    Zero(identity, changeNumber);
    const Routine routine{
        "HRESULT zcsRpcServerRegisterUser(void*, void*, zcsID, u32, const WCHAR*, u32, const WCHAR*, u32, u32*, u32*)",
        {{"context", &context},
         {"global", &global},
         {"userName", &userName},
         {"groupName", &groupName},
         {"flags", &flags}},
        {{"*identity", identity}, {"*changeNumber", changeNumber}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        client.GetCurrentChangeNumber(groupName, changeNumber);
        return client.RegisterUser(global, userName, groupName, flags, identity);
    });
}

HRESULT zcsRpcServerUnregisterUser(handle_t, zcsRpcServerContext context, u32 identity)
{
    const Routine routine{"HRESULT zcsRpcServerUnregisterUser(void*, void*, u32)",
                          {{"context", &context}, {"identity", &identity}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) { return client.UnregisterUser(identity); });
}

HRESULT zcsRpcServerClientBeginTransaction(handle_t, zcsRpcServerContext context, DWORD processID, DWORD threadID,
                                           u32 /*groupNameSize*/, const WCHAR* groupName, BOOL* canTransact,
                                           u32* lastChangeNumber)
{
    Zero(canTransact, lastChangeNumber);
    const Routine routine{
        "HRESULT zcsRpcServerClientBeginTransaction(void*, void*, DWORD, DWORD, u32, const WCHAR*, BOOL*, u32*)",
        {{"context", &context}, {"processID", &processID}, {"threadID", &threadID}, {"groupName", &groupName}},
        {{"*canTransact", canTransact}, {"*lastChangeNumber", lastChangeNumber}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.IsClientTransactionAvailable(groupName, processID, threadID, canTransact, lastChangeNumber);
    });
}

HRESULT zcsRpcServerClientEndTransaction(handle_t, zcsRpcServerContext context, DWORD processID, DWORD threadID,
                                         u32 /*groupNameSize*/, const WCHAR* groupName)
{
    const Routine routine{
        "HRESULT zcsRpcServerClientEndTransaction(void*, void*, DWORD, DWORD, u32, const WCHAR*)",
        {{"context", &context}, {"processID", &processID}, {"threadID", &threadID}, {"groupName", &groupName}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.ClientTransactionComplete(groupName, processID, threadID);
    });
}

HRESULT zcsRpcServerRefreshHook(handle_t, zcsRpcServerContext context)
{
    const Routine routine{"HRESULT zcsRpcServerRefreshHook(void*, void*)", {{"context", &context}}};
    return routine.Run([] {
        zcsRefreshHook();
        return S_OK;
    });
}
