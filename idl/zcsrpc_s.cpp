// The server stubs of zcsrpc.idl. Each lists the parameters that follow the binding handle, and each table is in the
// order of its operation numbers.

#include "idl/zcsrpc.h"

#include "idl/zcsStub.h"

using namespace stub;

namespace {

using InServerContext = InHandle<zcsRpcServerContext_rundown>;
using InEnumContext = InHandle<zcsRpcEnumContext_rundown>;

constexpr RpcStub zcsrpcBootStrapper_zcsRpcServerGetVersion = Stub<zcsRpcServerGetVersion, In<u32>, In<u32>, Out<u32>>;

constexpr RpcStub zcsrpcBootStrapper_table[] = {zcsrpcBootStrapper_zcsRpcServerGetVersion, nullptr};

constexpr RpcStub zcsrpc_zcsRpcServerCreate =
    Stub<zcsRpcServerCreate, InClientName, In<u32>, In<u32>, Out<u32>, OutHandle<zcsRpcServerContext_rundown>>;
constexpr RpcStub zcsrpc_zcsRpcServerDestroy = Stub<zcsRpcServerDestroy, InOutHandle<zcsRpcServerContext_rundown>>;
constexpr RpcStub zcsrpc_zcsRpcServerRegisterUser = Stub<zcsRpcServerRegisterUser, InServerContext, In<zcsID>, Size,
                                                         InString, Size, InString, In<u32>, Out<u32>, Out<u32>>;
constexpr RpcStub zcsrpc_zcsRpcServerUnregisterUser = Stub<zcsRpcServerUnregisterUser, InServerContext, In<u32>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetClass =
    Stub<zcsRpcServerGetClass, InServerContext, In<u32>, In<zcsID>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetObject =
    Stub<zcsRpcServerGetObject, InServerContext, In<u32>, In<zcsID>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetObjectsByClass =
    Stub<zcsRpcServerGetObjectsByClass, InServerContext, In<u32>, Size, InIDs, InIDs, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetReferences =
    Stub<zcsRpcServerGetReferences, InServerContext, In<u32>, In<NeoID>, In<zcsID>, In<zcsID>, In<zcsAttributeID>,
         Out<u32>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetReference = Stub<zcsRpcServerGetReference, InServerContext, In<u32>, In<NeoID>,
                                                         In<zcsID>, In<zcsID>, In<zcsAttributeID>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerCommitChanges =
    Stub<zcsRpcServerCommitChanges, InServerContext, In<u32>, Size, InBytes, OutArray<u8>, Out<u32>, In<BOOL>, Out<u32>,
         OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerExportToFile =
    Stub<zcsRpcServerExportToFile, InServerContext, In<u32>, Size, InIDs, Size, InFileName>;
constexpr RpcStub zcsrpc_zcsRpcServerImportFromFile =
    Stub<zcsRpcServerImportFromFile, InServerContext, In<u32>, Size, InFileName, OutArray<u8>, Out<u32>>;
constexpr RpcStub zcsrpc_zcsRpcGetDictionaries =
    Stub<zcsRpcGetDictionaries, InServerContext, In<u32>, OutArray<zcsDictionaryDependency>>;
constexpr RpcStub zcsrpc_zcsRpcGetDictionaryClasses =
    Stub<zcsRpcGetDictionaryClasses, InServerContext, In<u32>, In<zcsID>, OutArray<zcsID>>;
constexpr RpcStub zcsrpc_zcsRpcServerRunResourceExperts =
    Stub<zcsRpcServerRunResourceExperts, InServerContext, In<u32>, Size, InIDs, Size, InBytes, OutArray<u8>, Out<u32>>;
constexpr RpcStub zcsrpc_zcsRpcServerRunResourceExpertsForObjects =
    Stub<zcsRpcServerRunResourceExpertsForObjects, InServerContext, In<u32>, Size, InIDs, Size, InBytes, OutArray<u8>,
         Out<u32>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetWorkingSet =
    Stub<zcsRpcServerGetWorkingSet, InServerContext, In<u32>, Out<u32>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcServerClientBeginTransaction =
    Stub<zcsRpcServerClientBeginTransaction, InServerContext, In<DWORD>, In<DWORD>, Size, InString, Out<BOOL>,
         Out<u32>>;
constexpr RpcStub zcsrpc_zcsRpcServerClientEndTransaction =
    Stub<zcsRpcServerClientEndTransaction, InServerContext, In<DWORD>, In<DWORD>, Size, InString>;
constexpr RpcStub zcsrpc_zcsRpcServerEnumObjects =
    Stub<zcsRpcServerEnumObjects, InServerContext, In<u32>, Size, InBytes, Out<u32>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcEnumCreate = Stub<zcsRpcEnumCreate, InServerContext, In<u32>, In<BOOL>, In<BOOL>, Size,
                                                 InBytes, OutHandle<zcsRpcEnumContext_rundown>>;
constexpr RpcStub zcsrpc_zcsRpcEnumDestroy = Stub<zcsRpcEnumDestroy, InOutHandle<zcsRpcEnumContext_rundown>>;
constexpr RpcStub zcsrpc_zcsRpcEnumNext = Stub<zcsRpcEnumNext, InEnumContext, Size, InOutIDs>;
constexpr RpcStub zcsrpc_zcsRpcEnumNextObject =
    Stub<zcsRpcEnumNextObject, InEnumContext, In<u32>, Out<u32>, OutArray<u8>>;
constexpr RpcStub zcsrpc_zcsRpcEnumSkip = Stub<zcsRpcEnumSkip, InEnumContext, In<u32>>;
constexpr RpcStub zcsrpc_zcsRpcEnumReset = Stub<zcsRpcEnumReset, InEnumContext>;
constexpr RpcStub zcsrpc_zcsRpcEnumClone = Stub<zcsRpcEnumClone, InEnumContext, OutHandle<zcsRpcEnumContext_rundown>>;
constexpr RpcStub zcsrpc_zcsRpcServerGetLastPastDueExpert =
    Stub<zcsRpcServerGetLastPastDueExpert, InServerContext, InOutExpertName>;
constexpr RpcStub zcsrpc_zcsRpcServerGetCurrentExpert =
    Stub<zcsRpcServerGetCurrentExpert, InServerContext, InOutExpertName>;
constexpr RpcStub zcsrpc_zcsRpcServerRefreshHook = Stub<zcsRpcServerRefreshHook, InServerContext>;

constexpr RpcStub zcsrpc_table[] = {
    zcsrpc_zcsRpcServerCreate,
    zcsrpc_zcsRpcServerDestroy,
    zcsrpc_zcsRpcServerRegisterUser,
    zcsrpc_zcsRpcServerUnregisterUser,
    zcsrpc_zcsRpcServerGetClass,
    zcsrpc_zcsRpcServerGetObject,
    zcsrpc_zcsRpcServerGetObjectsByClass,
    zcsrpc_zcsRpcServerGetReferences,
    zcsrpc_zcsRpcServerGetReference,
    zcsrpc_zcsRpcServerCommitChanges,
    zcsrpc_zcsRpcServerExportToFile,
    zcsrpc_zcsRpcServerImportFromFile,
    zcsrpc_zcsRpcGetDictionaries,
    zcsrpc_zcsRpcGetDictionaryClasses,
    zcsrpc_zcsRpcServerRunResourceExperts,
    zcsrpc_zcsRpcServerRunResourceExpertsForObjects,
    zcsrpc_zcsRpcServerGetWorkingSet,
    zcsrpc_zcsRpcServerClientBeginTransaction,
    zcsrpc_zcsRpcServerClientEndTransaction,
    zcsrpc_zcsRpcServerEnumObjects,
    zcsrpc_zcsRpcEnumCreate,
    zcsrpc_zcsRpcEnumDestroy,
    zcsrpc_zcsRpcEnumNext,
    zcsrpc_zcsRpcEnumNextObject,
    zcsrpc_zcsRpcEnumSkip,
    zcsrpc_zcsRpcEnumReset,
    zcsrpc_zcsRpcEnumClone,
    zcsrpc_zcsRpcServerGetLastPastDueExpert,
    zcsrpc_zcsRpcServerGetCurrentExpert,
    zcsrpc_zcsRpcServerRefreshHook,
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
