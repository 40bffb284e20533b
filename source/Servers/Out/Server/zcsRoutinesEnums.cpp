// The manager routines for queries and enumerators.

#include "idl/zcsrpc.h"

#include "source/Servers/Out/Server/zcsRoutineFrame.h"

HRESULT zcsRpcServerEnumObjects(handle_t, zcsRpcServerContext context, u32 identity, u32 queryBufferSize,
                                const u8* queryBuffer, u32* objectCount, u8** objectBuffer, u32* objectBufferSize)
{
    Zero(objectCount, objectBuffer, objectBufferSize);
    const Routine routine{
        "HRESULT zcsRpcServerEnumObjects(void*, void*, u32, u32, unsigned char*, u32*, unsigned char**, u32*)",
        {{"context", &context}, {"identity", &identity}, {"queryBufferSize", &queryBufferSize}},
        {{"*objectCount", objectCount}, {"*objectBufferSize", objectBufferSize}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.EnumObjects(identity, queryBufferSize, queryBuffer, objectCount, objectBuffer, objectBufferSize);
    });
}

HRESULT zcsRpcEnumCreate(handle_t binding, zcsRpcServerContext serverContext, u32 identity, BOOL objects, BOOL ids,
                         u32 queryBufferSize, const u8* queryBuffer, zcsRpcEnumContext* enumContext)
{
    const Routine routine{"HRESULT zcsRpcEnumCreate(void*, void*, u32, BOOL, BOOL, u32, unsigned char*, void**)",
                          {{"serverContext", &serverContext},
                           {"identity", &identity},
                           {"objects", &objects},
                           {"ids", &ids},
                           {"queryBufferSize", &queryBufferSize}},
                          {{"*enumContext", enumContext}}};
    return routine.OnManager([&](CzcsRpcContextManager& manager) {
        std::optional<u32> associationGroup;
        if (u32 group = 0; RpcBindingInqClient(binding, &group) == RPC_S_OK)
            associationGroup = group;
        return manager.CreateEnumContext(associationGroup, serverContext, identity, objects != 0, ids != 0,
                                         queryBufferSize, queryBuffer, enumContext);
    });
}

HRESULT zcsRpcEnumDestroy(handle_t, zcsRpcEnumContext* context)
{
    const Routine routine{"HRESULT zcsRpcEnumDestroy(void*, void**)", {{"*context", context}}};
    return routine.OnManager([&](CzcsRpcContextManager& manager) {
        return CloseIfDestroyed(manager.DestroyEnumContext(*context), context);
    });
}

void zcsRpcEnumContext_rundown(zcsRpcEnumContext context)
{
    const Routine routine{"void zcsRpcEnumContext_rundown(void*)", {{"context", &context}}};
    routine.OnManager(
        [&](CzcsRpcContextManager& manager) {
            return context ? manager.RunDownEnumContext(context) : ZCS_E_NO_CONNECTION;
        },
        ZCS_E_NO_CONNECTION);
}

HRESULT zcsRpcEnumNext(handle_t, zcsRpcEnumContext context, u32 count, GUID* ids, u32* fetched)
{
    Zero(fetched);
    const Routine routine{"HRESULT zcsRpcEnumNext(void*, void*, u32, GUID*, u32*)",
                          {{"context", &context}, {"count", &count}},
                          {{"*fetched", fetched}}};
    return routine.OnEnumerator(context,
                                [&](CzcsRpcEnum& enumerator) { return enumerator.NextIDs(count, ids, fetched); });
}

HRESULT zcsRpcEnumNextObject(handle_t, zcsRpcEnumContext context, u32 requestedObjectCount, u32* fetchedObjectCount,
                             u8** objectsBuffer, u32* objectsBufferSize)
{
    Zero(fetchedObjectCount, objectsBuffer, objectsBufferSize);
    const Routine routine{"HRESULT zcsRpcEnumNextObject(void*, void*, u32, u32*, unsigned char**, u32*)",
                          {{"context", &context}, {"requestedObjectCount", &requestedObjectCount}},
                          {{"*fetchedObjectCount", fetchedObjectCount}, {"*objectsBufferSize", objectsBufferSize}}};
    return routine.OnEnumerator(context, [&](CzcsRpcEnum& enumerator) {
        return enumerator.Next(requestedObjectCount, fetchedObjectCount, objectsBuffer, objectsBufferSize);
    });
}

HRESULT zcsRpcEnumSkip(handle_t, zcsRpcEnumContext context, u32 count)
{
    const Routine routine{"HRESULT zcsRpcEnumSkip(void*, void*, u32)", {{"context", &context}, {"count", &count}}};
    return routine.OnEnumerator(context, [&](CzcsRpcEnum& enumerator) { return enumerator.Skip(count); });
}

HRESULT zcsRpcEnumReset(handle_t, zcsRpcEnumContext context)
{
    const Routine routine{"HRESULT zcsRpcEnumReset(void*, void*)", {{"context", &context}}};
    return routine.OnEnumerator(context, [&](CzcsRpcEnum& enumerator) { return enumerator.Reset(); });
}

HRESULT zcsRpcEnumClone(handle_t, zcsRpcEnumContext context, zcsRpcEnumContext* clone)
{
    Zero(clone);
    const Routine routine{
        "HRESULT zcsRpcEnumClone(void*, void*, void**)", {{"context", &context}}, {{"*clone", clone}}};
    return routine.OnEnumerator(context, [&](CzcsRpcEnum& enumerator) {
        return CzcsRpcContextManager::GetContextManager()->CloneEnumContext(enumerator, clone);
    });
}
