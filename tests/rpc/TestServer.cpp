// Usage: rpc_test_server BASE_MILLISECONDS MILLISECONDS_PER_MIB BUDGET_MIB CONNECTIONS. Prints its two ports, and
// serves until its input ends.
#include "tests/rpc/TestInterface.h"

#include <rpcHost.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    rpchost::SetDeadlines(std::chrono::milliseconds(std::stoi(argv[1])), std::chrono::milliseconds(std::stoi(argv[2])));
    RpcHostSetRequestBudget(std::stoul(argv[3]) << 20);
    RpcHostSetConnectionLimit(std::stoul(argv[4]));

    // The second endpoint is opened late, which must serve just the same.
    if (RpcServerRegisterIf(&rpctest::g_Interface, nullptr, nullptr) != RPC_S_OK ||
        RpcServerUseProtseqEp("ncacn_ip_tcp", 10, "0", nullptr) != RPC_S_OK ||
        RpcServerListen(1, 1234, 1) != RPC_S_OK || RpcServerUseProtseqEp("ncacn_ip_tcp", 10, "0", nullptr) != RPC_S_OK)
        return 1;

    const auto ports = rpchost::OpenPorts();
    std::cout << ports[0] << ' ' << ports[1] << std::endl;
    std::cin.get();
    return RpcMgmtStopServerListening(nullptr) == RPC_S_OK && RpcMgmtWaitServerListen() == RPC_S_OK ? 0 : 1;
}
