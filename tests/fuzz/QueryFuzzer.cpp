/*
 * Checks that a query which can be read can also be printed and written, and that the written form
 * is stable. Rewrite does one round of this. Fuzz runs it on the input and then on its own output.
 */
#include "tests/fuzz/Fuzzer.h"

#include "source/Common/zcsAlloc.h"
#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"
#include "source/Common/zcsQuery.h"
#include "tests/fuzz/Samples.h"

#include <optional>

namespace {

// Starts zeroed, so that the destructor can clear it even after a read that failed.
struct OwnedQuery : _zcsQuery {
    OwnedQuery() : _zcsQuery{} {}
    ~OwnedQuery() { zcsClearQuery(this); }
};

/// Reads a query, prints it, and writes it again; nothing when it is refused.
std::optional<Bytes> Rewrite(const Bytes& form)
{
    CzcsInputStream input;
    input.SetBuffer(form.size(), form.data());
    OwnedQuery query;
    if (FAILED(zcsMarshalQueryFromStream(&input, &query)))
        return std::nullopt;

    AllocPtr<WCHAR> text;
    Check(SUCCEEDED(zcsConvertQueryToString(&query, text.Out())), "a query that was read can be printed");
    CzcsOutputStream output;
    Check(SUCCEEDED(zcsMarshalQueryToStream(&query, &output)), "a query that was read can be written");
    return Bytes(output.Data(), output.Data() + output.Size());
}

} // namespace

std::vector<Bytes> Seeds()
{
    return Queries();
}

void Fuzz(const Bytes& input)
{
    // The two written forms are compared, not the input. A refused second read gives nothing,
    // which differs from any bytes and so fails the check.
    if (const std::optional<Bytes> written = Rewrite(input))
        Check(Rewrite(*written) == written, "a written query reads as it was");
}
