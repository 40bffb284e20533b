// The module's start-up and clean-up, through its exports.

#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Servers/Out/Server/zcsouts.h"
#include "tests/hosting/Surroundings.h"

namespace {

class HostedListener : public testing::Test {
protected:
    /// The failures traced from the start-up to the end of the clean-up, which begins once the started event is set.
    Lines StartAndCleanUp()
    {
        static int s_Runs = 0;
        m_Settings.startedEventSuffix = std::to_string(++s_Runs);
        companion::Configure(m_Settings);
        return Traced(0x03, [&] {
            EXPECT_EQ(zcssvr_StartupLibraryInit(), S_OK);
            ku::qlb::osdep::NamedEvent(("ZCSRpcStartedEvent" + m_Settings.startedEventSuffix).c_str(), true, false)
                .wait();
            EXPECT_EQ(zcssvr_StartupLibraryCleanup(), 0);
        });
    }

    static constexpr const char* kCannotListen =
        "  CzcsRpcListenerThread: RpcServerListen failed with error=1714, cannot start server";

    ReservedPort m_Bootstrap;
    ReservedPort m_Main;
    ReservedPort m_Notifications;
    companion::Settings m_Settings{.remoteAccess = 1,
                                   .bootstrapEndpoint = m_Bootstrap.Text(),
                                   .endpoint = m_Main.Text(),
                                   .notificationPort = m_Notifications.Text(),
                                   .startedEventSuffix = {}};
};

TEST_F(HostedListener, TheServiceComesUpAgainAfterACleanUp)
{
    EXPECT_EQ(StartAndCleanUp(), Lines{});
    EXPECT_EQ(StartAndCleanUp(), Lines{});
    for (ReservedPort* port : {&m_Bootstrap, &m_Main, &m_Notifications})
        EXPECT_TRUE(port->socket.Listen(1)) << "the port is free again";
}

TEST_F(HostedListener, WithoutItsBootstrapEndpointNothingListensButTheStartedEventIsSet)
{
    ASSERT_TRUE(m_Bootstrap.socket.Listen(1));
    EXPECT_EQ(StartAndCleanUp(),
              (Lines{"  CzcsRpcManager::InitializeBootstrapServer: failed to select remote protocol sequence",
                     "  CzcsRpcManager::InitializeBootstrapServer: Failed with error 1740", kCannotListen}));
}

TEST_F(HostedListener, AMainEndpointThatFailsIsTracedWithItsStatus)
{
    m_Settings.protocolSequence = "ncalrpc";
    EXPECT_EQ(StartAndCleanUp(), (Lines{"  CzcsRpcManager::InitializeServer: failed to select remote protocol sequence",
                                        "  CzcsRpcManager::InitializeServer: Failed with error 1703"}));
}

TEST_F(HostedListener, TheRemoteAccessSettingDecidesWhichPortsAreWanted)
{
    ASSERT_TRUE(m_Notifications.socket.Listen(1));
    EXPECT_EQ(StartAndCleanUp(), Lines{"  failed to bind socket error=" + std::to_string(EADDRINUSE)});
    m_Settings.remoteAccess = 2;
    EXPECT_EQ(StartAndCleanUp(), Lines{});
    m_Settings.remoteAccess = 0;
    EXPECT_EQ(StartAndCleanUp(), Lines{kCannotListen});
}

} // namespace
