/*
 * Tests SharedLibrary first with a real module installed under a temporary root, then with the
 * loader routines replaced by recorders. The recorders write the paths and handles they receive to
 * one shared string, which shows what was loaded and whether it was freed.
 */
#include "ku/qlb/osdep/SharedLibrary.h"
#include "ku/qlb/osdep/OSException.h"
#include "tests/support/Routines.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Throws.h"

using namespace ku::qlb;
using namespace ku::qlb::osdep;

namespace {

// The recorders are plain functions with no state of their own, so they share this record, and a
// case must clear it before it starts.
std::string s_Calls;

int RecordLoad(const char* path, int)
{
    s_Calls += path;
    // Handle 0 stands for a failed load, so nothing may be freed for such a path.
    return std::string_view(path).starts_with("missing") ? 0 : 7;
}

STATUS RecordUnload(int handle, int)
{
    s_Calls += " freed " + std::to_string(handle);
    return OK;
}

TEST(SharedLibrary, OffersAModulesExportsWhileItIsLoaded)
{
    const TempRoot root;
    root.Install(MODULE_qlb_sample, "/c/ku-rt/system/sample.out");
    SharedLibrary library(u"/c/ku-rt/system/sample", true, true);
    ASSERT_TRUE(library.isLoaded());
    EXPECT_EQ(reinterpret_cast<int (*)()>(library.getFunctionPointer(u"SampleAnswer", false))(), 42);

    library.unload();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.getFunctionPointer("SampleAnswer", true), nullptr);
    EXPECT_THROW_AT(library.getFunctionPointer("SampleAnswer", false), PosixError, "ku/qlb/osdep/SharedLibrary:345");
    EXPECT_FALSE(SharedLibrary(u"/c/ku-rt/system/missing", true, true).isLoaded());
}

TEST(SharedLibrary, CompletesABareFileNameAndUnloadsOnlyWhatItShould)
{
    const ReplacedRoutine loader("VxLoadLibraryFromPath", RecordLoad);
    const ReplacedRoutine unloader("VxFreeLibrary", RecordUnload);
    // The suffix is added only if the last path component is non-empty and has no dot: the dot in
    // "a.b/c" belongs to a directory and does not count. An empty path records neither a load nor
    // a free.
    const std::tuple<const char16_t*, bool, const char*> cases[] = {
        {u"a.b/c", true, "a.b/c.out freed 7"},
        {u"lib.so", false, "lib.so"},
        {u"a/", false, "a/"},
        {u"missing", true, "missing.out"},
        {u"", true, ""},
    };
    for (const auto& [path, unloadOnDestroy, calls] : cases) {
        s_Calls.clear();
        // The temporary is destroyed at the end of this statement, so a free from its destructor
        // is on record before the comparison.
        SharedLibrary(path, unloadOnDestroy, true).isLoaded();
        EXPECT_EQ(s_Calls, calls);
    }
}

TEST(SharedLibrary, ThrowsWithoutALoaderButNeverFromItsDestructor)
{
    {
        const ReplacedRoutine loader("VxLoadLibraryFromPath");
        EXPECT_THROW_AT(SharedLibrary(u"a", true, true), PosixError, "ku/qlb/osdep/SharedLibrary:303");
    }
    const ReplacedRoutine loader("VxLoadLibraryFromPath", RecordLoad);
    const ReplacedRoutine unloader("VxFreeLibrary");
    // Locals are destroyed in reverse order, so this library's destructor runs while the unloader
    // is still replaced. An exception escaping from it would end the test program.
    SharedLibrary library(u"a", true, true);
    EXPECT_THROW_AT(library.unload(), PosixError, "ku/qlb/osdep/SharedLibrary:326");
    EXPECT_TRUE(library.isLoaded());
}

} // namespace
