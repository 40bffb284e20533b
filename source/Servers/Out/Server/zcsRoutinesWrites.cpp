// The manager routines that change the configuration.

#include "idl/zcsrpc.h"

#include "source/Servers/Out/Server/zcsRoutineFrame.h"

// Each routine here carries one changing call from the RPC layer to the client's CzcsRpcContext in
// the same three steps. It zeroes the out parameters, builds a Routine from its signature text and
// the addresses of named inputs and outputs, and gives OnContext a lambda that forwards the
// arguments. OnContext supplies the CzcsRpcContext that belongs to the handle, and its result goes
// back to the client. The routines keep no state between calls, so change buffers and change
// numbers come from the context's methods.
HRESULT zcsRpcServerCommitChanges(handle_t, zcsRpcServerContext context, u32 identity, u32 clientChangeBufferSize,
                                  const u8* clientChangeBuffer, u8** serverChangeBuffer, u32* serverChangeBufferSize,
                                  u32* changeNumber, BOOL returnChangedObjects, u32* changedObjectCount,
                                  u8** changedObjectsBuffer, u32* changedObjectsBufferSize)
{
    // This has to come first: the RPC layer sends the out parameters back even when the routine
    // returns a failure, so a call that never reaches the context must leave null buffers and zero
    // sizes behind.
    Zero(serverChangeBuffer, serverChangeBufferSize, changeNumber, changedObjectCount, changedObjectsBuffer,
         changedObjectsBufferSize);
    // Inputs are listed by the address of the parameter. Outputs are listed by the caller's
    // pointer, because their values exist only once the call has run. For the two returned buffers
    // only the sizes are listed.
    const Routine routine{
        "HRESULT zcsRpcServerCommitChanges(void*, void*, u32, u32, const unsigned char*, unsigned char**, u32*, u32*, BOOL, u32*, unsigned char**, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"clientChangeBufferSize", &clientChangeBufferSize},
         {"clientChangeBuffer", &clientChangeBuffer},
         {"returnChangedObjects", &returnChangedObjects}},
        {{"*serverChangeBufferSize", serverChangeBufferSize},
         {"*changeNumber", changeNumber},
         {"*changedObjectCount", changedObjectCount},
         {"*changedObjectsBufferSize", changedObjectsBufferSize}}};
    // The lambda captures by reference, so it is valid only while this routine is on the stack.
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.CommitChanges(identity, clientChangeBufferSize, clientChangeBuffer, serverChangeBuffer,
                                    serverChangeBufferSize, changeNumber, returnChangedObjects, changedObjectCount,
                                    changedObjectsBuffer, changedObjectsBufferSize);
    });
}

// The size parameter is unnamed because nothing here uses it; the file name goes on as a bare
// pointer with no length beside it.
HRESULT zcsRpcServerImportFromFile(handle_t, zcsRpcServerContext context, u32 identity, u32 /*filenameSize*/,
                                   const WCHAR* filename, u8** serverChangeBuffer, u32* serverChangeBufferSize,
                                   u32* changeNumber)
{
    Zero(serverChangeBuffer, serverChangeBufferSize, changeNumber);
    const Routine routine{
        "HRESULT zcsRpcServerImportFromFile(void*, void*, u32, u32, wchar_t*, unsigned char**, u32*, u32*)",
        {{"context", &context}, {"identity", &identity}, {"filename", &filename}},
        {{"*serverChangeBufferSize", serverChangeBufferSize}, {"*changeNumber", changeNumber}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.ImportFromFile(identity, filename, serverChangeBuffer, serverChangeBufferSize, changeNumber);
    });
}

HRESULT zcsRpcServerRunResourceExperts(handle_t, zcsRpcServerContext context, u32 identity, u32 count, zcsID* expertIDs,
                                       u32 userBufferSize, const u8* userBuffer, u8** serverChangeBuffer,
                                       u32* serverChangeBufferSize, u32* changeNumber)
{
    Zero(serverChangeBuffer, serverChangeBufferSize, changeNumber);
    // With a count of 0 there is no element 0 to list, so First is given the count as well as the
    // array.
    const Routine routine{
        "HRESULT zcsRpcServerRunResourceExperts(void*, void*, u32, u32, zcsID*, u32, unsigned char*, unsigned char**, u32*, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"count", &count},
         {"expertIDs[0]", First(count, expertIDs)},
         {"userBufferSize", &userBufferSize}},
        {{"*serverChangeBufferSize", serverChangeBufferSize}, {"*changeNumber", changeNumber}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.RunResourceExperts(identity, count, expertIDs, userBufferSize, userBuffer, /*forObjects=*/FALSE,
                                         serverChangeBuffer, serverChangeBufferSize, changeNumber);
    });
}

// Despite its name this makes the same call as the one above, and peers may rely on that.
HRESULT zcsRpcServerRunResourceExpertsForObjects(handle_t, zcsRpcServerContext context, u32 identity, u32 count,
                                                 zcsID* ids, u32 userBufferSize, const u8* userBuffer,
                                                 u8** serverChangeBuffer, u32* serverChangeBufferSize,
                                                 u32* changeNumber)
{
    Zero(serverChangeBuffer, serverChangeBufferSize, changeNumber);
    // Only the signature text and the label ids[0] set this Routine apart from the one above.
    const Routine routine{
        "HRESULT zcsRpcServerRunResourceExpertsForObjects(void*, void*, u32, u32, zcsID*, u32, unsigned char*, unsigned char**, u32*, u32*)",
        {{"context", &context},
         {"identity", &identity},
         {"count", &count},
         {"ids[0]", First(count, ids)},
         {"userBufferSize", &userBufferSize}},
        {{"*serverChangeBufferSize", serverChangeBufferSize}, {"*changeNumber", changeNumber}}};
    return routine.OnContext(context, [&](CzcsRpcContext& client) {
        return client.RunResourceExperts(identity, count, ids, userBufferSize, userBuffer, /*forObjects=*/FALSE,
                                         serverChangeBuffer, serverChangeBufferSize, changeNumber);
    });
}
