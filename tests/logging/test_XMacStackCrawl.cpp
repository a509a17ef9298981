/*
 * Exercises stack capture: the cap on frames, the text dump, an empty capture and the ordering of
 * two crawls. Each test fills crawls through LoadFrames, whose first number behaves as the frames
 * to skip and second as the most to keep, then reads them back by count, dump or comparison.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "toolbox/foundation/VString.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"

namespace vemo {

namespace {

TEST(XMacStackCrawl, KeepsAtMostFortyEightFrames)
{
    EXPECT_EQ(XMacStackCrawl::kMaxFrames, 48u);
    XMacStackCrawl crawl;
    crawl.LoadFrames(0, 1000);
    EXPECT_LE(crawl.GetCount(), 48u);
    EXPECT_GT(crawl.GetCount(), 0u);
}

TEST(XMacStackCrawl, TextDumpCountsDownWithHexAddressesAndSymbols)
{
    XMacStackCrawl crawl;
    crawl.LoadFrames(0, 3);
    ASSERT_EQ(crawl.GetCount(), 3u);
    VString dump;
    crawl.Dump(dump);
    const std::string text = to_string(dump);
    // Groups are the frame index, the address and the symbol; the address must be four uppercase
    // hex digits or a multiple of eight.
    const std::regex line(R"(   \{(\d+)\} ((?:[0-9A-F]{4})|(?:(?:[0-9A-F]{8})+)) - ([^\n]+)\n)");
    auto begin = std::sregex_iterator(text.begin(), text.end(), line);
    // Three frames give 2, 1, 0, so a full countdown leaves -1.
    int expected = 2;
    size_t covered = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it, --expected) {
        EXPECT_EQ(std::stoi((*it)[1]), expected) << text;
        EXPECT_NE((*it)[2].str()[0], '\0');
        covered += static_cast<size_t>(it->length());
    }
    EXPECT_EQ(expected, -1) << text;
    // The iterator steps over text that doesn't match, so only the summed match lengths show that
    // the dump holds nothing besides these lines.
    EXPECT_EQ(covered, text.size()) << text;
}

TEST(XMacStackCrawl, NothingPastTheCapturedFrames)
{
    XMacStackCrawl crawl;
    crawl.LoadFrames(10000, 8);
    EXPECT_TRUE(crawl.IsEmpty());
    VString dump;
    crawl.Dump(dump);
    EXPECT_TRUE(dump.IsEmpty());
}

TEST(XMacStackCrawl, OrdersByCountThenFirstDifferingAddress)
{
    XMacStackCrawl empty;
    XMacStackCrawl one;
    one.LoadFrames(0, 1);
    XMacStackCrawl two;
    two.LoadFrames(0, 2);
    EXPECT_TRUE(empty < one);
    EXPECT_TRUE(one < two);
    EXPECT_FALSE(two < one);
    EXPECT_FALSE(one < one);
    EXPECT_FALSE(empty < empty);
    XMacStackCrawl again;
    again.LoadFrames(0, 2);
    // Both captured from this function at different call sites: the first
    // frame whose addresses differ decides.
    int decided = 0;
    // If all addresses are equal, decided stays 0 and both comparisons below must be false.
    for (uint32 i = 0; i < two.GetCount() && decided == 0; ++i) {
        const auto mine = reinterpret_cast<uintptr_t>(two.GetFrame(i));
        const auto theirs = reinterpret_cast<uintptr_t>(again.GetFrame(i));
        if (mine != theirs)
            decided = mine < theirs ? -1 : 1;
    }
    EXPECT_EQ(two < again, decided < 0);
    EXPECT_EQ(again<two, decided> 0);
}

}  // namespace

}  // namespace vemo
