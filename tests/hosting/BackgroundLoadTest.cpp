#include "tests/hosting/HostingTest.h"

#include <sysLib.h>

namespace {

using testing::Contains;
using testing::HasSubstr;

class HostedBackgroundLoad : public HostingTest {
protected:
    ~HostedBackgroundLoad() override { sysClkRateSet(1000); }

    /// The store turns the next client away, and the load that follows does `load`.
    void StartLoad(const std::function<HRESULT()>& load)
    {
        m_Log.Before([load, opened = std::make_shared<std::atomic<int>>()](const std::string&) {
            const int earlier = (*opened)++;
            if (earlier == 0)
                return ZCS_E_NOT_AVAILABLE;
            return earlier == 1 ? load() : S_OK;
        });
        EXPECT_EQ(TryToCreate(), ZCS_E_NOT_AVAILABLE);
    }

    void StartLoadThatWaitsAt(Gate& gate)
    {
        StartLoad([&] {
            gate.Pass();
            return S_OK;
        });
        gate.AwaitArrivals(1);
        m_Log.Take();
    }

    /// Tries again as a client would.
    static HRESULT CreateOnceLoaded()
    {
        HRESULT result;
        Await([&] { return (result = TryToCreate()) != ZCS_E_NOT_AVAILABLE; });
        return result;
    }

    Gate m_SecondGate;
};

TEST_F(HostedBackgroundLoad, ClientsAreTurnedAwayWithoutAskingTheStoreWhileEachLoadRuns)
{
    for (Gate* gate : {&m_Gate, &m_SecondGate}) {
        StartLoadThatWaitsAt(*gate);
        EXPECT_EQ(Traced(0x20, [] { EXPECT_EQ(TryToCreate(), ZCS_E_NOT_AVAILABLE); }),
                  Lines{"  CzcsRpcContextManager::CreateServerContext - Client tried to get cfg while asynchronous "
                        "thread is still getting the singleton configuration--returning retry code to him"});
        EXPECT_EQ(m_Log.Take(), Calls{});

        gate->Open();
        EXPECT_EQ(CreateOnceLoaded(), S_OK);
    }

    zcsRpcServerContext_rundown(HandleOf(1));
    zcsRpcServerContext_rundown(HandleOf(2));
    EXPECT_EQ(m_Store.References(), 1u) << "the contexts of the loads are gone";
}

TEST_F(HostedBackgroundLoad, AStoreThatIsStillNotAvailableAfterTheLoadFailsTheCreation)
{
    m_Log.Fail("open", ZCS_E_NOT_AVAILABLE);
    EXPECT_EQ(CreateOnceLoaded(), E_FAIL);
    EXPECT_EQ(m_Log.Take(), (Calls{"open", "open", "open"}));

    m_Log.Before({});
    EXPECT_EQ(TryToCreate(), S_OK);
}

TEST_F(HostedBackgroundLoad, ALoadThatEndsEarlyTurnsNobodyAway)
{
    StartLoad([]() -> HRESULT { throw std::runtime_error("the store"); });
    EXPECT_EQ(CreateOnceLoaded(), S_OK);

    const InjectedFault itsContext(kManagerFile, 385);
    StartLoad([] { return S_OK; });
    Await(TakeLockdown);
    EXPECT_EQ(CreateOnceLoaded(), S_OK);
}

TEST_F(HostedBackgroundLoad, ALoadThatCannotStartTurnsNobodyAway)
{
    const InjectedFault itsThread(kManagerFile, 342);
    m_Log.Fail("open", ZCS_E_NOT_AVAILABLE);
    EXPECT_EQ(TryToCreate(), E_OUTOFMEMORY);
    EXPECT_TRUE(TakeLockdown());

    m_Log.Before({});
    EXPECT_EQ(TryToCreate(), S_OK);
}

TEST_F(HostedBackgroundLoad, AVersion3ClientWaitsForTheLoadUpToALimit)
{
    StartLoadThatWaitsAt(m_Gate);

    sysClkRateSet(1'000'000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TryToCreate(kVersion3), ZCS_E_NOT_AVAILABLE);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(180 * 500));

    // The client passes this site under the lock that the load needs to complete, and so it has to wait.
    static Gate* s_Load;
    s_Load = &m_Gate;
    companion::FaultHook* const hook = [](const char* site) {
        if (std::string_view(site).ends_with("zcsContextManager\"218"))
            s_Load->Open();
        return 0;
    };
    symAdd(sysSymTbl, companion::kFaultHookSymbol, reinterpret_cast<void*>(hook));
    zcsRefreshHook();
    sysClkRateSet(2000);
    EXPECT_THAT(Traced(0x20, [] { EXPECT_EQ(TryToCreate(kVersion3), S_OK); }),
                Contains(HasSubstr("Version 3 client successfully waited for storage to finish loading")));
    symRemove(sysSymTbl, companion::kFaultHookSymbol);
    zcsRefreshHook();
}

TEST_F(HostedBackgroundLoad, AnotherModulesLoadCountsToo)
{
    ku::qlb::osdep::NamedEvent initiated("KU:ZCS:AsyncGetCfgInitiatedEvent", /*manualReset=*/false, false);
    ku::qlb::osdep::NamedEvent completed("KU:ZCS:AsyncGetCfgCompletedEvent", /*manualReset=*/false, false);
    initiated.set();
    EXPECT_EQ(TryToCreate(), ZCS_E_NOT_AVAILABLE);
    completed.set();
    EXPECT_EQ(TryToCreate(), S_OK);
    EXPECT_TRUE(initiated.tryWait() && completed.tryWait()) << "neither was reset";
}

} // namespace
