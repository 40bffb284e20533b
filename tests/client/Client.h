// A small client of the server, for load. Each object is for one thread at a time.
#pragma once

#include "tests/client/Calls.h"
#include "tests/client/Socket.h"

#include <stdexcept>

namespace client {

/// A call that ended in a fault or with a failure as its result.
struct CallFailed : std::runtime_error {
    explicit CallFailed(u32 code);

    u32 status;
};

/// Bound to the main interface.
class Connection : public Socket {
public:
    explicit Connection(u16 port, const Bytes& groupToJoin = Word(0));

    const Bytes& Group() const { return m_Group; }

    /// Sends a request and gives the parameters of its reply, valid until the next call. Throws CallFailed.
    const Bytes& Ask(const Bytes& request);

private:
    /// Adds what follows the header of the next PDU to m_Reply, and gives the PDU's flags.
    u8 ReceiveFragment();

    Bytes m_Group;
    Bytes m_Reply;
};

/// A connection with a server context and one user, whose group is the client's name.
struct Client : Connection {
    Client(u16 port, const std::string& clientName, u32 userFlags = 0);

    Bytes Read(const zcsID& id) { return BufferAt(Ask(GetObject(user, id)), 0); }
    void Commit(const ChangeList& list) { Ask(CommitChanges(user, list.Saved())); }

    const std::string name;
    const Bytes context;
    const Bytes user;
};

/// A client's end of the notification channel.
class Listener : public Socket {
public:
    Listener(u16 port, const Client& client);

    /// The server does not answer a registration, so another client commits empty lists until one arrives.
    void AwaitRegistration(Client& other);

    /// The next saved list that is not one of those.
    Bytes Next();
};

} // namespace client
