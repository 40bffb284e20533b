// The server side of the RPC runtime: interfaces, endpoints and listening. Any thread may make any of these calls.
#pragma once

#include <cstdint>

#define RPC_API extern "C" __attribute__((visibility("default")))

using RPC_STATUS = std::int32_t;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_X_SS_CONTEXT_MISMATCH = 6;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_PROTSEQ_NOT_SUPPORTED = 1703;
constexpr RPC_STATUS RPC_S_INVALID_ENDPOINT_FORMAT = 1706;
constexpr RPC_STATUS RPC_S_ALREADY_LISTENING = 1713;
constexpr RPC_STATUS RPC_S_NO_PROTSEQS_REGISTERED = 1714;
constexpr RPC_STATUS RPC_S_NOT_LISTENING = 1715;
constexpr RPC_STATUS RPC_S_UNKNOWN_IF = 1717;
constexpr RPC_STATUS RPC_S_CANT_CREATE_ENDPOINT = 1720;
constexpr RPC_STATUS RPC_S_OUT_OF_RESOURCES = 1721;
constexpr RPC_STATUS RPC_S_SERVER_TOO_BUSY = 1723;
constexpr RPC_STATUS RPC_S_CALL_FAILED = 1726;
constexpr RPC_STATUS RPC_S_PROTOCOL_ERROR = 1728;
constexpr RPC_STATUS RPC_S_DUPLICATE_ENDPOINT = 1740;
constexpr RPC_STATUS RPC_S_PROCNUM_OUT_OF_RANGE = 1745;
constexpr RPC_STATUS EPT_S_CANT_PERFORM_OP = 1752;
constexpr RPC_STATUS RPC_X_BAD_STUB_DATA = 1783;

struct UUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    bool operator==(const UUID&) const = default;
};

/// Names an interface or a transfer syntax.
struct RpcSyntax {
    UUID uuid;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;

    bool operator==(const RpcSyntax&) const = default;
};

constexpr RpcSyntax kNdrSyntax{{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, 2, 0};

/// A binding handle. It stands for the call that is being served, and ends with it.
using handle_t = void*;

class __attribute__((visibility("default"))) NdrBuffer;

/// One call, as its stub gets it. All that it points to lasts until the stub returns.
struct RPC_MESSAGE {
    handle_t Handle;
    bool BigEndian;             ///< the request's byte order
    const std::uint8_t* Buffer; ///< the request's parameters, at any address
    std::uint32_t BufferLength;
    NdrBuffer* Reply; ///< written through an NdrWriter; sent if the stub returns, and dropped if it throws
};

/// A stub. An `unsigned long` that it throws reaches the client as a fault of that status, std::bad_alloc as
/// RPC_S_OUT_OF_MEMORY and anything else as RPC_S_CALL_FAILED.
using RpcStub = void (*)(RPC_MESSAGE* message);

struct RPC_DISPATCH_TABLE {
    std::uint32_t Count;
    const RpcStub* Table; ///< by operation number
};

struct RPC_SERVER_INTERFACE {
    std::uint32_t Length; ///< the size of this record
    RpcSyntax InterfaceId;
    RpcSyntax TransferSyntax; ///< kNdrSyntax
    const RPC_DISPATCH_TABLE* DispatchTable;
    std::uint32_t Flags; ///< 0
};

using RPC_IF_HANDLE = const RPC_SERVER_INTERFACE*;

/// The endpoints that were open at one moment.
struct RPC_BINDING_VECTOR;

/// Serves the interface on every endpoint, in place of any other of the same ID. The record must last until it is
/// unregistered or listening has ended for good. Manager types are not supported: pass null for both.
RPC_API RPC_STATUS RpcServerRegisterIf(RPC_IF_HANDLE ifSpec, const UUID* managerType, const void* managerRoutines);

/// Refuses further calls of the interface. With `waitForCalls`, which a stub must not pass, it returns only when those
/// that are running have ended.
RPC_API RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE ifSpec, const UUID* managerType, unsigned waitForCalls);

/// Opens an endpoint: "ncacn_ip_tcp" and a decimal port, where "0" takes any free one. Clients can connect at once, and
/// are served from RpcServerListen on. A port in use gives RPC_S_DUPLICATE_ENDPOINT. The queue of waiting clients is
/// always as long as the system allows, and `security` is ignored.
RPC_API RPC_STATUS RpcServerUseProtseqEp(const char* protocolSequence, unsigned queueLength, const char* endpoint,
                                         const void* security);

/// Succeeds even if no endpoint is open. The caller frees the vector with RpcBindingVectorFree, which nulls it.
RPC_API RPC_STATUS RpcServerInqBindings(RPC_BINDING_VECTOR** bindings);
RPC_API RPC_STATUS RpcBindingVectorFree(RPC_BINDING_VECTOR** bindings);

/// There is no endpoint mapper: registering gives EPT_S_CANT_PERFORM_OP, and unregistering has nothing to do and
/// succeeds.
RPC_API RPC_STATUS RpcEpRegister(RPC_IF_HANDLE ifSpec, const RPC_BINDING_VECTOR* bindings, const void* objects,
                                 const char* annotation);
RPC_API RPC_STATUS RpcEpUnregister(RPC_IF_HANDLE ifSpec, const RPC_BINDING_VECTOR* bindings, const void* objects);

/// Starts serving, with a thread for each connection; calls beyond `maxCalls` wait their turn. Without `dontWait` it
/// goes on as RpcMgmtWaitServerListen. With no endpoint open it gives RPC_S_NO_PROTSEQS_REGISTERED.
RPC_API RPC_STATUS RpcServerListen(unsigned minCallThreads, unsigned maxCalls, unsigned dontWait);

/// Closes every endpoint, whether or not the server was listening (RPC_S_NOT_LISTENING), and breaks every connection.
/// It does not wait for calls. Interfaces stay registered; to listen again, open the endpoints again. Pass null.
RPC_API RPC_STATUS RpcMgmtStopServerListening(handle_t server);

/// Returns once listening has been stopped, every call has ended, every connection is closed, every context handle is
/// run down and every thread of the runtime is gone; at once, with RPC_S_NOT_LISTENING, if listening never began.
/// Several threads may wait, but no stub or rundown routine.
RPC_API RPC_STATUS RpcMgmtWaitServerListen();

/// For a manager routine: a number for the association group of the call that `binding` stands for, the same for each
/// of its calls and had by no other group while it lives. RPC_S_INVALID_ARG for a null binding.
RPC_API RPC_STATUS RpcBindingInqClient(handle_t binding, std::uint32_t* client);

/// Throws the status as an `unsigned long`.
RPC_API void RpcRaiseException [[noreturn]] (RPC_STATUS status);
