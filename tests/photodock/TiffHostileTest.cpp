// Hostile TIFF data: truncated files, byte counts and offsets that leave
// the data, counts too large to allocate, loops of directory offsets. The
// split must end, refuse what it cannot copy whole, and hand over only
// complete pages of the source, each at most once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "photodock/TiffSplit.h"
#include "tests/photodock/TiffFixtures.h"

namespace {

using photodock::SplitTiff;
using photodock::TiffSplitResult;
using photodock_test::ByteOrder;
using photodock_test::Bytes;
using photodock_test::FileInfo;
using photodock_test::MakeTiff;
using photodock_test::PageSpec;
using photodock_test::ReadTiff;
using photodock_test::TiffEditor;

// Names and seeds both differ, here seeds 11, 12 and 13, so that SplitHostile can match a page it
// is handed to one directory of the source.
std::vector<PageSpec> ThreePages()
{
    std::vector<PageSpec> pages(3);
    const char* names[] = {"one", "two", "three"};
    for (unsigned i = 0; i < 3; ++i) {
        pages[i].pageName = names[i];
        pages[i].seed = i + 11;
    }
    return pages;
}

// Both files are built once, at the first call, and shared by all tests. They come back as const
// references, so a test that wants to spoil one has to copy it first, as Table does. The classic
// file is little-endian and the BigTIFF one big-endian, so running both also covers both byte
// orders.
const Bytes& Source(bool bigTiff = false)
{
    static const Bytes classic = MakeTiff(ThreePages(), ByteOrder::little);
    static const Bytes big = MakeTiff(ThreePages(), ByteOrder::big, true);
    return bigTiff ? big : classic;
}

// SplitHostile fills names from inside the sink and result from the split's return value, then
// checks that the two agree on the number of pages.
struct Outcome {
    TiffSplitResult result;
    std::vector<std::string> names;  // page names of the pages handed over, in order
};

// The lines of the messages that are not the split's own: libtiff's own
// errors and warnings must not reach the host's standard error.
std::string ForeignLines(const std::string& messages)
{
    std::string foreign;
    for (size_t start = 0; start < messages.size();) {
        // For a last line without a newline, find gives npos and min turns it into the text's
        // length. With "tiffsplit: a\nxyz" the first line ends at 12, the second runs from 13 to
        // 16, and start becomes 17, which ends the loop.
        const size_t end = std::min(messages.find('\n', start), messages.size());
        const std::string line = messages.substr(start, end - start);
        // Searching backwards from position 0 can match at the very start only, so this is a
        // prefix test.
        if (line.rfind("tiffsplit: ", 0) != 0)
            foreign += line + "\n";
        start = end + 1;
    }
    return foreign;
}

// Splits hostile bytes and checks that every page handed over is a file of
// one directory; with fromSource, that it is a whole page of the intact
// source (its raw pieces and pixels; a tag may have been lost with the data
// that held it), none of them twice. The split writes nothing to standard
// error but its own two messages.
Outcome SplitHostile(const Bytes& hostile, bool bigTiff = false, bool fromSource = true)
{
    // Read before the capture starts, so that nothing reported while reading the intact file
    // counts against the split.
    const FileInfo original = ReadTiff(Source(bigTiff));
    Outcome outcome;
    std::vector<size_t> matched;
    // The capture also spans the sink, so a message that ReadTiff lets through for a page handed
    // over fails the check as well. GoogleTest allows one stderr capture at a time;
    // GetCapturedStderr below ends this one.
    testing::internal::CaptureStderr();
    outcome.result = SplitTiff(hostile.data(), hostile.size(), [&](const void* bytes, int32_t length) {
        const auto* first = static_cast<const unsigned char*>(bytes);
        const FileInfo page = ReadTiff(Bytes(first, first + length));
        EXPECT_TRUE(page.opened);
        EXPECT_EQ(page.directories.size(), 1u);
        // Guards directories[0] below. The refusal comes before the name is recorded, so names and
        // result.appended still agree.
        if (page.directories.size() != 1)
            return false;
        const auto& got = page.directories[0];
        outcome.names.push_back(got.pageName);
        if (!fromSource)
            return true;
        // One past the last index stands for "no match"; with three source pages that is 3, which
        // the EXPECT_LT below rejects.
        size_t found = original.directories.size();
        for (size_t d = 0; d < original.directories.size(); ++d) {
            const auto& want = original.directories[d];
            if (got.rawPieces == want.rawPieces && got.decoded == want.decoded &&
                (got.pageName.empty() || got.pageName == want.pageName))
                found = d;
        }
        EXPECT_LT(found, original.directories.size()) << "not a whole page of the source: " << got.pageName;
        matched.push_back(found);
        return true;
    });
    EXPECT_EQ(ForeignLines(testing::internal::GetCapturedStderr()), "");
    // A source page handed over twice makes the set smaller than the list: matches 0, 1, 1 give a
    // set of 2 against a list of 3.
    EXPECT_EQ(std::set<size_t>(matched.begin(), matched.end()).size(), matched.size());
    EXPECT_EQ(outcome.result.appended, outcome.names.size());
    // A page that was found but could not be copied counts in pages and not in appended, so the
    // two may differ.
    EXPECT_LE(outcome.result.appended, outcome.result.pages);
    return outcome;
}

using Names = std::vector<std::string>;

// One way to spoil the intact file and what the split must then report. Here pages is the number
// of directories the split counts, and appended names the pages that reach the sink, in order.
// Whether the result is complete is derived from these two and opens.
struct HostileCase {
    const char* what;
    bool bigTiff;
    // Changes the copy in place, through the raw bytes or the editor. The directory offsets are
    // those of the intact file, so d[0] is page "one" and d[2] page "three".
    std::function<void(Bytes&, TiffEditor&, const std::vector<uint64_t>& directories)> spoil;
    bool opens;
    uint32_t pages;
    Names appended;
};

TEST(SplitTiffHostile, Table)
{
    // Length of the classic file; the cases that use it all spoil that file, not the BigTIFF one.
    const uint64_t size = Source().size();
    // clang-format off
    const HostileCase cases[] = {
        {"intact", false, [](Bytes&, TiffEditor&, const auto&) {}, true, 3, {"one", "two", "three"}},
        {"intact BigTIFF", true, [](Bytes&, TiffEditor&, const auto&) {}, true, 3, {"one", "two", "three"}},
        {"cut in the header", false, [](Bytes& b, TiffEditor&, const auto&) { b.resize(5); }, false, 0, {}},
        {"first directory past the end", false,
         [](Bytes& b, TiffEditor&, const auto&) { b[4] = b[5] = b[6] = 0xF0; }, false, 0, {}},
        {"strip byte count past the data", false,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             // The last strip alone is spoiled. The strips before it are still good, yet the page
             // must be left out as a whole, while the page after it is still copied.
             auto counts = e.Values(d[1], TIFFTAG_STRIPBYTECOUNTS);
             counts.back() = size * 4;
             e.SetValues(d[1], TIFFTAG_STRIPBYTECOUNTS, counts);
         },
         true, 3, {"one", "three"}},
        {"strip byte count of 4 GiB", false,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             auto counts = e.Values(d[1], TIFFTAG_STRIPBYTECOUNTS);
             // 16 bytes short of 4 GiB, so the value still fits the 32-bit fields of a classic
             // file.
             counts[0] = 0xFFFFFFF0;
             e.SetValues(d[1], TIFFTAG_STRIPBYTECOUNTS, counts);
         },
         true, 3, {"one", "three"}},
        {"strip byte count of 2 TiB (BigTIFF)", true,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             auto counts = e.Values(d[0], TIFFTAG_STRIPBYTECOUNTS);
             // 2^41 needs more than 32 bits, which is why this case takes the BigTIFF file.
             counts[1] = uint64_t{1} << 41;
             e.SetValues(d[0], TIFFTAG_STRIPBYTECOUNTS, counts);
         },
         true, 3, {"two", "three"}},
        {"strip offset past the data", false,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             auto offsets = e.Values(d[0], TIFFTAG_STRIPOFFSETS);
             offsets[1] = 0xFFFFFF00;
             e.SetValues(d[0], TIFFTAG_STRIPOFFSETS, offsets);
         },
         true, 3, {"two", "three"}},
        {"strip offset plus count past 2^64 (BigTIFF)", true,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             auto offsets = e.Values(d[2], TIFFTAG_STRIPOFFSETS);
             // A plain sum of offset and count would wrap: with a count of 100 it comes to 2^64 +
             // 91, which is stored as 91 and looks like an end inside the file.
             offsets[0] = UINT64_MAX - 8;
             e.SetValues(d[2], TIFFTAG_STRIPOFFSETS, offsets);
         },
         true, 3, {"one", "two"}},
        {"strips overlapping to more than the data", false,
         [&](Bytes&, TiffEditor& e, const auto& d) {
             const auto offsets = e.Values(d[0], TIFFTAG_STRIPOFFSETS);
             // Taken alone, a strip of half the file from offset 8 stays within the data, so a
             // check strip by strip finds nothing. The sum gives it away: three such strips
             // already claim one and a half times the file.
             e.SetValues(d[0], TIFFTAG_STRIPOFFSETS, std::vector<uint64_t>(offsets.size(), 8));
             e.SetValues(d[0], TIFFTAG_STRIPBYTECOUNTS, std::vector<uint64_t>(offsets.size(), size / 2));
         },
         true, 3, {"two", "three"}},
        {"byte count array of a billion values", false,
         [](Bytes&, TiffEditor& e, const auto& d) { e.SetCount(d[1], TIFFTAG_STRIPBYTECOUNTS, 1000000000); },
         true, 3, {"one", "two", "three"}},
        {"image of 2^28 x 2^28 pixels", false,
         [](Bytes&, TiffEditor& e, const auto& d) {
             // 2^28 by 2^28 is 2^56 pixels. The expected count of 1 says that the walk ends at
             // this directory: it is not counted, and "three" behind it is not reached.
             e.SetValues(d[1], TIFFTAG_IMAGEWIDTH, {1u << 28});
             e.SetValues(d[1], TIFFTAG_IMAGELENGTH, {1u << 28});
         },
         true, 1, {"one"}},
        {"directory of 65535 entries", false,
         [](Bytes&, TiffEditor& e, const auto& d) { e.SetEntryCount(d[2], 0xFFFF); }, true, 2, {"one", "two"}},
        {"last directory leads back to the first", false,
         [](Bytes&, TiffEditor& e, const auto& d) { e.SetNext(d[2], d[0]); }, true, 3, {"one", "two", "three"}},
        {"directory leads to itself", false, [](Bytes&, TiffEditor& e, const auto& d) { e.SetNext(d[0], d[0]); },
         true, 1, {"one"}},
        {"next directory past the end", false,
         [](Bytes&, TiffEditor& e, const auto& d) { e.SetNext(d[1], 0x7FFFFFF0); }, true, 2, {"one", "two"}},
    };
    // clang-format on
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because Source hands out a shared file that the next case needs intact.
        Bytes hostile = Source(c.bigTiff);
        TiffEditor editor(hostile);
        // The offsets are read before spoiling; afterwards the chain may be cut off or lead in a
        // circle.
        const std::vector<uint64_t> directories = editor.Directories();
        // Has to stop the test on failure, since the spoil functions index up to d[2].
        ASSERT_EQ(directories.size(), 3u);
        c.spoil(hostile, editor, directories);
        const Outcome outcome = SplitHostile(hostile, c.bigTiff);
        EXPECT_EQ(outcome.result.opened, c.opens);
        EXPECT_EQ(outcome.result.pages, c.pages);
        EXPECT_EQ(outcome.names, c.appended);
        // Complete compares against the pages the split counted, not those the file once had. A
        // directory that leads to itself gives 1 of 1 and is complete; a bad strip in page two
        // gives 2 of 3 and is not.
        EXPECT_EQ(outcome.result.Complete(), c.opens && c.appended.size() == c.pages);
    }
}

TEST(SplitTiffHostile, TruncatedAnywhere)
{
    // Every cut of the file ends; a page is handed over only whole.
    for (bool bigTiff : {false, true}) {
        const Bytes& source = Source(bigTiff);
        // The odd step lets the cuts fall at changing positions within the 2, 4 and 8 byte fields.
        // Cut 0 is the empty file.
        for (size_t cut = 0; cut < source.size(); cut += 7) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + (bigTiff ? " (BigTIFF)" : ""));
            // The outcome is not looked at, as the number of pages depends on the cut; the checks
            // inside SplitHostile do the work.
            SplitHostile(Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut)), bigTiff);
        }
    }
}

TEST(SplitTiffHostile, GarbageEnds)
{
    // Bytes behind a valid header, in both byte orders.
    for (const char* header : {"II*\0", "MM\0*"}) {
        for (unsigned seed = 0; seed < 64; ++seed) {
            SCOPED_TRACE(std::string(header, 2) + " seed " + std::to_string(seed));
            // Copied by length, because the header holds a zero byte that would end a C string.
            Bytes garbage(header, header + 4);
            // A fixed generator per seed, so that the seed in a failure message is enough to
            // repeat the case. Unsigned overflow wraps by definition.
            uint32_t state = seed * 2654435761u + 1;
            for (int i = 0; i < 400; ++i) {
                state = state * 1103515245u + 12345u;
                // Takes bits 16 to 23, since the low bits of a generator modulo a power of two
                // repeat after a few steps.
                garbage.push_back(static_cast<unsigned char>(state >> 16));
            }
            garbage[4] = 8;  // first directory right after the header
            garbage[5] = garbage[6] = garbage[7] = 0;
            // The offset is a 32-bit number in the file's byte order: 08 00 00 00 for II has to
            // become 00 00 00 08 for MM.
            if (header[0] == 'M')
                std::swap(garbage[4], garbage[7]);
            // Garbage has no source page to be compared with, so fromSource is off; the checks for
            // one directory per page, matching counts and a quiet standard error remain.
            SplitHostile(garbage, false, false);
        }
    }
}

}  // namespace
