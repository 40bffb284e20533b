// The requests of the main interface, whatever carries them.
#pragma once

#include "tests/client/Forms.h"

namespace client {

enum Operation : u8 {
    kCreate,
    kDestroy,
    kRegisterUser,
    kUnregisterUser,
    kGetClass,
    kGetObject,
    kGetObjectsByClass,
    kGetReferences,
    kGetReference,
    kCommitChanges,
    kExportToFile,
    kImportFromFile,
    kGetDictionaries,
    kGetDictionaryClasses,
    kRunResourceExperts,
    kRunResourceExpertsForObjects,
    kGetWorkingSet,
    kBeginTransaction,
    kEndTransaction,
    kEnumObjects,
    kEnumCreate,
    kEnumDestroy,
    kEnumNext,
    kEnumNextObject,
    kEnumSkip,
    kEnumReset,
    kEnumClone,
    kGetLastPastDueExpert,
    kGetCurrentExpert,
    kRefreshHook,
    kOperationCount,
};

constexpr std::size_t kHandleSize = 20;
constexpr std::size_t kResponseHeaderSize = 24;
constexpr u32 kStamped = 0x1000;

Bytes Bind(const Bytes& groupToJoin = Word(0));

/// The fragments of a request, laid end to end.
Bytes Call(Operation operation, const Bytes& parameters);

// Parameters, each with the size that goes before it and the padding that follows it.
Bytes SizedBytes(const Bytes& bytes);
Bytes SizedString(std::string_view ascii);
Bytes SizedFileName(std::string_view ascii);

// `user` is a server context's handle and an identity, which is how most requests begin.
Bytes Create(std::string_view clientName);
Bytes RegisterUser(const Bytes& context, std::string_view group, u32 flags);
Bytes GetObject(const Bytes& user, const zcsID& id);
Bytes CommitChanges(const Bytes& user, const Bytes& savedList);
Bytes EnumCreate(const Bytes& user, const Bytes& query);

// These read the parameters of a reply.
HRESULT ResultOf(const Bytes& reply);

/// The handle that Create, EnumCreate or EnumClone made.
Bytes HandleOf(const Bytes& reply);

/// The [out] byte array that starts at `offset`.
Bytes BufferAt(const Bytes& reply, std::size_t offset);

} // namespace client
