#pragma once

#include "platform/rpc/AssociationGroup.h"
#include "platform/rpc/Budget.h"
#include "platform/rpc/Interfaces.h"
#include "platform/rpc/Pdu.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kurpcs {

/// Where a connection's answers go.
class Peer {
public:
    /// Sends all of the bytes, or raises a status. An answer that waited for room has what is left of the deadline
    /// that its first wait began.
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;

    /// Asks `fits` until it is true, within the deadline of an answer of `bytes` that the first wait of this answer
    /// began. False once that has passed, or the peer has gone.
    virtual bool AwaitRoom(std::size_t bytes, const std::function<bool()>& fits) = 0;

protected:
    ~Peer() = default;
};

/// The protocol of one connection, whatever carries its bytes. Calls run one at a time, on the thread that brings them.
class Connection {
public:
    /// `port` is the endpoint's, which the answer to a bind names.
    Connection(Peer& peer, std::uint16_t port);
    /// A request that is cut off gives its share of the budget back before its memory, as one that ends does.
    ~Connection() { ForgetRequest(); }

    /// Where the peer's next bytes go; never empty.
    std::span<std::uint8_t> InputSpace() { return std::span(m_Input).subspan(m_InputSize); }

    /// Serves every PDU that these bytes complete. False means that the connection must be closed.
    bool Received(std::size_t count);

    bool IsBound() const { return !m_Contexts.empty(); }
    bool IsWithinRequest() const { return m_InputSize > 0 || m_Unfinished; }

    /// Counts the requests, and the other PDUs, that have been served whole. When it moves, the bytes that are left
    /// begin another.
    std::size_t Served() const { return m_Served; }

    /// The parameters of the unfinished request so far: what its size counts, and all that earns it time.
    std::size_t Carried() const { return m_Arrived; }

private:
    /// Counts what the connection holds for its answers against the request budget, beyond the block that it keeps
    /// between calls, from when the block grows until it is given back: once the answer has been sent, or with the
    /// connection. An answer that the budget cannot hold waits for room within its deadline, and is refused after it.
    class AnswerMeter final : public NdrBuffer::Meter {
    public:
        explicit AnswerMeter(Peer& peer) : m_Peer(peer) {}

        bool Grow(std::size_t capacity, std::size_t newCapacity) override;
        void Holds(std::size_t capacity) override;

    private:
        Peer& m_Peer;
        BudgetShare m_Share;
    };

    struct Request {
        CallAddress address;
        std::uint16_t operation;
        bool bigEndian;
    };

    void ServeInput();
    void ServePdu(const PduHeader& header, NdrReader& body);

    void ServeBind(const PduHeader& header, NdrReader& body);
    void ServeAlterContext(const PduHeader& header, NdrReader& body);
    void AnswerOffers(const PduHeader& header, NdrReader& body);
    void AnswerOffer(NdrReader& body, NdrWriter& answer);

    void ServeRequest(const PduHeader& header, NdrReader& body);
    void MakeAnswer(const Request& request, std::span<const std::uint8_t> parameters, MemoryReservation& reservation);
    void ForgetRequest();

    /// Sends the answer of a call.
    void Finish(bool largeRequest = false);

    void SendOutput();

    // Each gives an unfinished request's share back, for the peer may take its time over the answer, then tells the
    // peer why, and raises the status that closes the connection.
    [[noreturn]] void RefuseBind(const PduHeader& header, NakReason reason);
    [[noreturn]] void Refuse(CallAddress call, RPC_STATUS status = RPC_S_PROTOCOL_ERROR);

    Peer& m_Peer;
    const std::uint16_t m_Port;
    std::size_t m_FavouriteSlot;

    std::vector<std::uint8_t> m_Input;
    std::size_t m_InputSize = 0;
    AnswerMeter m_OutputMeter{m_Peer};
    NdrBuffer m_Output{m_OutputMeter};

    std::shared_ptr<AssociationGroup> m_Group; // null until the bind
    std::uint16_t m_SentFragmentSize = 0;
    std::uint16_t m_ReceivedFragmentSize = 0;
    std::map<std::uint16_t, std::shared_ptr<const Interface>> m_Contexts;

    std::optional<Request> m_Unfinished; // its last fragment has not come
    std::size_t m_Arrived = 0;           // of its parameters
    std::size_t m_OnWire = 0;            // of all PDUs since its first fragment, headers and padding included
    bool m_TooBusy = false;              // they would pass the budget or memory is full: dropped as they come
    BudgetShare m_Share;                 // for those in m_Parameters
    NdrBuffer m_Parameters;

    std::size_t m_Served = 0;
};

} // namespace kurpcs
