// What every manager routine does around its work: trace the entry, turn any exception into a result, trace the exit.
#pragma once

#include "source/Servers/Out/Server/zcTracer.h"
#include "source/Servers/Out/Server/zcsContextManager.h"
#include "source/Servers/Out/Server/zcsTrace.h"

#include <initializer_list>

/// A routine as the trace shows it. It points at the values, so that the exit shows them as they are by then.
struct Routine {
    const char* signature;
    std::initializer_list<zcTracerArg> arguments;
    std::initializer_list<zcTracerArg> results = {};

    template <typename Work>
    HRESULT Run(Work work) const
    {
        Entry().Trace();
        HRESULT result;
        try {
            result = work();
        } catch (const ReplyRefused&) {
            result = ZCS_E_BUSY;
        } catch (...) {
            result = Caught();
        }
        if (zcsIsTraced(kTraceCalls))
            TraceExit(result);
        return result;
    }

    /// `work` gets the context manager; without one the result is `otherwise`.
    template <typename Work>
    HRESULT OnManager(Work work, HRESULT otherwise = E_FAIL) const
    {
        return Run([&] {
            CzcsRpcContextManager* manager = CzcsRpcContextManager::GetContextManager();
            return manager ? work(*manager) : otherwise;
        });
    }

    /// `work` gets the client context that the handle names.
    template <typename Work>
    HRESULT OnContext(void* handle, Work work) const
    {
        return OnManager([&](CzcsRpcContextManager& manager) {
            CzcsRpcContext::Loan context;
            ZCS_RETURN_IF_FAILED(manager.LookupServerContext(CookieOf(handle), context));
            return work(*context);
        });
    }

    /// `work` gets the enumerator that the handle names.
    template <typename Work>
    HRESULT OnEnumerator(void* handle, Work work) const
    {
        const auto lookUpAndWork = [&](CzcsRpcContextManager& manager) {
            std::shared_ptr<CzcsRpcEnum> enumerator;
            ZCS_RETURN_IF_FAILED(manager.LookupEnumContext(handle, enumerator));
            return work(*enumerator);
        };
        return OnManager(lookUpAndWork, ZCS_E_NO_CONNECTION);
    }

    zcTracerX Entry() const { return {zcTracer::kEntry, kTraceCalls, signature, arguments}; }

private:
    HRESULT Caught() const;
    void TraceExit(HRESULT result) const;
};

/// Clears a routine's [out] values, so that every way out leaves them defined.
template <typename... Results>
void Zero(Results*... results)
{
    ((*results = {}), ...);
}

/// The first element of an array as the trace shows it: null when there is none.
inline const zcsID* First(u32 count, const zcsID* ids)
{
    return count != 0 ? ids : nullptr;
}

/// Closes an [in, out] handle once what it names has been destroyed.
inline HRESULT CloseIfDestroyed(HRESULT destroyed, void** handle)
{
    if (SUCCEEDED(destroyed))
        *handle = nullptr;
    return destroyed;
}
