#pragma once

#include "ku/qlb/AbsTime.h"
#include "ku/qlb/Mutex.h"
#include "ku/qlb/Vector.h"
#include "ku/qlb/osdep/HostLookup.h"
#include "ku/qlb/osdep/SocketInit.h"

namespace ku::qlb::osdep {

/// Appends the value unless an equal one is there. True when it was appended.
template <typename T>
bool AddUnique(Vector<T>& list, const T& value)
{
    if (std::find(list.begin(), list.end(), value) != list.end())
        return false;
    list.push_back(value);
    return true;
}

/// The names and adapters of this host. A scan of the adapters is kept for ten seconds, or for as long as "/ku-rt.ini"
/// says.
class HostInfo : Noncopyable {
public:
    /// The one that the module shares, until it is unloaded. Only the first call's flag counts.
    static HostInfo* instance(bool collect);

    /// Replaces `result` with the adapters' MAC addresses as text, each once. Any task may call it.
    static void getMACAddresses(Vector<String>& result, HostInfo& host);

    /// Without `collect` the lists stay empty for good.
    explicit HostInfo(bool collect);
    virtual ~HostInfo() = default;

    const Vector<String>& names() const { return m_Names; }

    /// Takes no lock, so no other task may be in getMACAddresses.
    const Vector<IPAddress>& addresses() const { return m_Addresses; }

private:
    void ResolveHost(const String& name);
    void addLocalNames();
    void refresh();

    static qlb::Mutex cs_;
    static std::unique_ptr<HostInfo> hostInfo_; // guarded by cs_

    Vector<IPAddress> m_Addresses; // guarded by cs_
    Vector<String> m_MACAddresses; // one for each address; guarded by cs_
    Vector<String> m_Names;
    std::unique_ptr<HostLookup> m_Lookup;
    const bool m_Collect;
    std::unique_ptr<SocketInit> m_SocketInit;
    AbsTime m_LastRefresh = AbsTime::min; // guarded by cs_
    const AbsTime m_CacheTimeout;
};

} // namespace ku::qlb::osdep
