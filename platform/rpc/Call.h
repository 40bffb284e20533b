#pragma once

#include "platform/rpc/AssociationGroup.h"

namespace kurpcs {

/// What a binding handle points to: the context handles that one call holds until it ends.
class Call {
public:
    explicit Call(AssociationGroup& group) : m_Group(group) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

    /// Null for a null handle.
    NdrContext* ReadContext(NdrReader& reader, NdrRundown type, AssociationGroup::Use use);
    NdrContext* NewContext(NdrRundown type);

    std::uint32_t Group() const { return m_Group.Id(); }

    /// The reply is ready, so the client will learn of the new handle. Otherwise it is run down when the call ends.
    void KeepNewContext() { m_KeepNew = true; }

private:
    AssociationGroup& m_Group;
    ContextHandle* m_Presented = nullptr;
    ContextHandle* m_New = nullptr;
    bool m_KeepNew = false;
};

} // namespace kurpcs
