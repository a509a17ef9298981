/*
 * Checks the leak counter, the report file it opens, the path helper that places that file, and
 * the stack crawl used to mark a counted block. Registering a block fills the caller's crawl and
 * raises the count; unregistering with the same crawl lowers it again. An empty crawl means that
 * the block was not counted, so the two calls stay balanced when checking is off or no frames are
 * kept.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/foundation/VLeaksChecker.h"
#include "toolbox/foundation/VMainBundlePath.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"

namespace vemo {
namespace {

// Points the main bundle path at a folder for one test.
class LeaksFileTest : public ::testing::Test {
protected:
    // Folder A is only named here, not made. A test that expects a report has to create it first.
    void SetUp() override { SetMainBundlePathForTests((fTemp.Path() / "A" / "App.app").string()); }
    void TearDown() override { SetMainBundlePathForTests(""); }
    // The report's lines after the time stamp.
    std::string ReportAfterStamp(const std::filesystem::path& path)
    {
        const std::string text = test::ReadWholeFile(path);
        // The stamp ends at the first newline. A report without one gives an empty string, which
        // then fails the comparison.
        const size_t lineEnd = text.find('\n');
        return lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
    }

    test::TempFolder fTemp;
};

TEST(PathWithoutExtension, CutsOnlyTheLastNamesExtension)
{
    // Only a dot inside the last name counts, and not one that starts it: "/dir.d/App" and ".app"
    // stay whole, while "/A/B.c.app" loses just ".app". A trailing dot is cut as an empty
    // extension.
    const struct {
        const char* path;
        const char* expected;
    } rows[] = {
        {"/Applications/App.app", "/Applications/App"},
        {"/A/B.app", "/A/B"},
        {"/A/B.c.app", "/A/B.c"},
        {"/dir.d/App", "/dir.d/App"},
        {"/dir.d/.hidden", "/dir.d/.hidden"},
        {"/dir.d/x.", "/dir.d/x"},
        {"App.app", "App"},
        {".app", ".app"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PathWithoutExtension(row.path), row.expected) << row.path;
}

TEST(VLeaksChecker, CountsNothingWhileSwitchedOff)
{
    VLeaksChecker checker;
    EXPECT_FALSE(checker.GetLeaksCheck());
    XMacStackCrawl crawl;
    checker.RegisterBlock(crawl);
    EXPECT_TRUE(crawl.IsEmpty());
    EXPECT_EQ(checker.GetLeaksCount(), 0);
}

TEST(VLeaksChecker, RegisteringWithAStackCountsALeakAndUnregisteringTakesItBack)
{
    VLeaksChecker checker;
    // The call returns the previous state: false from the initial setting, then true from the line
    // above.
    EXPECT_FALSE(checker.SetLeaksCheck(true));
    EXPECT_TRUE(checker.SetLeaksCheck(true));
    // Skipping no frames makes sure that some remain, since a crawl left empty would not be
    // counted.
    checker.SetStackFramesToSkip(0);
    XMacStackCrawl crawl;
    checker.RegisterBlock(crawl);
    EXPECT_FALSE(crawl.IsEmpty());
    EXPECT_LE(crawl.GetCount(), 8u);
    EXPECT_EQ(checker.GetLeaksCount(), 1);
    checker.UnregisterBlock(crawl);
    EXPECT_EQ(checker.GetLeaksCount(), 0);
    // An empty crawl changes nothing.
    XMacStackCrawl empty;
    checker.UnregisterBlock(empty);
    EXPECT_EQ(checker.GetLeaksCount(), 0);
}

TEST(VLeaksChecker, SkippingMoreFramesThanTheStackHoldsKeepsNone)
{
    VLeaksChecker checker;
    checker.SetLeaksCheck(true);
    checker.SetStackFramesToSkip(1000);
    XMacStackCrawl crawl;
    checker.RegisterBlock(crawl);
    EXPECT_TRUE(crawl.IsEmpty());
    EXPECT_EQ(checker.GetLeaksCount(), 0);
}

TEST_F(LeaksFileTest, TheReportLiesBesideTheBundleAndNamesItsLeakCount)
{
    std::filesystem::create_directories(fTemp.Path() / "A");
    const std::filesystem::path report = fTemp.Path() / "A" / "App.x.leaks";
    const struct {
        int32 leaks;
        const char* expected;
    } rows[] = {
        {0, "No memory leaks.\n"},
        {1, "You have one leak:\n\n"},
        {3, "You have 3 leaks:\n\n"},
    };
    for (const auto& row : rows) {
        VLeaksChecker checker;
        checker.SetLeaksCheck(true);
        checker.SetStackFramesToSkip(0);
        // The crawls are dropped without being unregistered, so the count stays at row.leaks when
        // the report is opened.
        for (int32 i = 0; i < row.leaks; ++i) {
            XMacStackCrawl crawl;
            checker.RegisterBlock(crawl);
        }
        // The rows open the same file in turn. The exact comparison below holds only if each
        // opening replaces the earlier content. The caller closes the file.
        FILE* file = checker.OpenDumpFile("x");
        ASSERT_NE(file, nullptr) << row.leaks;
        std::fputs("details\n", file);
        std::fclose(file);
        EXPECT_EQ(ReportAfterStamp(report), std::string(row.expected) + "details\n") << row.leaks;
        // The stamp is a local time with the day and month written out.
        const std::string text = test::ReadWholeFile(report);
        EXPECT_NE(text.find(", "), std::string::npos);
        EXPECT_TRUE(text.find(" AM\n") != std::string::npos || text.find(" PM\n") != std::string::npos) << text;
    }
}

TEST_F(LeaksFileTest, AFolderThatDoesNotExistGivesNoReport)
{
    VLeaksChecker checker;
    EXPECT_EQ(checker.OpenDumpFile("x"), nullptr);  // folder A was not made
}

TEST(XMacStackCrawl, LoadsAtMostTheFramesAskedAndDumpsThemCountingDown)
{
    XMacStackCrawl crawl;
    crawl.LoadFrames(0, 3);
    ASSERT_EQ(crawl.GetCount(), 3u);
    char* text = nullptr;
    size_t size = 0;
    // The buffer and its size can be relied on only after the stream is flushed or closed, and the
    // buffer must be freed by the caller, so the text is read after fclose.
    FILE* stream = ::open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    crawl.Dump(stream);
    std::fclose(stream);
    const std::string dump(text, size);
    std::free(text);
    const size_t frame2 = dump.find("  :: frame 2: ");
    const size_t frame1 = dump.find("  :: frame 1: ");
    const size_t frame0 = dump.find("  :: frame 0: ");
    // Offset 0 means that the dump starts with the highest frame number, with no heading before
    // it.
    EXPECT_EQ(frame2, 0u) << dump;
    EXPECT_LT(frame2, frame1);
    EXPECT_LT(frame1, frame0);
    // The innermost kept frame lies in this test program.
    EXPECT_NE(dump.find("test_foundation"), std::string::npos) << dump;

    XMacStackCrawl empty;
    stream = ::open_memstream(&text, &size);
    empty.Dump(stream);
    std::fclose(stream);
    EXPECT_EQ(size, 0u);
    std::free(text);
}

}  // namespace
}  // namespace vemo
