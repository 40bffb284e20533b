// The server stubs of zcsrpc.idl. Each table is in the order of its operation numbers, and each entry lists the
// parameters that follow the binding handle.

#include "idl/zcsrpc.h"

#include "idl/zcsStub.h"

using namespace stub;

namespace {

using InServerContext = InHandle<zcsRpcServerContext_rundown>;
using InEnumContext = InHandle<zcsRpcEnumContext_rundown>;

constexpr RpcStub zcsrpcBootStrapper_table[] = {
    Stub<zcsRpcServerGetVersion, In<u32>, In<u32>, Out<u32>>,
    nullptr,
};

constexpr RpcStub zcsrpc_table[] = {
    Stub<zcsRpcServerCreate, InClientName, In<u32>, In<u32>, Out<u32>, OutHandle<zcsRpcServerContext_rundown>>,
    Stub<zcsRpcServerDestroy, InOutHandle<zcsRpcServerContext_rundown>>,
    Stub<zcsRpcServerRegisterUser, InServerContext, In<zcsID>, Size, InString, Size, InString, In<u32>, Out<u32>,
         Out<u32>>,
    Stub<zcsRpcServerUnregisterUser, InServerContext, In<u32>>,
    Stub<zcsRpcServerGetClass, InServerContext, In<u32>, In<zcsID>, OutArray<u8>>,
    Stub<zcsRpcServerGetObject, InServerContext, In<u32>, In<zcsID>, OutArray<u8>>,
    Stub<zcsRpcServerGetObjectsByClass, InServerContext, In<u32>, Size, InIDs, InIDs, OutArray<u8>>,
    Stub<zcsRpcServerGetReferences, InServerContext, In<u32>, In<NeoID>, In<zcsID>, In<zcsID>, In<zcsAttributeID>,
         Out<u32>, OutArray<u8>>,
    Stub<zcsRpcServerGetReference, InServerContext, In<u32>, In<NeoID>, In<zcsID>, In<zcsID>, In<zcsAttributeID>,
         OutArray<u8>>,
    Stub<zcsRpcServerCommitChanges, InServerContext, In<u32>, Size, InBytes, OutArray<u8>, Out<u32>, In<BOOL>, Out<u32>,
         OutArray<u8>>,
    Stub<zcsRpcServerExportToFile, InServerContext, In<u32>, Size, InIDs, Size, InFileName>,
    Stub<zcsRpcServerImportFromFile, InServerContext, In<u32>, Size, InFileName, OutArray<u8>, Out<u32>>,
    Stub<zcsRpcGetDictionaries, InServerContext, In<u32>, OutArray<zcsDictionaryDependency>>,
    Stub<zcsRpcGetDictionaryClasses, InServerContext, In<u32>, In<zcsID>, OutArray<zcsID>>,
    Stub<zcsRpcServerRunResourceExperts, InServerContext, In<u32>, Size, InIDs, Size, InBytes, OutArray<u8>, Out<u32>>,
    Stub<zcsRpcServerRunResourceExpertsForObjects, InServerContext, In<u32>, Size, InIDs, Size, InBytes, OutArray<u8>,
         Out<u32>>,
    Stub<zcsRpcServerGetWorkingSet, InServerContext, In<u32>, Out<u32>, OutArray<u8>>,
    Stub<zcsRpcServerClientBeginTransaction, InServerContext, In<DWORD>, In<DWORD>, Size, InString, Out<BOOL>,
         Out<u32>>,
    Stub<zcsRpcServerClientEndTransaction, InServerContext, In<DWORD>, In<DWORD>, Size, InString>,
    Stub<zcsRpcServerEnumObjects, InServerContext, In<u32>, Size, InBytes, Out<u32>, OutArray<u8>>,
    Stub<zcsRpcEnumCreate, InServerContext, In<u32>, In<BOOL>, In<BOOL>, Size, InBytes,
         OutHandle<zcsRpcEnumContext_rundown>>,
    Stub<zcsRpcEnumDestroy, InOutHandle<zcsRpcEnumContext_rundown>>,
    Stub<zcsRpcEnumNext, InEnumContext, Size, InOutIDs>,
    Stub<zcsRpcEnumNextObject, InEnumContext, In<u32>, Out<u32>, OutArray<u8>>,
    Stub<zcsRpcEnumSkip, InEnumContext, In<u32>>,
    Stub<zcsRpcEnumReset, InEnumContext>,
    Stub<zcsRpcEnumClone, InEnumContext, OutHandle<zcsRpcEnumContext_rundown>>,
    Stub<zcsRpcServerGetLastPastDueExpert, InServerContext, InOutExpertName>,
    Stub<zcsRpcServerGetCurrentExpert, InServerContext, InOutExpertName>,
    Stub<zcsRpcServerRefreshHook, InServerContext>,
    nullptr,
};

constexpr RPC_DISPATCH_TABLE zcsrpcBootStrapper_v1_0_DispatchTable{std::size(zcsrpcBootStrapper_table) - 1,
                                                                   zcsrpcBootStrapper_table};
constexpr RPC_DISPATCH_TABLE zcsrpc_v1_0_DispatchTable{std::size(zcsrpc_table) - 1, zcsrpc_table};

constexpr RPC_SERVER_INTERFACE Version1(const UUID& uuid, const RPC_DISPATCH_TABLE& operations)
{
    return {sizeof(RPC_SERVER_INTERFACE), {uuid, 1, 0}, kNdrSyntax, &operations, 0};
}

constexpr RPC_SERVER_INTERFACE zcsrpcBootStrapper___RpcServerInterface =
    Version1({0xf52d0817, 0x1176, 0x427c, {0x96, 0x37, 0xae, 0x17, 0x7a, 0xeb, 0xd6, 0x82}},
             zcsrpcBootStrapper_v1_0_DispatchTable);
constexpr RPC_SERVER_INTERFACE zcsrpc___RpcServerInterface =
    Version1({0x158513d1, 0xadcb, 0x11d3, {0xaa, 0x08, 0x00, 0x50, 0x04, 0xd1, 0x31, 0xee}}, zcsrpc_v1_0_DispatchTable);

} // namespace

const RPC_IF_HANDLE zcsrpcBootStrapper_v1_0_s_ifspec = &zcsrpcBootStrapper___RpcServerInterface;
const RPC_IF_HANDLE zcsrpc_v1_0_s_ifspec = &zcsrpc___RpcServerInterface;
