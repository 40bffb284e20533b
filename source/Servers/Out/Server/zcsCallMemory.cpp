#include "source/Servers/Out/Server/zcsCallMemory.h"

#include <rpcHost.h>

HRESULT ReserveCallMemory(std::size_t bytes)
{
    return RpcHostReserveCallMemory(bytes) ? S_OK : ZCS_E_BUSY;
}
