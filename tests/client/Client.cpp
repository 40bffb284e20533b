/*
 * Makes calls over a blocking connection and listens for change lists on a separate one.
 * Connection binds once, then Ask sends a request and joins the reply's fragments; Client gets its
 * handles through Ask. Spans from Receive last until the next Receive, which dictates the order of
 * reads and the copies.
 */
#include "tests/client/Client.h"

#include "ku/qlb/ByteOrder.h"

#include <sstream>

using ku::qlb::LoadLittleEndian;

namespace client {

namespace {

constexpr std::size_t kTypeOffset = 2;
constexpr std::size_t kFlagsOffset = 3;
constexpr std::size_t kLengthOffset = 8;
constexpr u8 kFault = 3;

constexpr u32 kProbeAuthor = 0xFFFFFFFF;
constexpr std::chrono::milliseconds kProbeInterval{20};

std::string Describe(u32 status)
{
    std::ostringstream text;
    text << "a call failed with 0x" << std::hex << status;
    return text.str();
}

Bytes Copy(std::span<const u8> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

CallFailed::CallFailed(u32 code) : std::runtime_error(Describe(code)), status(code) {}

Connection::Connection(u16 port, const Bytes& groupToJoin) : Socket(port)
{
    Send(Bind(groupToJoin));
    // Copied because the next Receive, which takes the rest of the reply off the socket, may move
    // the buffer, and GroupOf still needs the head.
    const Bytes head = Copy(Receive(kResponseHeaderSize));
    Receive(LoadLittleEndian<u16>(&head[kLengthOffset]) - kResponseHeaderSize);
    m_Group = GroupOf(head);
}

const Bytes& Connection::Ask(const Bytes& request)
{
    Send(request);
    m_Reply.clear();
    while (!(ReceiveFragment() & kLast)) {
    }
    if (const HRESULT result = ResultOf(m_Reply); FAILED(result))
        throw CallFailed(result);
    return m_Reply;
}

u8 Connection::ReceiveFragment()
{
    const auto head = Receive(kResponseHeaderSize);
    const u8 type = head[kTypeOffset];
    const u8 flags = head[kFlagsOffset];
    // Type and flags are read out before this call, since it invalidates head.
    const auto body = Receive(LoadLittleEndian<u16>(&head[kLengthOffset]) - kResponseHeaderSize);
    m_Reply.insert(m_Reply.end(), body.begin(), body.end());
    if (type == kFault)
        throw CallFailed(WordAt(m_Reply, 0));
    return flags;
}

// Members are initialised in the order they are declared: context needs name, and user needs both.
// The user is the 20-byte handle followed by the first word of the reply.
Client::Client(u16 port, const std::string& clientName, u32 userFlags)
    : Connection(port),
      name(clientName),
      context(HandleOf(Ask(Create(name)))),
      user(context + Slice(Ask(RegisterUser(context, name, userFlags)), 0, sizeof(u32)))
{}

Listener::Listener(u16 port, const Client& client) : Socket(port)
{
    Send(String(client.name) + Bytes{0, 0});
}

void Listener::AwaitRegistration(Client& other)
{
    // Probes can still be queued when this returns, so Next skips them by their author.
    do {
        other.Commit(ChangeList(kProbeAuthor));
    } while (!AwaitInput(kProbeInterval));
}

Bytes Listener::Next()
{
    for (;;) {
        Bytes saved = Copy(Receive(LoadLittleEndian<u32>(Receive(sizeof(u32)).data())));
        if (ChangeList::AuthorOf(saved) != kProbeAuthor)
            return saved;
    }
}

} // namespace client
