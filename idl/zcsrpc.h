// The server's side of zcsrpc.idl: the two interfaces, and the manager routine behind each operation. A routine never
// throws for the sake of the client: every outcome is its result, with defined [out] values.
#pragma once

#include "source/Common/zcsStoreServices.h"

#include <rpc.h>

using zcsRpcServerContext = void*;
using zcsRpcEnumContext = void*;

// Without `extern`, a const at namespace scope would be private to each source file.
extern const RPC_IF_HANDLE zcsrpcBootStrapper_v1_0_s_ifspec;
extern const RPC_IF_HANDLE zcsrpc_v1_0_s_ifspec;

// Takes no context, so it needs no earlier zcsRpcServerCreate. The maximum comes before the
// minimum, and as both are u32 the compiler does not notice a swap.
HRESULT zcsRpcServerGetVersion(handle_t binding, u32 maxClientVersion, u32 minClientVersion, u32* serverVersion);
// Hands out the context that the calls below take by value.
HRESULT zcsRpcServerCreate(handle_t binding, const WCHAR* clientName, u32 mode, u32 clientVersion, u32* serverVersion,
                           zcsRpcServerContext* context);
// Takes the context by pointer, unlike the calls that merely use it, so that the routine can set
// it to null. In RPC that is what closes a handle; one left non-null stays open and is run down
// later.
HRESULT zcsRpcServerDestroy(handle_t binding, zcsRpcServerContext* context);
// Each size counts 16-bit units and stands before its string, because a stub applies the latest
// Size to what follows. "ab" needs at least 3, as the terminator counts. The `identity` given here
// is what later calls pass by value.
HRESULT zcsRpcServerRegisterUser(handle_t binding, zcsRpcServerContext context, zcsID global, u32 userNameSize,
                                 const WCHAR* userName, u32 groupNameSize, const WCHAR* groupName, u32 flags,
                                 u32* identity, u32* changeNumber);
HRESULT zcsRpcServerUnregisterUser(handle_t binding, zcsRpcServerContext context, u32 identity);
// The routine allocates the buffer and sets its size in bytes; the stub sends both and owns the
// memory afterwards. A buffer left null goes out as a zero referent, still followed by the size.
HRESULT zcsRpcServerGetClass(handle_t binding, zcsRpcServerContext context, u32 identity, zcsID classID, u8** buffer,
                             u32* bufferSize);
HRESULT zcsRpcServerGetObject(handle_t binding, zcsRpcServerContext context, u32 identity, zcsID objectID, u8** buffer,
                              u32* bufferSize);
// One count sizes both ID arrays: with 2, the client sends two object IDs and two class IDs.
HRESULT zcsRpcServerGetObjectsByClass(handle_t binding, zcsRpcServerContext context, u32 identity, u32 objectCount,
                                      zcsID* objectIDs, zcsID* classIDs, u8** buffer, u32* bufferSize);
HRESULT zcsRpcServerGetReferences(handle_t binding, zcsRpcServerContext context, u32 identity, NeoID objectID,
                                  zcsID zcsObjectID, zcsID classID, zcsAttributeID aid, u32* objectsFetched,
                                  u8** buffer, u32* bufferSize);
HRESULT zcsRpcServerGetReference(handle_t binding, zcsRpcServerContext context, u32 identity, NeoID objectID,
                                 zcsID zcsObjectID, zcsID classID, zcsAttributeID aid, u8** buffer, u32* bufferSize);
// The order of the parameters is also their order on the wire, in the request and in the reply,
// because Stub reads, passes and writes them in one sequence. Each buffer must therefore stay
// directly before its own size.
HRESULT zcsRpcServerCommitChanges(handle_t binding, zcsRpcServerContext context, u32 identity,
                                  u32 clientChangeBufferSize, const u8* clientChangeBuffer, u8** serverChangeBuffer,
                                  u32* serverChangeBufferSize, u32* changeNumber, BOOL returnChangedObjects,
                                  u32* changedObjectCount, u8** changedObjectsBuffer, u32* changedObjectsBufferSize);
// The file name is an array of `filenameSize` units with a terminator somewhere in it, so the name
// may be shorter than the size says.
HRESULT zcsRpcServerExportToFile(handle_t binding, zcsRpcServerContext context, u32 identity, u32 count, zcsID* ids,
                                 u32 filenameSize, const WCHAR* filename);
HRESULT zcsRpcServerImportFromFile(handle_t binding, zcsRpcServerContext context, u32 identity, u32 filenameSize,
                                   const WCHAR* filename, u8** serverChangeBuffer, u32* serverChangeBufferSize,
                                   u32* changeNumber);
// The count is of records, not bytes. Each takes 24 bytes on the wire: an ID of 16 and two u32.
HRESULT zcsRpcGetDictionaries(handle_t binding, zcsRpcServerContext context, u32 identity,
                              zcsDictionaryDependency** dependencies, u32* dictCount);
HRESULT zcsRpcGetDictionaryClasses(handle_t binding, zcsRpcServerContext context, u32 identity, zcsID dictionaryID,
                                   zcsID** classIDs, u32* classCount);
// `userBuffer` lies in the request itself, so a routine that needs it after the call has to copy
// it.
HRESULT zcsRpcServerRunResourceExperts(handle_t binding, zcsRpcServerContext context, u32 identity, u32 count,
                                       zcsID* expertIDs, u32 userBufferSize, const u8* userBuffer,
                                       u8** serverChangeBuffer, u32* serverChangeBufferSize, u32* changeNumber);
// Has the same parameter types as the routine above, so a stub that names the wrong one of the two
// still compiles.
HRESULT zcsRpcServerRunResourceExpertsForObjects(handle_t binding, zcsRpcServerContext context, u32 identity, u32 count,
                                                 zcsID* ids, u32 userBufferSize, const u8* userBuffer,
                                                 u8** serverChangeBuffer, u32* serverChangeBufferSize,
                                                 u32* changeNumber);
HRESULT zcsRpcServerGetWorkingSet(handle_t binding, zcsRpcServerContext context, u32 identity, u32* count, u8** buffer,
                                  u32* bufferSize);
// Takes no `identity`, unlike most calls here; the process, the thread and the group are passed
// instead, and again at the end.
HRESULT zcsRpcServerClientBeginTransaction(handle_t binding, zcsRpcServerContext context, DWORD processID,
                                           DWORD threadID, u32 groupNameSize, const WCHAR* groupName, BOOL* canTransact,
                                           u32* lastChangeNumber);
HRESULT zcsRpcServerClientEndTransaction(handle_t binding, zcsRpcServerContext context, DWORD processID, DWORD threadID,
                                         u32 groupNameSize, const WCHAR* groupName);
HRESULT zcsRpcServerEnumObjects(handle_t binding, zcsRpcServerContext context, u32 identity, u32 queryBufferSize,
                                const u8* queryBuffer, u32* objectCount, u8** objectBuffer, u32* objectBufferSize);
// Both context types are void*, so the compiler accepts a server context where an enumerator's is
// wanted. Only the NdrRundown argument of the stub's handle parameter keeps them apart. The two
// BOOLs can be swapped just as quietly.
HRESULT zcsRpcEnumCreate(handle_t binding, zcsRpcServerContext serverContext, u32 identity, BOOL objects, BOOL ids,
                         u32 queryBufferSize, const u8* queryBuffer, zcsRpcEnumContext* enumContext);
HRESULT zcsRpcEnumDestroy(handle_t binding, zcsRpcEnumContext* context);
// `ids` is uninitialised room for `count` elements, at most 1,048,576. The routine has to set
// `fetched` to the number it filled, since that many are sent.
HRESULT zcsRpcEnumNext(handle_t binding, zcsRpcEnumContext context, u32 count, GUID* ids, u32* fetched);
HRESULT zcsRpcEnumNextObject(handle_t binding, zcsRpcEnumContext context, u32 requestedObjectCount,
                             u32* fetchedObjectCount, u8** objectsBuffer, u32* objectsBufferSize);
HRESULT zcsRpcEnumSkip(handle_t binding, zcsRpcEnumContext context, u32 count);
HRESULT zcsRpcEnumReset(handle_t binding, zcsRpcEnumContext context);
// The clone is a handle of its own, to be destroyed or run down separately from the one it was
// made from.
HRESULT zcsRpcEnumClone(handle_t binding, zcsRpcEnumContext context, zcsRpcEnumContext* clone);
// No size is passed: the array has kExpertNameCapacity units, and the name must fit in it with its
// terminator.
HRESULT zcsRpcServerGetLastPastDueExpert(handle_t binding, zcsRpcServerContext context, WCHAR* expertName);
HRESULT zcsRpcServerGetCurrentExpert(handle_t binding, zcsRpcServerContext context, WCHAR* expertName);
HRESULT zcsRpcServerRefreshHook(handle_t binding, zcsRpcServerContext context);

/// Called for each handle that a client leaves open when its last connection goes.
void zcsRpcServerContext_rundown(zcsRpcServerContext context);
// The runtime calls this outside any call, so there is no binding to use and no result to return.
void zcsRpcEnumContext_rundown(zcsRpcEnumContext context);
