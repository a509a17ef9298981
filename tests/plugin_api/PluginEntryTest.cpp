// The entry point, the last error, handles, unistrings and the UTF-16 helpers.
#include <cstring>
#include <thread>

#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::TestHost;

namespace {

// Runs the start test once per selector. It does not build on HostTest, because the test makes its
// own host and performs the start itself.
class EntryTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(EntryTest, StartSelectorKeepsTheCallbackWritesTheVersionAndForwards)
{
    TestHost host;
    // The probe is global and keeps the values of earlier tests, so it is cleared before calls are
    // counted.
    gPluginMainProbe = {};
    bool untouched = false;
    EXPECT_EQ(host.Start(&OstraPackex, GetParam(), &untouched), 0x1400);
    EXPECT_TRUE(untouched) << "only the version at offset 20 may change";
    EXPECT_EQ(+gPluginMainProbe.calls, 1);
    EXPECT_EQ(+gPluginMainProbe.selector, GetParam());
    // The callback now reaches this host.
    PA_QuitOstra();
    EXPECT_EQ(host.CountOf(-136), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothStartSelectors, EntryTest, ::testing::Values(-1, -200));

TEST(Entry, OtherSelectorsOnlyForwardWithResultBeforeData)
{
    TestHost host;
    // This start binds the callback to the first host, before the second one exists.
    host.Start(&OstraPackex, -1);
    TestHost other;  // answers the callback from now on, had it been replaced
    unsigned char record[64];
    // A recognisable pattern in every byte lets the loop below detect a write at any offset.
    std::memset(record, 0x5C, sizeof record);
    int64_t data = 0, result = 0;
    gPluginMainProbe = {};
    // The entry point takes data before result, but both are int64_t pointers, so the compiler
    // would not notice an exchange. The checks on the probe's block do.
    OstraPackex(7, record, &data, &result);
    EXPECT_EQ(+gPluginMainProbe.selector, 7);
    EXPECT_EQ(+gPluginMainProbe.block.params, record);
    EXPECT_EQ(+gPluginMainProbe.block.result, &result);
    EXPECT_EQ(+gPluginMainProbe.block.data, &data);
    for (unsigned char byte : record)
        ASSERT_EQ(byte, 0x5C) << "the record of another selector is not touched";
}

TEST(Entry, StartWithoutRecordIsHarmless)
{
    gPluginMainProbe = {};
    // A null record means there is no callback to keep and nowhere to write the version, yet the
    // call is still forwarded once.
    OstraPackex(-1, nullptr, nullptr, nullptr);
    EXPECT_EQ(+gPluginMainProbe.calls, 1);
}

TEST_F(HostTest, LastErrorIsSignExtendedAndPerThread)
{
    host.SetAnswer(-136, [](HostCallBlock& b) { b.error = -1; });
    PA_QuitOstra();
    EXPECT_EQ(PA_GetLastError(), -1);
    // The start value 99 differs from both errors involved, so a 0 afterwards was really read by
    // the other thread.
    int32_t seenByOther = 99;
    // The join comes before the value is read, which makes the access from this thread well
    // ordered.
    std::thread([&] { seenByOther = PA_GetLastError(); }).join();
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(PA_GetLastError(), -1);
}

TEST_F(HostTest, DisposingANullHandleMakesNoCallAndClearsTheError)
{
    host.SetAnswer(-136, [](HostCallBlock& b) { b.error = 5; });
    // An error of 5 is left behind first. Without it the 0 expected at the end would prove
    // nothing.
    PA_QuitOstra();
    host.ClearCalls();
    PA_DisposeHandle(nullptr);
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(PA_GetLastError(), 0);
}

TEST_F(HostTest, HandlesGoThroughTheMemoryService)
{
    PA_Handle h = PA_NewHandle(3);
    ASSERT_NE(h, nullptr);
    // One selector serves the handle operations: param1 equal to 1 asks for a new handle, and
    // param2 carries the size.
    EXPECT_EQ(+(host.Last(-434)->in.param1), 1);
    EXPECT_EQ(+(host.Last(-434)->in.param2), 3);
    EXPECT_EQ(PA_GetHandleSize(h), 3);
    EXPECT_TRUE(PA_SetHandleSize(h, 10));
    EXPECT_EQ(PA_GetHandleSize(h), 10);
    // A negative size has to be refused, and the refusal has to leave an error.
    EXPECT_FALSE(PA_SetHandleSize(h, -1));
    EXPECT_NE(PA_GetLastError(), 0);
    char* data = PA_LockHandle(h);
    // Locking returns the address the handle points to, so the data can be reached either way.
    ASSERT_EQ(data, *h);
    PA_SetHandleState(h, 0x21);
    EXPECT_EQ(PA_GetHandleState(h), 0x21);
    PA_UnlockHandle(h);
    PA_DisposeHandle(h);
    // This count shows a leak, and the next one a release the host did not accept.
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, UnistringsAreMadeSetAndDisposedByTheHost)
{
    PA_Unistring u = PA_CreateUnistring(u"first");
    EXPECT_EQ(TestHost::Text(u), u"first");
    EXPECT_EQ(PA_GetUnistringLength(&u), 5);
    // The pointer returned is the unistring's own text, not a copy, so it must not be kept beyond
    // a change or disposal.
    EXPECT_EQ(PA_GetUnistring(&u), +u.text);
    PA_SetUnistring(&u, u"second one");
    EXPECT_EQ(TestHost::Text(u), u"second one");
    EXPECT_EQ(host.LiveUnistrings(), 1u);

    host.SetFault([](int32_t selector, const HostCallBlock&) { return int16_t(selector == -614 ? 3 : 0); });
    // Disposal clears u even when the host refuses it, which would lose the last reference to the
    // text. The copy keeps it, so the text can be released once the fault is off.
    PA_Unistring kept = u;
    PA_DisposeUnistring(&u);
    EXPECT_EQ(PA_GetLastError(), 3);
    const PA_Unistring zero{};
    EXPECT_EQ(std::memcmp(&u, &zero, sizeof u), 0) << "cleared even when the host fails";
    host.SetFault(nullptr);
    PA_DisposeUnistring(&kept);
    EXPECT_EQ(host.LiveUnistrings(), 0u);
}

TEST(Unichars, LengthAndCopy)
{
    EXPECT_EQ(PA_GetUnicharsLength(nullptr), 0);
    EXPECT_EQ(PA_GetUnicharsLength(u"abc"), 3);

    struct Row {
        const char16_t* src;
        // The size counts bytes, not units: 10 bytes are 5 units, which leaves 4 for text and 1
        // for the terminator.
        uint32_t size;
        // The literals are given with an explicit length, as a plain one would end before the
        // terminator.
        std::u16string expected;  // the units written, terminator included
        const char* what;
    };
    const Row rows[] = {
        {u"abcdefgh", 10, std::u16string(u"abcd\0", 5), "size 10 keeps 4 units and the terminator"},
        {u"ab", 10, std::u16string(u"ab\0", 3), "a short text is copied whole"},
        {nullptr, 10, std::u16string(u"\0", 1), "a null source writes the terminator alone"},
        {u"abc", 2, std::u16string(u"\0", 1), "size 2 has room for the terminator only"},
        {u"abc", 1, std::u16string(), "size 1 has no room for a unit"},
        {u"abc", 0, std::u16string(), "size 0 writes nothing"},
    };
    for (const Row& row : rows) {
        char16_t buffer[8];
        // The filler shows where writing stopped. The longest expected result has 5 units, so the
        // unit checked after it is still inside the buffer of 8.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        PA_CopyUnichars(row.src, buffer, row.size);
        EXPECT_EQ(std::u16string(buffer, row.expected.size()), row.expected) << row.what;
        EXPECT_EQ(buffer[row.expected.size()], u'#') << row.what << ": nothing past the copy";
    }
    PA_CopyUnichars(u"abc", nullptr, 10);  // a null destination is skipped
}

TEST(Unichars, MoveBlockHandlesOverlap)
{
    char bytes[] = "0123456789";
    // Source comes first, then destination. "012345" lands at index 2 and gives "01", "012345",
    // "89". A simple forward copy would read units it had already overwritten.
    PA_MoveBlock(bytes, bytes + 2, 6);
    EXPECT_STREQ(bytes, "0101234589");
    char back[] = "0123456789";
    // The opposite overlap: "234567" moves to the front and the last four characters stay as they
    // were.
    PA_MoveBlock(back + 2, back, 6);
    EXPECT_STREQ(back, "2345676789");
    // Neither a null source nor a count of zero changes anything, as the unchanged text below
    // confirms.
    PA_MoveBlock(nullptr, back, 3);
    PA_MoveBlock(back, back + 1, 0);
    EXPECT_STREQ(back, "2345676789");
}

TEST_F(HostTest, ComparisonsPassTextsLengthsAndOptions)
{
    EXPECT_EQ(PA_CompareUnichars(u"abc", u"abd", 1, 2), -1);
    const HostCallBlock& in = host.Last(-611)->in;
    EXPECT_EQ(+in.param3, 3);
    EXPECT_EQ(+in.param4, 3);
    // The two options cross over: the third argument, 1, arrives in flag2 and the fourth, 2, in
    // flag1.
    EXPECT_EQ(+in.flag2, 1);
    EXPECT_EQ(+in.flag1, 2);
    PA_Unistring a = host.NewUnistring(u"zz");
    PA_Unistring b = host.NewUnistring(u"z");
    EXPECT_EQ(PA_CompareUnistrings(&a, &b, 0, 0), 1);
    // The buffer variant takes its lengths from the caller, and the 4 is passed on to param4.
    EXPECT_EQ(PA_CompareUniBuffers(u"same", 4, u"same", 4, 0, 0), 0);
    EXPECT_EQ(+(host.Last(-611)->in.param4), 4);
}

}  // namespace
