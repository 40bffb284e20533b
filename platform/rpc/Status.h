#pragma once

#include <rpc.h>

#include <new>

namespace kurpcs {

/// Does the work, and gives the status for whatever it throws.
template <typename Work>
RPC_STATUS StatusOf(const Work& work)
{
    try {
        work();
        return RPC_S_OK;
    } catch (const unsigned long status) {
        return status != 0 ? static_cast<RPC_STATUS>(status) : RPC_S_CALL_FAILED;
    } catch (const std::bad_alloc&) {
        return RPC_S_OUT_OF_MEMORY;
    } catch (...) {
        return RPC_S_CALL_FAILED;
    }
}

} // namespace kurpcs
