// The frame of every server stub, and the kinds of parameter that a stub is put together from. On the wire:
//
//     [size_is(n)]               := u32 n, n elements
//     [size_is(n), length_is(m)] := u32 n, u32 0, u32 m, m elements
//     [string, size_is(n)]       := the same, the last element being the terminator
//     [out, size_is(, *n)]       := u32 referent; unless that is 0: u32 n, n elements
//
// A request that does not agree with its own sizes raises RPC_X_BAD_STUB_DATA before the routine runs.
#pragma once

#include "source/Common/zcsStoreServices.h"
#include "source/Servers/Out/Server/zcsReply.h"

#include <rpcndr.h>

#include <bit>
#include <string>
#include <tuple>
#include <vector>

namespace stub {

/// A request while its parameters are being read.
struct Request {
    const RPC_MESSAGE& message;
    NdrReader reader{message};
    u32 size = 0; ///< the latest Size parameter
};

/// A kind of parameter reads itself from the request, gives the routine its Arguments, and writes itself to the reply.
struct Parameter {
    void Read(Request&) {}
    void Write(NdrWriter&) const {}
};

template <auto Routine, typename... Parameters>
void Stub(RPC_MESSAGE* message)
{
    const auto serve = [&](Parameters&... parameter) {
        Request request{*message};
        (parameter.Read(request), ...);

        const HRESULT result =
            std::apply(Routine, std::tuple_cat(std::tuple(message->Handle), parameter.Arguments()...));

        NdrWriter reply(*message);
        (parameter.Write(reply), ...);
        reply.WriteU32(result);
    };
    std::tuple<Parameters...> parameters;
    std::apply(serve, parameters);
}

void WriteElements(NdrWriter& reply, const u8* bytes, u32 count);
void WriteElements(NdrWriter& reply, const zcsID* ids, u32 count);
void WriteElements(NdrWriter& reply, const zcsDictionaryDependency* records, u32 count);

/// A 32-bit integer or a zcsID.
template <typename T>
struct In : Parameter {
    void Read(Request& request)
    {
        if constexpr (std::is_same_v<T, zcsID>)
            value = std::bit_cast<zcsID>(request.reader.ReadUuid());
        else
            value = request.reader.ReadU32();
    }

    auto Arguments() { return std::tuple(value); }

    T value{};
};

/// An [in] u32 that is the size_is of the arrays and strings after it.
struct Size : In<u32> {
    void Read(Request& request) { value = request.size = request.reader.ReadU32(); }
};

/// A 32-bit integer.
template <typename T>
struct Out : Parameter {
    auto Arguments() { return std::tuple(&value); }
    void Write(NdrWriter& reply) const { reply.WriteU32(value); }

    T value{};
};

/// Left where they lie in the request.
struct InBytes : Parameter {
    void Read(Request& request);
    auto Arguments() { return std::tuple(bytes); }

    const u8* bytes = nullptr;
};

struct InIDs : Parameter {
    void Read(Request& request);
    auto Arguments() { return std::tuple(ids.data()); }

    std::vector<zcsID> ids;
};

struct InString : Parameter {
    void Read(Request& request);
    auto Arguments() { return std::tuple(text.c_str()); }

    std::u16string text;
};

/// A string whose size is a constant.
struct InClientName : InString {
    void Read(Request& request);
};

/// An array of units, not a string, but one of them must be the terminator.
struct InFileName : InString {
    void Read(Request& request);
};

struct InOutExpertName : Parameter {
    void Read(Request& request);
    auto Arguments() { return std::tuple(units.data()); }
    void Write(NdrWriter& reply) const;

    std::u16string units;
};

/// An array that the routine allocates, together with the [out] count that follows it.
template <typename T>
struct OutArray : Parameter {
    auto Arguments() { return std::tuple(elements.Out(), &count); }

    void Write(NdrWriter& reply) const
    {
        reply.WriteReferent(elements.Get());
        if (elements) {
            reply.WriteU32(count);
            WriteElements(reply, elements.Get(), count);
        }
        reply.WriteU32(count);
    }

    ReplyPtr<T> elements;
    u32 count = 0;
};

/// An array that the routine fills, together with the [out] length that follows it.
struct InOutIDs : Parameter {
    void Read(Request& request);
    auto Arguments() { return std::tuple(ids.get(), &fetched); }
    void Write(NdrWriter& reply) const;

    std::unique_ptr<zcsID[]> ids;
    u32 capacity = 0;
    u32 fetched = 0;
};

template <NdrRundown Type>
struct InHandle : Parameter {
    void Read(Request& request) { value = NdrReadContext(request.message, request.reader, Type); }
    auto Arguments() { return std::tuple(value); }

    void* value = nullptr;
};

template <NdrRundown Type>
struct OutHandle : Parameter {
    void Read(Request& request) { context = NdrNewContext(request.message, Type); }
    auto Arguments() { return std::tuple(&context->value); }
    void Write(NdrWriter& reply) const { NdrWriteContext(reply, *context); }

    NdrContext* context = nullptr;
};

template <NdrRundown Type>
struct InOutHandle : OutHandle<Type> {
    void Read(Request& request) { this->context = NdrReadContextForUpdate(request.message, request.reader, Type); }
};

} // namespace stub
