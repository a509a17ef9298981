// Splitting TIFF data into single-page TIFF files: pages in directory
// order, the source's byte order kept, tags and raw strips or tiles carried
// over unchanged; a page that fails is left out, never handed over twice.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "photodock/TiffSplit.h"
#include "photodock/TiffStreams.h"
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

// What one split returned, together with its own copies of the pages in the order the sink
// received them.
struct Split {
    TiffSplitResult result;
    std::vector<Bytes> pages;
};

// Runs the split with a sink that accepts all pages, so a page missing from the result was left
// out by the split itself and not refused here.
Split SplitBytes(const Bytes& file)
{
    Split split;
    split.result = SplitTiff(file.data(), file.size(), [&](const void* bytes, int32_t length) {
        const auto* first = static_cast<const unsigned char*>(bytes);
        // Copies the bytes, so that the tests can read the pages after the sink has returned.
        split.pages.emplace_back(first, first + length);
        return true;
    });
    return split;
}

// Fields not set here keep PageSpec's defaults; the tests then change just what they are about.
PageSpec Page(const std::string& name, unsigned seed)
{
    PageSpec page;
    page.pageName = name;
    page.seed = seed;
    return page;
}

std::vector<PageSpec> ThreePages()
{
    std::vector<PageSpec> pages = {Page("one", 1), Page("two", 2), Page("three", 3)};
    // Page two has an uneven layout: 17 rows in strips of 5 give four strips, the last with 2
    // rows. Page three differs in its samples per pixel. A split that reused one page's layout for
    // the next would show up.
    pages[1].width = 33;
    pages[1].height = 17;
    pages[1].rowsPerStrip = 5;
    pages[2].samples = 3;
    return pages;
}

// Each split page is a file of one directory, in the given byte order, that
// holds the same tags and raw pieces as the source's directory and decodes.
void ExpectPagesMatchSource(const Split& split, const Bytes& source, bool bigEndian)
{
    const FileInfo original = ReadTiff(source);
    ASSERT_TRUE(original.opened);
    // Has to hold before the loop indexes both lists. A failed ASSERT leaves this helper only, not
    // the test that called it, so tests that index split.pages afterwards check the size again.
    ASSERT_EQ(split.pages.size(), original.directories.size());
    EXPECT_TRUE(split.result.Complete());
    EXPECT_EQ(split.result.pages, original.directories.size());
    for (size_t d = 0; d < split.pages.size(); ++d) {
        SCOPED_TRACE("page " + std::to_string(d));
        const FileInfo page = ReadTiff(split.pages[d]);
        ASSERT_TRUE(page.opened);
        EXPECT_EQ(page.bigEndian, bigEndian);
        ASSERT_EQ(page.directories.size(), 1u);
        const auto& want = original.directories[d];
        const auto& got = page.directories[0];
        EXPECT_EQ(got.pageName, want.pageName);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.compression, want.compression);
        EXPECT_EQ(got.tiled, want.tiled);
        EXPECT_EQ(got.tileWidth, want.tileWidth);
        EXPECT_EQ(got.jpegTables, want.jpegTables);
        EXPECT_EQ(got.rawPieces, want.rawPieces);
        // Two pages that both failed to decode would have equal, empty pixels, so the source page
        // must have decoded for the next comparison to mean anything.
        ASSERT_FALSE(want.decoded.empty());
        EXPECT_EQ(got.decoded, want.decoded);
    }
}

// The parameter is the byte order of the source file; the tests expect the pages in the same
// order.
class SplitByteOrder : public testing::TestWithParam<ByteOrder> {};

TEST_P(SplitByteOrder, ThreeDeflatePagesInDirectoryOrder)
{
    const Bytes source = MakeTiff(ThreePages(), GetParam());
    const Split split = SplitBytes(source);
    ExpectPagesMatchSource(split, source, GetParam() == ByteOrder::big);
    ASSERT_EQ(split.pages.size(), 3u);
    // The comparison above takes its names from the source as read back; the literal names pin the
    // order itself.
    EXPECT_EQ(ReadTiff(split.pages[0]).directories[0].pageName, "one");
    EXPECT_EQ(ReadTiff(split.pages[2]).directories[0].pageName, "three");
}

TEST_P(SplitByteOrder, TiledPage)
{
    PageSpec tiled = Page("tiled", 4);
    tiled.width = 50;  // partial tiles at the right and bottom edges
    tiled.height = 37;
    tiled.tileSize = 16;
    // The strip page comes first, so the split has to switch from strips to tiles between two
    // pages of one file.
    const Bytes source = MakeTiff({Page("strips", 5), tiled}, GetParam());
    const Split split = SplitBytes(source);
    ExpectPagesMatchSource(split, source, GetParam() == ByteOrder::big);
    ASSERT_EQ(split.pages.size(), 2u);
    const FileInfo page = ReadTiff(split.pages[1]);
    EXPECT_TRUE(page.directories[0].tiled);
    // 50 pixels need 4 tiles of 16 across and 37 rows need 3 down, which makes 12 with the partial
    // ones at the edges.
    EXPECT_EQ(page.directories[0].rawPieces.size(), 12u);
}

TEST_P(SplitByteOrder, JpegPageCarriesItsTables)
{
    // JPEG is an optional codec of libtiff; a build without it is reported here rather than as a
    // puzzling failure further down.
    ASSERT_TRUE(TIFFIsCODECConfigured(COMPRESSION_JPEG));
    PageSpec jpeg = Page("jpeg", 6);
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.width = 64;
    jpeg.height = 48;
    // JPEG codes blocks of 8 rows, so a strip has to hold whole blocks; 48 rows in strips of 16
    // make three strips.
    jpeg.rowsPerStrip = 16;
    // The neighbours are not JPEG pages, so the comparison also shows whether the tables end up on
    // a page that has none.
    const Bytes source = MakeTiff({Page("before", 7), jpeg, Page("after", 8)}, GetParam());
    // Without tables in the source, the later comparison would pass on two empty values.
    ASSERT_FALSE(ReadTiff(source).directories[1].jpegTables.empty());
    const Split split = SplitBytes(source);
    ExpectPagesMatchSource(split, source, GetParam() == ByteOrder::big);
}

TEST_P(SplitByteOrder, BigTiffSourceGivesClassicPages)
{
    const Bytes source = MakeTiff(ThreePages(), GetParam(), true);
    const Split split = SplitBytes(source);
    ExpectPagesMatchSource(split, source, GetParam() == ByteOrder::big);
    ASSERT_EQ(split.pages.size(), 3u);
    // Bytes 2 and 3 hold the version, 42 for classic TIFF and 43 for BigTIFF. It is stored as 2A
    // 00 or 00 2A depending on the byte order, and the OR gives 42 for both.
    EXPECT_EQ(split.pages[0][2] | split.pages[0][3], 42);
}

INSTANTIATE_TEST_SUITE_P(, SplitByteOrder, testing::Values(ByteOrder::little, ByteOrder::big),
                         [](const auto& info) { return info.param == ByteOrder::big ? "big" : "little"; });

TEST(SplitTiff, OtherCompressionGetsNoJpegTables)
{
    // A JPEG page relabelled as uncompressed keeps its tables tag in the source.
    PageSpec jpeg = Page("jpeg", 9);
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.width = 16;
    jpeg.height = 16;
    jpeg.rowsPerStrip = 16;
    Bytes source = MakeTiff({jpeg}, ByteOrder::little);
    TiffEditor editor(source);
    const uint64_t directory = editor.Directories().at(0);
    ASSERT_TRUE(editor.Has(directory, TIFFTAG_JPEGTABLES));
    // Changes the compression value alone; the tables tag stays in the directory, which is the
    // contradiction this test needs.
    editor.SetValues(directory, TIFFTAG_COMPRESSION, {COMPRESSION_NONE});
    // The strip has to look like uncompressed data: 16 x 16 pixels of one byte are 256 bytes,
    // whatever the JPEG data took up.
    editor.SetValues(directory, TIFFTAG_STRIPBYTECOUNTS, {16 * 16});
    const Split split = SplitBytes(source);
    ASSERT_EQ(split.pages.size(), 1u);
    Bytes page = split.pages[0];
    TiffEditor pageEditor(page);
    // Looks the tag up in the page's directory entries, so the answer does not depend on what
    // libtiff chooses to report for an uncompressed page.
    EXPECT_FALSE(pageEditor.Has(pageEditor.Directories().at(0), TIFFTAG_JPEGTABLES));
    EXPECT_EQ(ReadTiff(page).directories.at(0).compression, COMPRESSION_NONE);
}

TEST(SplitTiff, PageWithoutStripByteCountsIsReportedAndLeftOut)
{
    // libtiff lets an old-style JPEG page of one strip go without byte
    // counts; such a page cannot be copied raw, so it is not handed over.
    PageSpec single = Page("single", 12);
    single.compression = COMPRESSION_NONE;
    // One strip covers the whole height, as the leniency described above holds for pages of one
    // strip.
    single.rowsPerStrip = single.height;
    Bytes source = MakeTiff({Page("first", 13), single, Page("last", 14)}, ByteOrder::big);
    TiffEditor editor(source);
    const uint64_t directory = editor.Directories().at(1);
    editor.SetValues(directory, TIFFTAG_COMPRESSION, {COMPRESSION_OJPEG});
    // Giving the entry another tag number makes the byte counts missing without moving anything
    // else in the file.
    editor.RenameTag(directory, TIFFTAG_STRIPBYTECOUNTS, 65000);

    testing::internal::CaptureStderr();
    const Split split = SplitBytes(source);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("tiffsplit: strip byte counts are missing\n"), std::string::npos) << messages;
    // The failed page is still counted, and the page after it is still copied: 3 found, 2
    // appended.
    EXPECT_EQ(split.result.pages, 3u);
    EXPECT_EQ(split.result.appended, 2u);
    ASSERT_EQ(split.pages.size(), 2u);
    EXPECT_EQ(ReadTiff(split.pages[0]).directories.at(0).pageName, "first");
    EXPECT_EQ(ReadTiff(split.pages[1]).directories.at(0).pageName, "last");
}

TEST(SplitTiff, ManyPagesInOrder)
{
    std::vector<PageSpec> pages;
    for (unsigned i = 0; i < 300; ++i) {
        PageSpec page = Page("p" + std::to_string(i), i);
        // Widths run through 3 to 7 and start again, so neighbouring pages differ in size; page 7
        // gets 3 + 2 = 5.
        page.width = 3 + i % 5;
        page.height = 2;
        pages.push_back(page);
    }
    const Bytes source = MakeTiff(pages, ByteOrder::little);
    const Split split = SplitBytes(source);
    ExpectPagesMatchSource(split, source, false);
    ASSERT_EQ(split.pages.size(), 300u);
    // All pages were compared above; this samples nine of them, 0, 37 and so on up to 296, against
    // the literal names.
    for (size_t i = 0; i < split.pages.size(); i += 37)
        EXPECT_EQ(ReadTiff(split.pages[i]).directories.at(0).pageName, "p" + std::to_string(i));
}

TEST(SplitTiff, EmptySourceGivesNoPages)
{
    const Split split = SplitBytes({});
    EXPECT_FALSE(split.result.opened);
    // No page failed here, 0 of 0, but data that could not be opened must not pass as a complete
    // split.
    EXPECT_FALSE(split.result.Complete());
    EXPECT_TRUE(split.pages.empty());
    // A null pointer with a length that claims data must be refused as well.
    EXPECT_FALSE(SplitTiff(nullptr, 100, [](const void*, int32_t) { return true; }).opened);
}

TEST(SplitTiff, RefusedPictureIsNotCountedAsAppended)
{
    const Bytes source = MakeTiff(ThreePages(), ByteOrder::little);
    // The sink refuses its second call and accepts the first and third. Three calls in the end
    // show that a refusal does not stop the split, and that the refused page is not offered again.
    int calls = 0;
    const TiffSplitResult result =
        SplitTiff(source.data(), source.size(), [&](const void*, int32_t) { return ++calls != 2; });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(result.pages, 3u);
    EXPECT_EQ(result.appended, 2u);
    EXPECT_FALSE(result.Complete());
}

TEST(SplitTiff, FailedSelectionCopiesNothing)
{
    // After page 2 has been copied, selecting a directory that is not there
    // must not copy the current one again.
    const Bytes source = MakeTiff(ThreePages(), ByteOrder::little);
    // libtiff keeps a pointer to this stream and reads through it until TIFFClose, so it must
    // outlive the handle.
    photodock::TiffInputStream stream{source.data(), source.size(), 0};
    TIFF* in =
        TIFFClientOpen("tiff_in", "r", &stream, photodock::tiff_Read, photodock::tiff_NoWrite, photodock::tiff_ReadSeek,
                       photodock::tiff_Close, photodock::tiff_ReadSize, photodock::tiff_Map, photodock::tiff_Unmap);
    ASSERT_NE(in, nullptr);
    int calls = 0;
    // Counts the calls and accepts each page, as the count is above 0 from the first call on.
    const photodock::TiffPageSink sink = [&](const void*, int32_t) { return ++calls > 0; };
    // Directories are numbered from 0, so this is the last of the three. It stays the current one
    // when the next selections fail.
    EXPECT_TRUE(photodock::CopyTiffPage(in, 2, sink));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(photodock::CopyTiffPage(in, 3, sink));
    // 70000 is more than 16 bits can hold, so a directory number cut to that width would select
    // another one.
    EXPECT_FALSE(photodock::CopyTiffPage(in, 70000, sink));
    EXPECT_EQ(calls, 1);
    TIFFClose(in);
}

}  // namespace
