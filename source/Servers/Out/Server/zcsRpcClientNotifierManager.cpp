/*
 * Runs the server's end of the notification channel on one accept thread. AcceptRegistrations
 * polls the listening socket together with the connections whose names are still arriving,
 * XRegistration gathers each name piece by piece, and Bind hands a finished connection to the
 * notifier registered under that name. m_MapLock guards the name map and the list of open
 * listeners, which the accept thread shares with other callers. Bind holds it while Attach takes
 * the notifier's own lock, so the order is map lock first, listener lock second.
 */
#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"

#include "ku/qlb/ByteOrder.h"
#include "ku/qlb/Exception.h"
#include "ku/qlb/Vector.h"
#include "ku/qlb/osdep/SerializeUtf16.h"
#include "ku/qlb/osdep/Thread.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Servers/Out/Server/zcsSettings.h"
#include "source/Servers/Out/Server/zcsTrace.h"

#include <sockLib.h>

#include <cerrno>
#include <list>

using ku::qlb::NarrowString;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kFile = "source/Servers/Out/Server/zcsRpcClientNotifier";
constexpr AllocationSite kManagerSite{kFile, 643};
constexpr AllocationSite kNameSite{kFile, 877};

constexpr u32 kRemoteAccessWithChannel = 1;
constexpr std::chrono::seconds kRegistrationPatience{5};

/// A connection that finds no room waits a second or more for its next try, and misses the changes made meanwhile.
constexpr int kBacklog = SOMAXCONN;

/// How often the accept loop looks at the time while a registration is under way, and how long it rests after an error.
constexpr int kBeatMilliseconds = 100;
constexpr int kNoTimeLimit = -1;

} // namespace

class CzcsRemSocketClientNotifierManager::XAcceptThread final : public ku::qlb::osdep::Thread {
public:
    explicit XAcceptThread(CzcsRemSocketClientNotifierManager& owner) : m_Owner(owner) {}
    // Closing belongs in this destructor, before the base class's runs, while the proc override
    // and m_Owner still exist.
    ~XAcceptThread() override { close(); }

private:
    i32 proc() override { return WaitForAccept(&m_Owner); }

    CzcsRemSocketClientNotifierManager& m_Owner;
};

/// A connection whose registration is arriving, in any number of pieces.
class CzcsRemSocketClientNotifierManager::XRegistration : ku::qlb::Noncopyable {
public:
    enum class State { Arriving, Complete, Refused };

    explicit XRegistration(CzcsSocket connection) : m_Connection(std::move(connection)) {}

    int Descriptor() const { return m_Connection.Descriptor(); }
    bool IsOverdue() const { return Clock::now() - m_Opened >= kRegistrationPatience; }

    // m_Awaited is the part still to be filled, first the 4 length bytes and then the name. While
    // some of it is missing the state stays Arriving; once it is empty, m_Name tells which of the
    // two parts has just ended.
    State Receive()
    {
        if (!m_Connection.Receive(m_Awaited))
            return State::Refused;
        if (!m_Awaited.empty())
            return State::Arriving;
        if (m_Name)
            return State::Complete;

        // A length of 38 passes and 39 is refused, so with 2-byte units the allocation below never
        // exceeds (38 + 1) * 2 = 78 bytes, whatever the client sends.
        if (Length() >= kClientNameCapacity)
            return State::Refused;
        const u32 size = (Length() + 1) * sizeof(WCHAR);
        m_Name = kNameSite.Alloc<u8>(size);
        m_Awaited = {m_Name.Get(), size};
        // The next pass finds m_Name set and cannot get here again, so the recursion is one level
        // deep.
        return Receive();
    }

    NarrowString Name() const
    {
        // Length leaves out the extra unit at the end, which is received but is not part of the
        // name.
        return NarrowString(ku::qlb::osdep::DeserializeUtf16(m_Name.Get(), m_Name.Get() + Length() * sizeof(WCHAR)));
    }

    CzcsSocket TakeConnection() { return std::move(m_Connection); }

private:
    u32 Length() const { return ku::qlb::LoadLittleEndian<u32>(m_Length); }

    CzcsSocket m_Connection;
    const Clock::time_point m_Opened = Clock::now();
    u8 m_Length[sizeof(u32)] = {};
    AllocPtr<u8> m_Name;
    // The span points into this object, so a copy would aim at the old one. Noncopyable rules that
    // out, and a std::list never relocates its elements.
    std::span<u8> m_Awaited = m_Length;
};

std::atomic<CzcsRemSocketClientNotifierManager*> CzcsRemSocketClientNotifierManager::m_Manager;
ku::qlb::Mutex CzcsRemSocketClientNotifierManager::m_ManagerGuard;

void CzcsRemSocketClientNotifierManager::Initialize(bool localOnly)
{
    const std::scoped_lock guard(m_ManagerGuard);
    CatchOutOfMemory("static void CzcsRemSocketClientNotifierManager::Initialize(bool)", [&] {
        // If the allocation fails the pointer stays null, and users of GetManager have to check
        // for that.
        if (!m_Manager)
            m_Manager = kManagerSite.New<CzcsRemSocketClientNotifierManager>(localOnly).release();
        return S_OK;
    });
}

void CzcsRemSocketClientNotifierManager::Finalize()
{
    const std::scoped_lock guard(m_ManagerGuard);
    // The pointer is cleared before the destructor runs, so GetManager already answers null while
    // the thread is being stopped.
    delete m_Manager.exchange(nullptr);
}

CzcsRemSocketClientNotifierManager::CzcsRemSocketClientNotifierManager(bool localOnly)
{
    // A manager without a thread still keeps the map of names, so notifiers register as usual but
    // get no connections.
    if (localOnly || !Listen())
        return;
    m_AcceptThread = std::make_unique<XAcceptThread>(*this);
    m_AcceptThread->start("ZcsClientAccept", 0);
}

CzcsRemSocketClientNotifierManager::~CzcsRemSocketClientNotifierManager()
{
    // The flag is cleared before the shutdown, so that a loop woken from a poll without a time
    // limit sees it and ends. m_AcceptThread is the last member declared and so the first
    // destroyed, while the socket, the map and the lock that the thread uses still exist.
    m_Running = false;
    if (m_AcceptThread)
        m_Listener.Shutdown();
}

void CzcsRemSocketClientNotifierManager::RegisterNotifier(CzcsRemSocketClientNotifier* notifier)
{
    const std::scoped_lock guard(m_MapLock);
    m_Notifiers[notifier->m_ClientName] = notifier;
}

void CzcsRemSocketClientNotifierManager::UnregisterNotifier(CzcsRemSocketClientNotifier* notifier)
{
    const std::scoped_lock guard(m_MapLock);
    m_Notifiers.erase(notifier->m_ClientName);
}

void CzcsRemSocketClientNotifierManager::OpenListeners(CzcsOpenListeners& open)
{
    const std::scoped_lock guard(m_MapLock);
    open.clear();
    open.reserve(m_Open.size());
    for (auto each = m_Open.begin(); each != m_Open.end();) {
        auto listener = each->second.lock();
        if (!listener) {
            each = m_Open.erase(each);
            continue;
        }
        // A closed listener that somebody still owns is skipped but stays in the list; it is
        // erased after its last owner lets go.
        if (!listener->IsClosed())
            open.push_back({each->first, std::move(listener)});
        ++each;
    }
}

bool CzcsRemSocketClientNotifierManager::Listen()
{
    u32 remoteAccess = 0;
    AllocPtr<WCHAR> portText;
    if (FAILED(zcsReadSettings({.remoteAccess = &remoteAccess, .notificationPort = portText.Out()})) ||
        remoteAccess != kRemoteAccessWithChannel)
        return false;

    const auto port = static_cast<u16>(std::strtol(NarrowString(portText.Get()).c_str(), nullptr, 10));
    m_Listener = CzcsSocket::Create();
    if (!m_Listener)
        return false;
    if (!m_Listener.Bind(port)) {
        zcsTrace(kTraceErrors, "failed to bind socket error=%d", errno);
        return false;
    }
    if (!m_Listener.Listen(kBacklog)) {
        zcsTrace(kTraceErrors, "failed to listen on socket error=%d", errno);
        return false;
    }
    return true;
}

DWORD CzcsRemSocketClientNotifierManager::WaitForAccept(void* manager)
{
    // No std::bad_alloc may leave the thread procedure. Running out of memory ends the loop and
    // gives the exit code 1 instead of 0.
    return FAILED(CatchOutOfMemory("static DWORD CzcsRemSocketClientNotifierManager::WaitForAccept(void*)", [&] {
        static_cast<CzcsRemSocketClientNotifierManager*>(manager)->AcceptRegistrations();
        return S_OK;
    }));
}

void CzcsRemSocketClientNotifierManager::AcceptRegistrations()
{
    std::list<XRegistration> arriving;
    ku::qlb::Vector<pollfd> watched;

    // After a failed accept the listener stays readable. Leaving it out for one beat keeps the loop from spinning.
    bool resting = false;

    while (m_Running) {
        watched.clear();
        for (const XRegistration& registration : arriving)
            watched.push_back({registration.Descriptor(), POLLIN, 0});
        // The listener's entry goes last, so that the loop over the registrations leaves `events`
        // pointing at it. poll ignores a negative descriptor and reports no events for it.
        watched.push_back({resting ? -1 : m_Listener.Descriptor(), POLLIN, 0});
        // With no registration under way there is no deadline to watch, so poll may wait without
        // limit. Otherwise it wakes every 100 ms, so that a silent client is dropped soon after
        // its 5 seconds. If poll itself fails, the pause keeps the loop from spinning.
        if (poll(watched.begin(), watched.size(), resting || !arriving.empty() ? kBeatMilliseconds : kNoTimeLimit) < 0)
            poll(nullptr, 0, kBeatMilliseconds);

        const pollfd* events = watched.begin();
        for (auto registration = arriving.begin(); registration != arriving.end(); ++events) {
            const auto state = events->revents ? registration->Receive() : XRegistration::State::Arriving;
            if (state == XRegistration::State::Complete)
                Bind(*registration);
            const bool stays = state == XRegistration::State::Arriving && !registration->IsOverdue();
            // Complete, refused and overdue registrations all leave the list here. After a
            // successful Bind the connection has been moved out; otherwise it is destroyed with
            // its registration.
            registration = stays ? std::next(registration) : arriving.erase(registration);
        }

        resting = false;
        if (events->revents) {
            if (CzcsSocket connection = m_Listener.Accept())
                arriving.emplace_back(std::move(connection));
            else
                resting = true;
        }
    }
}

void CzcsRemSocketClientNotifierManager::Bind(XRegistration& registration)
try {
    const NarrowString name = registration.Name();
    const ku::qlb::String clientName(name);
    const std::scoped_lock guard(m_MapLock);
    if (const auto found = m_Notifiers.find(name); found != m_Notifiers.end()) {
        // Pruning here as well keeps the list from growing with reconnects when nobody calls
        // OpenListeners.
        std::erase_if(m_Open, [](const auto& open) { return open.second.expired(); });
        // Holding m_MapLock across Attach keeps the notifier alive, since its destructor needs the
        // same lock to unregister.
        m_Open.emplace_back(clientName, found->second->Attach(registration.TakeConnection()));
    }
} catch (const ku::qlb::exception::Exception&) {
    // A name that the code page cannot carry is no client's.
}
