/*
 * Tests the companion's settings report, its fault injection and its trace output. An
 * InjectedFault arms one site for as long as it lives, so the braces around it decide when that
 * site fails. Hook strings carry a kind, a source name and a number, and the tests vary the kind
 * and the number.
 */
#include "source/Common/zcsAlloc.h"
#include "tests/support/Faults.h"

#include <zcsCompanionHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <sstream>
#include <thread>

namespace {

TEST(Companion, ReportsTheSettingsAskedForAndTheLastCookie)
{
    companion::Settings settings;
    settings.remoteAccess = 2;
    settings.endpoint = "7311";
    companion::Configure(settings);
    zcsSetServerCookie(41);

    u32 remoteAccess = 0;
    AllocPtr<WCHAR> endpoint;
    int cookie = 0;
    ASSERT_EQ(zcsGetServerSettings(3, &remoteAccess, nullptr, nullptr, endpoint.Out(), nullptr, nullptr, nullptr,
                                   &cookie, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(remoteAccess, 2u);
    EXPECT_EQ(std::u16string(endpoint.Get()), u"7311");
    EXPECT_EQ(cookie, 41);
}

TEST(Companion, TheHookSeesASiteOnlyWhileArmed)
{
    {
        const InjectedFault fault("a/b", 1207);
        // 120 is a prefix of the armed 1207 and must not match it.
        EXPECT_EQ(zcsTestHook("TestHookNT\"a/b\"120"), 0);
        EXPECT_EQ(zcsTestHook("TestHookNT\"a/b\"1207"), 1);
    }
    {
        const InjectedFault fault("a/b", 1000);
        EXPECT_THROW(AllocationSite("a/b", 1000).Check(), std::bad_alloc);
    }
    EXPECT_NO_THROW(AllocationSite("a/b", 1000).Check());
}

TEST(Companion, TheTestHookFailsATestThatPassesASiteOfTheWrongKind)
{
    const InjectedFault fault("source/Common/zcsOutputStream", 170);
    EXPECT_NONFATAL_FAILURE(zcsTestHook("TestHookNT\"source/Common/zcsOutputStream\"170"),
                            "should be of the kind TestHook");
    // Neither this site nor the next is the armed one: the kind is checked all the same.
    EXPECT_NONFATAL_FAILURE(zcsTestHook("TestHook\"source/Common/zcsValue\"1288"), "should be of the kind TestHookNT");
    EXPECT_NONFATAL_FAILURE(zcsTestHook("TestHook\"./source/Servers/Out/Server/zcsRpcServer\"1484"),
                            "should be of the kind TestHookNT");
    // Calls of the wrong kind must not use the fault up, so the right kind can still throw below.
    EXPECT_FALSE(fault.Fired());
    EXPECT_THROW(zcsTestHook("TestHook\"source/Common/zcsOutputStream\"170"), std::bad_alloc);
}

TEST(Companion, TraceLinesStayWholeAcrossThreadsAndCannotBeForged)
{
    testing::internal::CaptureStderr();
    {
        // The block ends by joining the threads, so their output is complete before the capture is
        // read.
        std::vector<std::jthread> writers(4);
        for (auto& writer : writers) {
            writer = std::jthread([] {
                for (int i = 0; i < 50; ++i)
                    zcs_zcTracer::TraceOutput('>', "one\nline", false);
            });
        }
    }

    std::istringstream output(testing::internal::GetCapturedStderr());
    int count = 0;
    // The newline in the message must come out as a question mark. Left raw, it would split each
    // of the 4 * 50 messages in two, and the count would not be 200.
    for (std::string line; std::getline(output, line); ++count)
        EXPECT_THAT(line, testing::MatchesRegex("[0-9-]{10} [0-9:.]{12} > one\\?line"));
    EXPECT_EQ(count, 200);
}

} // namespace
