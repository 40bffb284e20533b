// The whole server, from a connection's bytes to the store. No search finds a context handle, so an input is a script
// for a client that is bound and has a context, a user and an enumerator:
//
//     input := step {"STEP" step}
//     step  := u8 kind, bytes
//
// A kind below 30 calls that operation, and the bytes are its parameters after the handle. Step lists the others.

#include "tests/fuzz/Fuzzer.h"

#include "tests/client/Calls.h"
#include "tests/client/InProcessServer.h"
#include "tests/fuzz/Samples.h"

#include <rpcHost.h>

using namespace client;
namespace fs = std::filesystem;

namespace {

// Continues the operation numbers, so one byte selects either sort of step. With 30 operations
// kStepCount is 35, and a byte of 36 selects operation 1.
enum Step : u8 {
    kCommitList = kOperationCount, ///< the bytes are a saved change list
    kRunQuery,                     ///< a query
    kImportText,                   ///< an exchange file
    kSendRaw,                      ///< anything, for the bound connection
    kSendToNewConnection,          ///< anything, for one that is not bound
    kStepCount,
};

constexpr const char* kDatabase = "/c/ku-rt/system/zcsin.db";
constexpr const char* kLog = "/c/ku-rt/system/zcsin.db-wal";
constexpr const char* kExchange = "/c/ku-rt/exchange/";
constexpr const char* kFileName = "f";

/// Ours and the context manager's.
constexpr u32 kIdleReferences = 2;

// There is no escape for it: a step whose bytes contain these four is cut in two there.
const Bytes kSeparator = Ascii("STEP");

// Holds one connection and the handles that steps need but cannot guess. It lives for one script;
// the root it refers to must outlive it.
class ScriptedClient {
public:
    explicit ScriptedClient(const TempRoot& root) : m_Root(root)
    {
        // The order matters: a call needs the bind, registering needs the context handle, and the
        // enumerator needs both the context and the identity.
        m_Connection.Feed(Bind());
        Open(Create("fuzzer"), m_Context);
        m_Identity = Slice(Ask(RegisterUser(m_Context, "group", kStamped)), 0, sizeof(u32));
        // If an earlier input has left the server unable to serve, it shows here, at the start of
        // the next script.
        Check(Open(EnumCreate(User(), kNoQuery), m_Enumerator), "the next client is served");
    }

    void Run(u8 kind, const Bytes& bytes)
    {
        switch (kind) {
        // This operation takes no handle, so the bytes are all of its parameters. The identity
        // stays that of the first user, even when the context is replaced.
        case kCreate:
            Open(Call(kCreate, bytes), m_Context);
            break;
        case kEnumCreate:
        case kEnumClone:
            Open(Call(Operation{kind}, HandleFor(kind) + bytes), m_Enumerator);
            break;
        case kCommitList:
            Ask(CommitChanges(User(), bytes));
            break;
        // The same bytes are tried as a query in two ways. If the second opens an enumerator,
        // later steps use that one.
        case kRunQuery:
            Ask(Call(kEnumObjects, User() + SizedBytes(bytes)));
            Open(EnumCreate(User(), bytes), m_Enumerator);
            break;
        case kImportText:
            // The import names a file and does not carry its text, so the file must be in the
            // exchange folder before the call.
            m_Root.Write(std::string(kExchange) + kFileName, std::string(bytes.begin(), bytes.end()));
            Ask(Call(kImportFromFile, User() + SizedFileName(kFileName)));
            break;
        // Nothing is put in front, so the bytes must bring their own headers. Later steps use the
        // same connection in whatever state this leaves it.
        case kSendRaw:
            m_Connection.Feed(bytes);
            break;
        case kSendToNewConnection:
            // The connection is a temporary, gone before the next step runs.
            rpchost::DirectConnection().Feed(bytes);
            break;
        default:
            Ask(Call(Operation{kind}, HandleFor(kind) + bytes));
        }
    }

private:
    Bytes User() const { return m_Context + m_Identity; }
    const Bytes& HandleFor(u8 kind) const
    {
        // Relies on the operations that take an enumerator being numbered without a gap from
        // kEnumDestroy to kEnumClone. Any other kind gets the context handle.
        return kind >= kEnumDestroy && kind <= kEnumClone ? m_Enumerator : m_Context;
    }
    Bytes Ask(const Bytes& request) { return Slice(m_Connection.Feed(request), kResponseHeaderSize); }

    /// The handle that a request makes takes the place of the earlier one, which is left for the rundown.
    bool Open(const Bytes& request, Bytes& handle)
    {
        const Bytes reply = Ask(request);
        // The size comes first, so that a reply too short for a handle and a result is not read as
        // one. On failure the earlier handle stays, and later steps still have one to use.
        const bool opened = reply.size() > kHandleSize && ResultOf(reply) == S_OK;
        if (opened)
            handle = HandleOf(reply);
        return opened;
    }

    const TempRoot& m_Root;
    rpchost::DirectConnection m_Connection;
    Bytes m_Context, m_Identity, m_Enumerator;
};

/// Every input meets the same two objects.
class Target {
public:
    Target()
    {
        // The client is a temporary, so its connection has closed before the server stops.
        ScriptedClient(m_Root).Run(kCommitList, FirstList());
        Check(WasWritten(), "the store takes the first list");
        m_Server.Stop();
        // Read while the server is stopped. Only the database is kept, not the log, so this relies
        // on Stop leaving nothing in the log that the database lacks.
        m_FirstDatabase = m_Root.Read(kDatabase);
        m_Server.Start();
    }

    void Run(const Bytes& input)
    {
        Play(input);
        // The client was destroyed when Play returned, so a reference above the idle two was
        // leaked by the script.
        Check(m_Server.StoreReferences() == kIdleReferences, "a client that has gone holds nothing");
        // Otherwise a file that one input imports or exports would be there for the next.
        fs::remove_all(m_Root.Host(kExchange));
        if (WasWritten())
            RestoreStore();
    }

private:
    void Play(const Bytes& input)
    {
        ScriptedClient client(m_Root);
        // For example, the bytes 1E 61 62, the separator and 03 run kind 30 with two bytes and
        // then kind 3 with none. The search begins after the kind, so a kind of 'S' is not taken
        // for the start of a separator. A separator at the very end adds no step.
        for (auto step = input.begin(); step != input.end();) {
            const auto end = std::search(step + 1, input.end(), kSeparator.begin(), kSeparator.end());
            client.Run(*step % kStepCount, Bytes(step + 1, end));
            step = end == input.end() ? end : end + kSeparator.size();
        }
    }

    // A missing or empty log means that nothing was committed, which spares most of the work of
    // RestoreStore.
    bool WasWritten() const { return m_Root.Exists(kLog) && !fs::is_empty(m_Root.Host(kLog)); }

    void RestoreStore()
    {
        // Whatever was committed must be read back at the next start.
        m_Server.Stop();
        m_Server.Start();

        // The second restart puts the first database back while the server does not have it open.
        m_Server.Stop();
        m_Root.Write(kDatabase, m_FirstDatabase);
        m_Server.Start();
    }

    // Declared before m_Root, which is bound to the server's own root.
    InProcessServer m_Server{/*remoteAccess=*/false};
    const TempRoot& m_Root = m_Server.Root();
    std::string m_FirstDatabase;
};

// Built on first use and kept for the whole run, so the store carries over from one input to the
// next unless Run restores it.
Target& TheTarget()
{
    static Target target;
    return target;
}

Bytes Script(std::initializer_list<std::pair<u8, Bytes>> steps)
{
    Bytes script;
    for (const auto& [kind, bytes] : steps)
        Append(script, Bytes{kind} + bytes + kSeparator);
    return script;
}

} // namespace

std::vector<Bytes> Seeds()
{
    TheTarget(); // the store's module must be loaded before the search begins, to count towards coverage

    // These are parameters without the handle, which ScriptedClient puts in front. So `user` is an
    // identity alone.
    const Bytes user = Word(0);
    const Bytes owner = user + Word(0) + Guid(kEverything) + Guid(kEverythingClass);
    const Bytes oneID = Word(1) + Word(1) + Guid(kEverything);
    const Bytes noIDs = Word(0) + Word(0);
    const Bytes transaction = Word(1) + Word(2) + SizedString("group");
    // A count of 255 and as many two-byte characters, all zero.
    const Bytes expertName = Word(255) + Bytes(2 * 255);
    // Create gives a whole request, but a step holds only parameters, so the header is cut off;
    // requests and responses have headers of the same length.
    const Bytes create = Slice(Create("second"), kResponseHeaderSize);
    // An alter-context PDU has the same body as a bind, so Bind's is reused from behind the
    // 16-byte common header.
    const Bytes alterContext = Pdu(14, kWhole, Slice(Bind(), 16));
    const Bytes bigEndianCall = Hex("05000003 00000000 002c 0000 00000007 00000000 0000 001d") + Bytes(kHandleSize);

    // Handles carry over within a script, so order matters: the third one clones and moves the
    // enumerator before it sends the two destroy calls. The last one splits a call's parameters
    // after 8 bytes, into a first and a last fragment.
    std::vector<Bytes> seeds = {
        Script({{kGetClass, user + Guid(kNodeClass)},
                {kGetObject, user + Guid(kEverything)},
                {kGetObjectsByClass, user + oneID + Word(1) + Guid(kEverythingClass)},
                {kGetReferences, owner + Word(kChildrenAttribute)},
                {kGetReference, owner + Word(kReferenceAttribute)},
                {kGetDictionaries, user},
                {kGetDictionaryClasses, user + Guid(kAllTypesDictionary)},
                {kGetWorkingSet, user}}),
        Script({{kEnumCreate, user + Word(FALSE) + Word(TRUE) + SizedBytes(QueryFor(kNodeClass))},
                {kEnumClone, {}},
                {kEnumNext, Word(1) + Word(1) + Word(0) + Word(0)}}),
        Script({{kEnumClone, {}},
                {kEnumSkip, Word(1)},
                {kEnumReset, {}},
                {kEnumNextObject, Word(2)},
                {kDestroy, {}},
                {kEnumDestroy, {}}}),
        Script({{kCreate, create},
                {kRegisterUser, Guid(kNode) + SizedString("u") + SizedString("g") + Word(0)},
                {kBeginTransaction, transaction},
                {kEndTransaction, transaction},
                {kUnregisterUser, user},
                {kRefreshHook, {}}}),
        Script({{kRunResourceExperts, user + noIDs + SizedBytes({})},
                {kRunResourceExpertsForObjects, user + oneID + SizedBytes({1})},
                {kGetCurrentExpert, expertName},
                {kGetLastPastDueExpert, expertName}}),
        Script({{kExportToFile, user + oneID + SizedFileName(kFileName)},
                {kCommitList, ChangeList().Remove(kEverything, kEverythingClass).Saved()},
                {kImportFromFile, user + SizedFileName(kFileName)}}),
        Script({{kImportText, Ascii(R"({"objects": [{"id": "{00000009-0001-0000-0000-000000000000}",
            "class": "{000000CA-0000-0000-0000-000000000000}", "attributes": {"i32": -1, "f64": 1e3, "string": "\u00e9",
            "reference": "{00000002-0001-0000-0000-000000000000}", "blob": "0A", "u32_array": [1]}}]})")}}),
        Script({{kSendToNewConnection, Bind() + Create("third")},
                {kSendRaw, Request(kCreate, Slice(create, 0, 8), kFirst) + Request(kCreate, Slice(create, 8), kLast)},
                {kSendRaw, alterContext},
                {kSendRaw, bigEndianCall}}),
    };
    // The enumerator dates from the client's constructor, so it is read after a commit that came
    // later than it did.
    for (const Bytes& list : LaterLists())
        seeds.push_back(Script({{kCommitList, list}, {kEnumNextObject, Word(9)}}));
    for (const Bytes& query : Queries())
        seeds.push_back(Script({{kRunQuery, query}}));
    return seeds;
}

void Fuzz(const Bytes& input)
{
    TheTarget().Run(input);
}
