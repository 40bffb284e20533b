/*
 * Checks the text that the tracer writes for calls to the server's routines, and which bits of the
 * trace mask bring it out. One test formats a record directly into a buffer; the others call real
 * routines while stderr is captured and compare the lines. A routine shows its inputs on entry and
 * its result and outputs on exit.
 */
#include "source/Servers/Out/Server/zcTracer.h"
#include "tests/hosting/HostingTest.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;

using HostedTrace = HostingTest;

std::string TextOf(std::span<const zcTracerArg> arguments, unsigned size = 200)
{
    // With this filler, a text that lacks its terminator would run on into visible '#' characters.
    std::vector<char> buffer(size, '#');
    return zcTracerX('>', 0x10, "f()", arguments).GetStringContentsA(buffer.data(), size);
}

TEST(CallRecord, ShowsEachKindOfValueAndIsCutToItsBuffer)
{
    const u32 count = 0xFFFFFFFF;
    const HRESULT result = ZCS_E_NO_CONNECTION;
    WCHAR text[] = u"wide";
    WCHAR* const name = text;
    const WCHAR* const noName = nullptr;
    const u8* const bytes = static_cast<u8*>(HandleOf(0x2A));
    // An argument is a name and a pointer to the value. "n" points to a null string and "v" has no
    // value to point to; both are shown as (NULL).
    const zcTracerArg arguments[] = {{"u", &count},  {"l", &result}, {"g", &JOV_SERVER_IDENTITY_GUID}, {"w", &name},
                                     {"n", &noName}, {"p", &bytes},  {"v", static_cast<u32*>(nullptr)}};

    EXPECT_EQ(TextOf(arguments), "Func: f() Args: u=4294967295 l=-2147220727 g={81AFD9FD-BA78-4475-927D-40162E760F4A} "
                                 "w=wide n=(NULL) p=0x2a v=(NULL) ");
    EXPECT_EQ(TextOf({}), "Func: f() Args: ");
    // Room for 8 characters leaves 7 for the text and one for the terminator. With room for 1,
    // nothing but the terminator fits.
    EXPECT_EQ(TextOf(arguments, 8), "Func: f");
    EXPECT_EQ(TextOf(arguments, 1), "");
}

TEST_F(HostedTrace, ARoutineShowsItsArgumentsOnEntryAndItsResultsOnExit)
{
    u32 version = 7;
    const auto ask = [&] { zcsRpcServerGetVersion(nullptr, 3, 3, &version); };
    const std::string function = "Func: HRESULT zcsRpcServerGetVersion(void*, u32, u32, u32*) Args: ";
    EXPECT_EQ(Traced(0x10, ask), (Lines{"> " + function + "maxClientVersion=3 minClientVersion=3 ",
                                        "< " + function + "result=-2147220727 *serverVersion=0 "}));
    // Every bit of the low byte except 0x10 is set, and no line appears.
    EXPECT_EQ(Traced(0xEF, ask), Lines{});

    // The wide name is narrowed for the trace, and the character that does not fit becomes a
    // question mark.
    EXPECT_THAT(Traced(0x10, [] { TryToCreate(4, u"a\u4E2D"); }),
                ElementsAre(EndsWith("Args: clientName=a? mode=0 clientVersion=4 "),
                            EndsWith("Args: result=0 *serverVersion=196608 *context=0x1 ")));
}

// With a count of 0 the element is not read: `unread` holds a real value, yet the trace shows
// (NULL). The working set's exit line ends after the signature, with no arguments or result at
// all.
TEST_F(HostedTrace, AnEmptyArrayShowsNoElementAndTheWorkingSetNoResult)
{
    u8* buffer = nullptr;
    u32 size = 0;
    zcsID unread = Id(1);
    const Lines lines = Traced(0x10, [&] {
        zcsRpcServerGetObjectsByClass(nullptr, HandleOf(5), 6, 0, &unread, &unread, &buffer, &size);
        zcsRpcServerGetWorkingSet(nullptr, HandleOf(5), 6, &size, &buffer, &size);
    });
    EXPECT_THAT(
        lines,
        ElementsAre(EndsWith("context=0x5 identity=6 objectCount=0 objectIDs[0]=(NULL) classIDs[0]=(NULL) "),
                    EndsWith("Args: result=-2147220727 "), EndsWith("Args: context=0x5 identity=6 "),
                    "< Func: HRESULT zcsRpcServerGetWorkingSet(void*, void*, u32, u32*, unsigned char**, u32*)"));
}

TEST_F(HostedTrace, AnExceptionBecomesAResultAndShowsTheArgumentsThatCausedItOnce)
{
    void* client = Create();
    // An int is thrown, so the server has to catch more than the standard exceptions.
    m_Log.Before([](const std::string&) -> HRESULT { throw 1; });
    const auto ask = [&] { EXPECT_EQ(GetObject(client), ZCS_E_UNEXPECTED_EXCEPTION); };

    const std::string entry = "> Func: HRESULT zcsRpcServerGetObject(void*, void*, u32, zcsID, unsigned char**, u32*) "
                              "Args: context=0x1 identity=0 objectID={00000001-0000-0000-0000-000000000000} ";
    const std::string caught = "  Caught unexpected exception!";
    const auto exit = testing::AllOf(StartsWith("< "), EndsWith("Args: result=-2147220704 "));
    EXPECT_EQ(Traced(0x00, ask), Lines{});
    // With bit 0x01 alone, a normal call would show nothing, but the exception brings out the
    // entry line before its own. With 0x11 the entry line has already been written and is not
    // repeated.
    EXPECT_THAT(Traced(0x01, ask), ElementsAre(entry, caught));
    EXPECT_THAT(Traced(0x10, ask), ElementsAre(entry, exit));
    EXPECT_THAT(Traced(0x11, ask), ElementsAre(entry, caught, exit));

    // Destruction waits for requests that still use the context, so one left behind by an
    // exception would keep this call from returning.
    EXPECT_EQ(zcsRpcServerDestroy(nullptr, &client), S_OK) << "no loan was kept";
}

} // namespace
