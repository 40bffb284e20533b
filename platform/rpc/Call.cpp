/*
 * Ties the context handles in a request to the association group for as long as one call runs. The
 * free functions recover the Call from the message or binding handle and forward to it.
 * ReadContext acquires the handle that the client presented, NewContext creates one, and the
 * destructor gives both back.
 */
#include "platform/rpc/Call.h"

using kurpcs::Call;
using Use = kurpcs::AssociationGroup::Use;

Call::~Call()
{
    // Runs down while this call still holds the entry, so before the release below. A stub that
    // raises never reaches KeepNewContext, and its new handle ends here.
    if (m_New && !m_KeepNew)
        AssociationGroup::RunDown(*m_New);
    for (ContextHandle* const handle : {m_New, m_Presented}) {
        if (handle)
            m_Group.Release(*handle);
    }
}

NdrContext* Call::ReadContext(NdrReader& reader, NdrRundown type, Use use)
{
    reader.ReadU32();
    const UUID uuid = reader.ReadUuid();
    // A null handle returns before the check below, so it does not count as the one presented
    // handle.
    if (uuid == UUID{})
        return nullptr;

    // Calls that held one handle while waiting for another could wait for each other.
    if (m_Presented)
        RpcRaiseException(RPC_S_CALL_FAILED);
    m_Presented = &m_Group.Acquire(uuid, type, use);
    return &m_Presented->context;
}

NdrContext* Call::NewContext(NdrRundown type)
{
    if (m_New)
        RpcRaiseException(RPC_S_CALL_FAILED);
    m_New = &m_Group.Create(type);
    return &m_New->context;
}

void* NdrReadContext(const RPC_MESSAGE& message, NdrReader& reader, NdrRundown type)
{
    const NdrContext* const context = static_cast<Call*>(message.Handle)->ReadContext(reader, type, Use::Shared);
    return context ? context->value : nullptr;
}

NdrContext* NdrReadContextForUpdate(const RPC_MESSAGE& message, NdrReader& reader, NdrRundown type)
{
    NdrContext* const context = static_cast<Call*>(message.Handle)->ReadContext(reader, type, Use::Exclusive);
    return context ? context : NdrNewContext(message, type);
}

RPC_STATUS RpcBindingInqClient(handle_t binding, std::uint32_t* client)
{
    if (!binding)
        return RPC_S_INVALID_ARG;
    *client = static_cast<const Call*>(binding)->Group();
    return RPC_S_OK;
}

NdrContext* NdrNewContext(const RPC_MESSAGE& message, NdrRundown type)
{
    return static_cast<Call*>(message.Handle)->NewContext(type);
}
