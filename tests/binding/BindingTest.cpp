#include "ku/qlb/osdep/FindSymbol.h"
#include "source/Servers/stub2/zcs3.h"
#include "source/Servers/stub2/zcsCurrentPath.h"
#include "source/Servers/stub2/zcsRuntime.h"
#include "tests/support/Faults.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The binding keeps what it has loaded, so each case relies on having a process of its own.
class Binding : public testing::Test {
protected:
    void Install(const char* file, const std::string& name) const { m_Root.Install(file, "/c/ku-rt/system/" + name); }

    static HRESULT Ask(zcsStartupOptions options = {})
    {
        auto* const expected = reinterpret_cast<IzcsConfiguration*>(&options);
        IzcsConfiguration* configuration = expected;
        const HRESULT result = zcsGetConfiguration2(&options, &configuration);
        EXPECT_EQ(configuration, result == S_OK ? expected : nullptr);
        return result;
    }

    static zcsStartupOptions From(const WCHAR* provider)
    {
        return {.flags = zcsStartupOptions::kHasProvider, .provider = provider};
    }

    // Looks the export up by name in the process, so it sees the store whichever module loaded it.
    static bool StoreIsLoaded() { return ku::qlb::osdep::FindSymbol("zcsGetConfiguration2_zcsin").has_value(); }

private:
    TempRoot m_Root;
};

TEST_F(Binding, PassesOnTheModulesAnswerUnlessThatIsASuccessWithNothing)
{
    Install(MODULE_stand_in_store, "zcsin.out");
    EXPECT_EQ(Ask(), S_OK);
    EXPECT_EQ(Ask({.options = static_cast<u32>(ZCS_E_NOT_AVAILABLE)}), ZCS_E_NOT_AVAILABLE);
    // S_FALSE counts as success, but the store sets a configuration only for S_OK.
    EXPECT_EQ(Ask({.options = S_FALSE}), E_FAIL);
}

TEST_F(Binding, AProviderCountsOnlyInAWholeRecordThatFlagsIt)
{
    // Only other.out exists, so a request whose provider is ignored falls back to the absent
    // zcsin.out and fails.
    Install(MODULE_stand_in_store, "other.out");
    EXPECT_EQ(Ask(From(u"other")), S_OK);
    EXPECT_EQ(Ask({.size = 56, .flags = zcsStartupOptions::kHasProvider, .provider = u"other"}), E_FAIL);
    EXPECT_EQ(Ask({.provider = u"other"}), E_FAIL);
    EXPECT_EQ(Ask(From(nullptr)), E_FAIL);
}

TEST_F(Binding, AModuleThatFailedToLoadIsNamedOnceAndNeverTriedAgain)
{
    testing::internal::CaptureStdout();
    const HRESULT first = Ask();
    // The file is there now, but the failed entry stays in the runtime's map, so the second
    // request neither loads nor prints.
    Install(MODULE_stand_in_store, "zcsin.out");
    const HRESULT second = Ask();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load /c/ku-rt/system/zcsin.out\n");
    EXPECT_EQ(first, E_FAIL);
    EXPECT_EQ(second, E_FAIL);

    // Keys are compared with case, so ZCSIN is a new entry and gets a load of its own.
    Install(MODULE_stand_in_store, "ZCSIN.out");
    EXPECT_EQ(Ask(From(u"ZCSIN")), S_OK);
}

TEST_F(Binding, AModuleWithoutTheEntryPointGivesNoConfiguration)
{
    Install(MODULE_binding_user, "zcsin.out");
    EXPECT_EQ(Ask(), E_FAIL);
}

TEST_F(Binding, APathBeyond255UnitsIsRefused)
{
    // 255 - 20 = 235 letters make a path of exactly 255 units; one more letter makes 256.
    const std::size_t longest = 255 - std::string_view("/c/ku-rt/system/.out").size();
    Install(MODULE_stand_in_store, std::string(longest, 'a') + ".out");
    EXPECT_EQ(Ask(From(std::u16string(longest, u'a').c_str())), S_OK);
    EXPECT_EQ(Ask(From(std::u16string(longest + 1, u'a').c_str())), E_INVALIDARG);
}

TEST_F(Binding, ThreadsThatAskAtOnceLoadTheModuleOnce)
{
    Install(MODULE_stand_in_store, "zcsin.out");
    // Lets the first allocation at this site pass and fails the next, so it fires only if a second
    // load is attempted.
    const InjectedFault secondLoad("source/Servers/stub2/zcsDynamicLibrary", 38, /*skip=*/1);
    std::vector<std::jthread> threads(8);
    for (std::jthread& thread : threads)
        thread = std::jthread([] { EXPECT_EQ(Ask(), S_OK); });
    // Destroying the threads joins them, so all requests are over before the fault is checked.
    threads.clear();
    EXPECT_FALSE(secondLoad.Fired());
}

TEST_F(Binding, RunningOutOfMemoryIsReportedAndKeptOnlyWhenTheLoadItselfFailed)
{
    Install(MODULE_stand_in_store, "zcsin.out");
    const auto failing = [](const std::string& file, int number, auto operation) {
        const InjectedFault fault("source/Servers/stub2/" + file, number);
        const HRESULT result = operation();
        EXPECT_TRUE(TakeLockdown()) << number;
        return result;
    };
    EXPECT_EQ(zcs3Uninitialize(), S_OK);
    EXPECT_EQ(failing("zcs3", 28, zcs3Initialize), E_OUTOFMEMORY);
    EXPECT_EQ(failing("zcs3", 103, [] { return Ask(); }), E_OUTOFMEMORY);
    // These three faults strike before an entry reaches the map, so nothing is remembered and the
    // next plain request succeeds.
    EXPECT_EQ(failing("zcsRuntime", 292, [] { return Ask(); }), E_OUTOFMEMORY);
    EXPECT_EQ(Ask(), S_OK);

    Install(MODULE_stand_in_store, "other.out");
    // This fault is caught inside the library's constructor. The object is kept with E_FAIL, so
    // the request after it fails without a fault.
    EXPECT_EQ(failing("zcsDynamicLibrary", 38, [] { return Ask(From(u"other")); }), E_FAIL);
    EXPECT_EQ(Ask(From(u"other")), E_FAIL);
}

TEST_F(Binding, TheStoreStaysUntilTheModuleThatLoadedItGoes)
{
    Install(MODULE_stand_in_store, "zcsin.out");
    Install(MODULE_binding_user, "user.out");
    ku::qlb::osdep::SharedLibrary user(u"/c/ku-rt/system/user.out", /*unloadOnDestroy=*/true, false);
    ASSERT_TRUE(user.isLoaded());

    const auto useStore = reinterpret_cast<HRESULT (*)()>(user.getFunctionPointer(u"UseStore", /*noThrow=*/false));
    EXPECT_EQ(useStore(), S_OK);
    EXPECT_TRUE(StoreIsLoaded());
    // Unloading the user destroys its own copy of the binding's statics: the runtime goes, then
    // its libraries, and with them the store.
    user.unload();
    EXPECT_FALSE(StoreIsLoaded());
}

TEST(CurrentPath, IsTheSystemDirectory)
{
    EXPECT_STREQ(zcsGetCurrentPathAnsi(), "/c/ku-rt/system");
}

} // namespace
