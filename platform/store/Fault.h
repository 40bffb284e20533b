#pragma once

#include "source/Common/zcsTypes.h"

#include <zcsCompanion.h>

#include <new>
#include <stdexcept>
#include <string>

namespace zcsin {

/// What is wrong with a file, and the result that a caller gets for it.
class Fault : public std::runtime_error {
public:
    Fault(HRESULT result, const std::string& text) : std::runtime_error(text), m_Result(result) {}

    HRESULT Result() const { return m_Result; }

private:
    HRESULT m_Result;
};

[[noreturn]] inline void ThrowMalformed(const std::string& text)
{
    throw Fault(E_INVALIDARG, text);
}

/// For calls into the data model: throws std::bad_alloc for E_OUTOFMEMORY, and a Fault for any other failure.
inline void Require(HRESULT result, const char* fault = "a value cannot be handled")
{
    if (result == E_OUTOFMEMORY)
        throw std::bad_alloc();
    if (FAILED(result))
        throw Fault(result, fault);
}

/// Runs `body`, and puts `place` before the text of its Fault.
template <typename Body>
auto Within(const std::string& place, Body&& body)
try {
    return body();
} catch (const Fault& fault) {
    throw Fault(fault.Result(), place + ": " + fault.what());
}

/// The frame of an interface's operation: no exception but std::bad_alloc leaves it.
template <typename Body>
HRESULT Guarded(Body&& body)
try {
    return body();
} catch (const std::bad_alloc&) {
    throw;
} catch (const Fault& fault) {
    return fault.Result();
} catch (const std::exception&) {
    return E_FAIL;
}

inline void TraceFault(const std::string& text)
{
    zcs_zcTracer::TraceOutput('!', text.c_str(), false);
}

} // namespace zcsin
