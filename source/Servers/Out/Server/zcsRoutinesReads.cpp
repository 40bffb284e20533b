// The manager routines that read.

#include "idl/zcsrpc.h"

#include "source/Servers/Out/Server/zcsRoutineFrame.h"

HRESULT zcsRpcServerGetClass(handle_t, zcsRpcServerContext context, u32 identity, zcsID classID, u8** buffer,
                             u32* bufferSize)
{
    Zero(buffer, bufferSize);
    const Routine routine{"HRESULT zcsRpcServerGetClass(void*, void*, u32, zcsID, unsigned char**, u32*)",
                          {{"context", &context}, {"identity", &identity}, {"classID", &classID}}};
    return routine.OnContext(
        context, [&](CzcsRpcContext& client) { return client.GetClass(identity, classID, buffer, bufferSize); });
}

HRESULT zcsRpcServerGetObject(handle_t, zcsRpcServerContext context, u32 identity, zcsID objectID, u8** buffer,
                              u32* bufferSize)
{
    Zero(buffer, bufferSize);
    const Routine routine{"HRESULT zcsRpcServerGetObject(void*, void*, u32, zcsID, unsigned char**, u32*)",
                          {{"context", &context}, {"identity", &identity}, {"objectID", &objectID}}};
    return routine.OnContext(
        context, [&](CzcsRpcContext& client) { return client.GetObject(identity, objectID, buffer, bufferSize); });
}

HRESULT zcsRpcServerGetObjectsByClass(handle_t, zcsRpcServerContext context, u32 identity, u32 objectCount,
                                      zcsID* objectIDs, zcsID* classIDs, u8** buffer, u32* bufferSize)
{
    Zero(buffer, bufferSize);
    const Routine routine{
        "HRESULT zcsRpcServerGetObjectsByClass(void*, void*, u32, u32, zcsID*, zcsID*, unsigned char**, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"objectCount", &objectCount},
         {"objectIDs[0]", First(objectCount, objectIDs)},
         {"classIDs[0]", First(objectCount, classIDs)}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.GetObjects(identity, objectCount, objectIDs, classIDs, buffer, bufferSize);
    });
}

HRESULT zcsRpcServerGetReferences(handle_t, zcsRpcServerContext context, u32 identity, NeoID objectID,
                                  zcsID zcsObjectID, zcsID classID, zcsAttributeID aid, u32* objectsFetched,
                                  u8** buffer, u32* bufferSize)
{
    Zero(objectsFetched, buffer, bufferSize);
    const Routine routine{
        "HRESULT zcsRpcServerGetReferences(void*, void*, u32, NeoID, zcsID, zcsID, zcsAttributeID, u32*, unsigned char**, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"objectID", &objectID},
         {"zcsObjectID", &zcsObjectID},
         {"classID", &classID},
         {"aid", &aid}},
        {{"*objectsFetched", objectsFetched}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.GetReferences(identity, objectID, zcsObjectID, classID, aid, objectsFetched, buffer, bufferSize);
    });
}

HRESULT zcsRpcServerGetReference(handle_t, zcsRpcServerContext context, u32 identity, NeoID objectID, zcsID zcsObjectID,
                                 zcsID classID, zcsAttributeID aid, u8** buffer, u32* bufferSize)
{
    Zero(buffer, bufferSize);
    const Routine routine{
        "HRESULT zcsRpcServerGetReference(void*, void*, u32, NeoID, zcsID, zcsID, zcsAttributeID, unsigned char**, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"objectID", &objectID},
         {"zcsObjectID", &zcsObjectID},
         {"classID", &classID},
         {"aid", &aid}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.GetReference(identity, objectID, zcsObjectID, classID, aid, buffer, bufferSize);
    });
}

HRESULT zcsRpcServerExportToFile(handle_t, zcsRpcServerContext context, u32 identity, u32 count, zcsID* ids,
                                 u32 /*filenameSize*/, const WCHAR* filename)
{
    const Routine routine{"HRESULT zcsRpcServerExportToFile(void*, void*, u32, u32, zcsID*, u32, wchar_t*)",
                          {{"context", &context}, {"identity", &identity}, {"count", &count}, {"filename", &filename}}};
    return routine.OnContext(
        context, [&](CzcsRpcContext& client) { return client.ExportToFile(identity, count, ids, filename); });
}

HRESULT zcsRpcGetDictionaries(handle_t, zcsRpcServerContext context, u32 identity,
                              zcsDictionaryDependency** dependencies, u32* dictCount)
{
    Zero(dependencies, dictCount);
    const Routine routine{"HRESULT zcsRpcGetDictionaries(void*, void*, u32, zcsDictionaryDependency**, u32*)",
                          {{"context", &context}, {"identity", &identity}},
                          {{"*dictCount", dictCount}}};
    return routine.OnContext(
        context, [&](CzcsRpcContext& client) { return client.GetDictionaries(identity, dependencies, dictCount); });
}

HRESULT zcsRpcGetDictionaryClasses(handle_t, zcsRpcServerContext context, u32 identity, zcsID dictionaryID,
                                   zcsID** classIDs, u32* classCount)
{
    Zero(classIDs, classCount);
    const Routine routine{"HRESULT zcsRpcGetDictionaryClasses(void*, void*, u32, zcsID, zcsID**, u32*)",
                          {{"context", &context}, {"identity", &identity}, {"dictionaryID", &dictionaryID}},
                          {{"*classCount", classCount}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.GetDictionaryClasses(identity, dictionaryID, classIDs, classCount);
    });
}

// The server keeps no working set, so it is empty for everybody.
HRESULT zcsRpcServerGetWorkingSet(handle_t, zcsRpcServerContext context, u32 identity, u32* count, u8** buffer,
                                  u32* bufferSize)
{
    Zero(count, buffer, bufferSize);
    const Routine routine{"HRESULT zcsRpcServerGetWorkingSet(void*, void*, u32, u32*, unsigned char**, u32*)",
                          {{"context", &context}, {"identity", &identity}}};
    routine.Entry().Trace();
    zcTracer0(zcTracer::kExit, kTraceCalls, routine.signature).Trace();
    return S_OK;
}

HRESULT zcsRpcServerGetLastPastDueExpert(handle_t, zcsRpcServerContext context, WCHAR* expertName)
{
    expertName[0] = 0;
    const Routine routine{"HRESULT zcsRpcServerGetLastPastDueExpert(void*, void*, wchar_t*)",
                          {{"context", &context}},
                          {{"expertName", &expertName}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) { return client.GetLastPastDueExpert(expertName); });
}

HRESULT zcsRpcServerGetCurrentExpert(handle_t, zcsRpcServerContext context, WCHAR* expertName)
{
    expertName[0] = 0;
    const Routine routine{"HRESULT zcsRpcServerGetCurrentExpert(void*, void*, wchar_t*)",
                          {{"context", &context}},
                          {{"expertName", &expertName}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) { return client.GetCurrentExpert(expertName); });
}
