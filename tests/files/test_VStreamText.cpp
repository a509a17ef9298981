// The text side of the byte stream: character sets chosen from the leading
// bytes, byte-order marks, whole texts, counted texts, lines and tab lines,
// and text written with a character set and carriage-return mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VArrayString.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;

// Takes a copy, so the bytes can be compared without regard to what happens to the stream later.
Bytes Content(const VPtrStream& stream)
{
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return Bytes(data, data + stream.GetDataSize());
}

// Takes the bytes as they stand, with no check or conversion, so it also serves for invalid UTF-8.
Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The text in a character set, line endings as they are.
Bytes Encode(const VString& text, CharSet charSet)
{
    // The conversion here is done by the string itself and not by a stream. Expected bytes made
    // this way are independent of the stream's own text writing.
    VMemoryBuffer<> buffer;
    EXPECT_TRUE(text.ToBuffer(buffer, charSet)) << charSet;
    const auto* bytes = static_cast<const uint8*>(buffer.GetDataPtr());
    return Bytes(bytes, bytes + buffer.GetDataSize());
}

VString Text(const char* utf8)
{
    return VString(utf8);
}

// Back to UTF-8, so that texts are compared as plain strings and a failure prints both of them.
std::string Utf8(const VString& text)
{
    return to_string(text);
}

// Many of these tests end with an error on purpose; the flush keeps the task's errors from
// reaching the next test.
class StreamTextTest : public ::testing::Test {
protected:
    void TearDown() override { VTask::FlushErrors(); }
};

TEST_F(StreamTextTest, ANewStreamWritesUTF8WithLineFeeds)
{
    VPtrStream stream;
    EXPECT_EQ(stream.GetCharSet(), VTC_UTF_8);
    EXPECT_EQ(stream.GetCarriageReturnMode(), eCRM_LF);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    // The accented letter takes two bytes in UTF-8, and the CR LF pair becomes one line feed, not
    // two.
    EXPECT_EQ(stream.PutText(Text("\xC3\xA9\r\n")), VE_OK);
    stream.CloseWriting();
    EXPECT_EQ(Content(stream), (Bytes{0xC3, 0xA9, 0x0A}));
}

// A mark decides first. Without one, zero bytes in every second place point to UTF-16. After that
// come the check for valid UTF-8, if it is asked for, and the caller's default. The bytes looked
// at are handed back, except for a mark, which is skipped.
TEST_F(StreamTextTest, GuessingTheSetFromTheLeadingBytes)
{
    struct {
        const char* fCase;
        Bytes fBytes;
        // The set to take when the bytes themselves do not settle the matter. Plain ASCII with a
        // UTF-16 default is an exception: such bytes cannot sensibly be UTF-16, and the result is
        // UTF-8.
        CharSet fDefault;
        // Without this, valid UTF-8 that has no mark is left to the default, as the two rows with
        // the same accented text show.
        bool fDetectUTF8;
        CharSet fExpected;
        // FF FE starts the little-endian marks of both UTF-16 and UTF-32. If the two bytes after
        // it are zero the longer mark has to win, or the position would end up at 2 instead of 4.
        bool fMark;
        // The length of the mark, or 0 where there is none.
        int64 fPosition;
        // Has a default, so just the row that fails needs to name a result.
        VError fResult = VE_OK;
    } const rows[] = {
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x41}, VTC_UTF_16, false, VTC_UTF_8, true, 3},
        {"UTF-8 mark alone", {0xEF, 0xBB, 0xBF}, VTC_MAC_ROMAN, false, VTC_UTF_8, true, 3},
        {"UTF-16 little-endian text", {0x41, 0x00, 0x42, 0x00}, VTC_UTF_8, false, VTC_UTF_16, false, 0},
        {"UTF-16 big-endian text", {0x00, 0x41, 0x00, 0x42}, VTC_UTF_8, false, VTC_UTF_16_BIGENDIAN, false, 0},
        {"ASCII, UTF-16 default", {0x41, 0x42, 0x43, 0x44}, VTC_UTF_16_BIGENDIAN, false, VTC_UTF_8, false, 0},
        // The set is taken, but nothing converts it.
        {"ASCII, unknown default",
         {0x41, 0x42, 0x43, 0x44},
         VTC_UNKNOWN,
         false,
         VTC_UNKNOWN,
         false,
         0,
         VE_STREAM_NO_TEXT_CONVERTER},
        {"ASCII, Mac Roman default", {0x41, 0x42, 0x43, 0x44}, VTC_MAC_ROMAN, false, VTC_MAC_ROMAN, false, 0},
        {"UTF-16 little-endian mark alone", {0xFF, 0xFE}, VTC_UTF_8, false, VTC_UTF_16, true, 2},
        {"UTF-16 big-endian mark", {0xFE, 0xFF, 0x00, 0x41}, VTC_UTF_8, false, VTC_UTF_16_BIGENDIAN, true, 2},
        {"UTF-32 little-endian mark", {0xFF, 0xFE, 0x00, 0x00}, VTC_UTF_8, false, VTC_UTF_32, true, 4},
        {"UTF-32 big-endian mark", {0x00, 0x00, 0xFE, 0xFF}, VTC_UTF_8, false, VTC_UTF_32_BIGENDIAN, true, 4},
        {"one byte", {0x41}, VTC_MAC_ROMAN, false, VTC_MAC_ROMAN, false, 0},
        {"nothing", {}, VTC_MAC_ROMAN, true, VTC_MAC_ROMAN, false, 0},
        {"valid UTF-8 detected", ToBytes("h\xC3\xA9llo"), VTC_MAC_ROMAN, true, VTC_UTF_8, false, 0},
        {"valid UTF-8 not asked for", ToBytes("h\xC3\xA9llo"), VTC_MAC_ROMAN, false, VTC_MAC_ROMAN, false, 0},
        {"invalid UTF-8", ToBytes("h\xE9llo"), VTC_MAC_ROMAN, true, VTC_MAC_ROMAN, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VConstPtrStream stream(row.fBytes.data(), row.fBytes.size());
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        // Starts as the opposite of what is expected, so the check fails if the call does not set
        // it.
        bool mark = !row.fMark;
        EXPECT_EQ(stream.GuessCharSetFromLeadingBytes(row.fDefault, row.fDetectUTF8, &mark), row.fResult);
        EXPECT_EQ(stream.GetCharSet(), row.fExpected);
        EXPECT_EQ(mark, row.fMark);
        EXPECT_EQ(stream.GetPos(), row.fPosition);
        EXPECT_EQ(stream.GetLastError(), row.fResult);
        // Reads one byte to show that the stream really continues at the reported position. After
        // a UTF-8 mark that is 0x41 at offset 3. Rows that consist of a mark alone have nothing
        // left to read.
        if (row.fResult == VE_OK && row.fPosition < static_cast<int64>(row.fBytes.size())) {
            uint8 next = 0;
            EXPECT_EQ(stream.Get(next), VE_OK);
            EXPECT_EQ(next, row.fBytes[static_cast<size_t>(row.fPosition)]);
        }
    }
}

TEST_F(StreamTextTest, UTF8DetectionJudgesWholeCharacters)
{
    // The 2048-byte sample ends inside a character of otherwise valid text.
    const std::string text = std::string(2047, 'a') + "\xC3\xA9" + std::string(100, 'b');
    VConstPtrStream stream(text.data(), text.size());
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // 2047 letters and the C3 fill the sample, and the A9 is byte 2049. The cut is the sample's
    // doing and more data follows, so the unfinished character must not count against UTF-8.
    EXPECT_EQ(stream.GuessCharSetFromLeadingBytes(VTC_MAC_ROMAN, true), VE_OK);
    EXPECT_EQ(stream.GetCharSet(), VTC_UTF_8);
    // The whole sample has been handed back, not just the first few bytes.
    EXPECT_EQ(stream.GetPos(), 0);

    // Text that ends there is judged as it is.
    const std::string cut = std::string(2047, 'a') + "\xC3";
    // The same 2048 bytes with nothing after them: now the character really is incomplete, the
    // text is not valid UTF-8 and the default stands.
    VConstPtrStream cutStream(cut.data(), cut.size());
    ASSERT_EQ(cutStream.OpenReading(), VE_OK);
    EXPECT_EQ(cutStream.GuessCharSetFromLeadingBytes(VTC_MAC_ROMAN, true), VE_OK);
    EXPECT_EQ(cutStream.GetCharSet(), VTC_MAC_ROMAN);
}

TEST_F(StreamTextTest, GuessingNeedsAStreamOpenForReading)
{
    VPtrStream stream;
    // A closed stream has no bytes to look at. The call fails and leaves the set at UTF-8; the
    // default passed in is not taken.
    EXPECT_EQ(stream.GuessCharSetFromLeadingBytes(VTC_UTF_16, false), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(stream.GetCharSet(), VTC_UTF_8);
}

// WriteBOM writes the mark of the current set. For a set that has none it writes nothing and still
// succeeds, so callers need not ask first.
TEST_F(StreamTextTest, ByteOrderMarks)
{
    struct {
        CharSet fCharSet;
        Bytes fMark;
    } const rows[] = {
        {VTC_UTF_16_BIGENDIAN, {0xFE, 0xFF}},
        {VTC_UTF_16, {0xFF, 0xFE}},
        {VTC_UTF_32_BIGENDIAN, {0x00, 0x00, 0xFE, 0xFF}},
        {VTC_UTF_32, {0xFF, 0xFE, 0x00, 0x00}},
        {VTC_UTF_8, {0xEF, 0xBB, 0xBF}},
        {VTC_SYSTEM, {}},
        {VTC_MAC_ROMAN, {}},
        {VTC_SHIFT_JIS, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCharSet);
        VPtrStream stream;
        stream.SetBigEndian();  // a mark is bytes, not a number
        EXPECT_EQ(stream.SetCharSet(row.fCharSet), VE_OK);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(stream.WriteBOM(), VE_OK);
        stream.CloseWriting();
        EXPECT_EQ(Content(stream), row.fMark);
    }
    // Its set, UTF-8, does have a mark, so the refusal comes from the stream not being open.
    VPtrStream closed;
    EXPECT_EQ(closed.WriteBOM(), VE_STREAM_CANNOT_WRITE);
}

// Text samples for each character set, with characters of every length the
// set has; UTF-32 units whose bytes hold a CR or an LF (U+010A, U+0D0A).
struct SetSample {
    CharSet fCharSet;
    const char* fText;  // UTF-8
};

// The Unicode rows hold characters of two, three and four bytes in UTF-8. U+010A is 0A 01 in
// little-endian UTF-16 and U+0D0A is 0A 0D: a search for line ends byte by byte would break these
// lines. The other rows keep to characters their set can express, and the Shift JIS one mixes
// two-byte characters with a one-byte one.
const SetSample kSamples[] = {
    {VTC_UTF_8, "\xC3\xA9\xC4\x8A\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB4\x8A"},
    {VTC_UTF_16, "\xC3\xA9\xC4\x8A\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB4\x8A"},
    {VTC_UTF_16_BIGENDIAN, "\xC3\xA9\xC4\x8A\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB4\x8A"},
    {VTC_UTF_32, "\xC3\xA9\xC4\x8A\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB4\x8A"},
    {VTC_UTF_32_BIGENDIAN, "\xC3\xA9\xC4\x8A\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xB4\x8A"},
    {VTC_MAC_ROMAN, "\xC3\xA9\xC3\xBC\xE2\x80\xA0"},
    {VTC_WIN_LATIN_1, "\xC3\xA9\xC3\xBC\xE2\x82\xAC"},
    {VTC_ISO_8859_5, "\xD0\x96\xD0\xB6"},
    {VTC_SHIFT_JIS, "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1"},
    {VTC_BIG5, "\xE4\xB8\xAD\xE6\x96\x87"},
    {VTC_EUC_KR, "\xED\x95\x9C\xEA\xB5\xAD"},
    {VTC_GB2312, "\xE4\xB8\xAD\xE6\x96\x87"},
    {VTC_EBCDIC_037, "\xC3\xA9\xC3\xBC\xC2\xA2"},
};

// Reads a long text in one call for each set. GetText without a count takes everything to the end
// and reports success there, not the end-of-data error.
TEST_F(StreamTextTest, WholeTextInEachSet)
{
    for (const SetSample& sample : kSamples) {
        SCOPED_TRACE(sample.fCharSet);
        // Longer than one 4096-byte buffer, so characters straddle its end.
        VString text;
        for (int i = 0; i < 1500; ++i) {
            // The alternating one and two letters vary the length of each round, so the characters
            // do not keep the same alignment to the buffer.
            text.AppendCString(i % 3 == 0 ? "ab" : "x");
            text.AppendString(Text(sample.fText));
        }
        const Bytes bytes = Encode(text, sample.fCharSet);
        // Guards the purpose of the test. The shortest case is ISO 8859-5: 500 rounds of 4 bytes
        // and 1000 of 3 make 5000, still more than one buffer.
        ASSERT_GT(bytes.size(), 4096u);
        VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetCharSet(sample.fCharSet);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        // Text already in the string must survive, because GetText appends.
        VString read("kept ");
        EXPECT_EQ(stream.GetText(read), VE_OK);
        EXPECT_EQ(Utf8(read), "kept " + Utf8(text));
        EXPECT_EQ(stream.GetPos(), static_cast<int64>(bytes.size()));
    }
}

TEST_F(StreamTextTest, WholeTextAcrossTheBufferEnd)
{
    // The 4096th byte starts a 3-byte character.
    const std::string data = std::string(4095, 'a') + "\xE2\x82\xAC" + "b";
    // E2 is the last byte of the first buffer, and 82 AC arrive with the second. The reader has to
    // carry the unfinished character over to the next round.
    VConstPtrStream stream(data.data(), data.size());
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VString text;
    EXPECT_EQ(stream.GetText(text), VE_OK);
    EXPECT_EQ(Utf8(text), data);

    // Data that ends inside a character.
    const std::string cut = std::string(4095, 'a') + "\xE2\x82";
    VConstPtrStream cutStream(cut.data(), cut.size());
    ASSERT_EQ(cutStream.OpenReading(), VE_OK);
    VString partial;
    // Here no further byte can complete the character. The 4095 letters before it are still
    // delivered, and the conversion error stays with the stream.
    EXPECT_EQ(cutStream.GetText(partial), VE_STREAM_TEXT_CONVERSION_FAILURE);
    EXPECT_EQ(partial.GetLength(), 4095);
    EXPECT_EQ(cutStream.GetLastError(), VE_STREAM_TEXT_CONVERSION_FAILURE);
}

// Reading with a count has to stop exactly behind the last character taken, so that whatever
// follows in the stream can be read next.
TEST_F(StreamTextTest, CountedText)
{
    // "é€😀x": 2, 3, 4 and 1 bytes; the emoji is two code units.
    const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x";
    struct {
        const char* fCase;
        CharSet fCharSet;
        // Counted in UTF-16 code units, whatever the stream's set. The sample text is five units
        // long: one each for the first two characters, two for the emoji and one for the x.
        int32 fCount;
        // Decides what happens if the count ends between the two halves of a pair. With a count of
        // 3, false stops before the emoji at byte 5 with an error, and true takes it whole: four
        // units, position 9.
        bool fAcceptMore;
        const char* fExpected;  // UTF-8
        // In bytes of the encoded data. Two characters end at 5 in UTF-8, at 4 in UTF-16 and at 8
        // in UTF-32.
        int64 fPosition;
        VError fResult;
    } const rows[] = {
        {"UTF-8, one", VTC_UTF_8, 1, false, "\xC3\xA9", 2, VE_OK},
        {"UTF-8, two", VTC_UTF_8, 2, false, "\xC3\xA9\xE2\x82\xAC", 5, VE_OK},
        {"UTF-8, a pair whole", VTC_UTF_8, 4, false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9, VE_OK},
        {"UTF-8, all", VTC_UTF_8, 5, false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 10, VE_OK},
        {"UTF-8, half a pair refused", VTC_UTF_8, 3, false, "\xC3\xA9\xE2\x82\xAC", 5,
         VE_STREAM_TEXT_CONVERSION_FAILURE},
        {"UTF-8, half a pair accepted", VTC_UTF_8, 3, true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9, VE_OK},
        {"UTF-8, more than there is", VTC_UTF_8, 9, false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 10, VE_STREAM_EOF},
        {"UTF-32, two", VTC_UTF_32, 2, false, "\xC3\xA9\xE2\x82\xAC", 8, VE_OK},
        {"UTF-16, a pair", VTC_UTF_16, 4, false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 8, VE_OK},
        {"UTF-16 big-endian, two", VTC_UTF_16_BIGENDIAN, 2, false, "\xC3\xA9\xE2\x82\xAC", 4, VE_OK},
        {"UTF-16, more than there is", VTC_UTF_16, 9, false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 10,
         VE_STREAM_EOF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        const Bytes bytes = Encode(Text(utf8.c_str()), row.fCharSet);
        VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetCharSet(row.fCharSet);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString text;
        EXPECT_EQ(stream.GetText(text, row.fCount, row.fAcceptMore), row.fResult);
        EXPECT_EQ(Utf8(text), row.fExpected);
        EXPECT_EQ(stream.GetPos(), row.fPosition);
    }

    // An odd byte at the end of UTF-16 is handed back; the text is still
    // short.
    const uint8 odd[] = {'a', 0, 'b', 0, 'c'};
    VConstPtrStream oddStream(odd, sizeof(odd));
    oddStream.SetCharSet(VTC_UTF_16);
    ASSERT_EQ(oddStream.OpenReading(), VE_OK);
    VString text;
    EXPECT_EQ(oddStream.GetText(text, 3, false), VE_STREAM_EOF);
    EXPECT_EQ(Utf8(text), "ab");
    EXPECT_EQ(oddStream.GetPos(), 4);
    oddStream.CloseReading();
    ASSERT_EQ(oddStream.OpenReading(), VE_OK);
    // Exactly the two units that are there whole, so the stray byte does not matter and the call
    // succeeds.
    EXPECT_EQ(oddStream.GetText(text, 2, false), VE_OK);
    EXPECT_EQ(oddStream.GetPos(), 4);
}

// By default CR, LF and CR LF each end a line. A last line without an ending still counts as a
// line, but an ending at the very end of the data does not open another, empty one.
TEST_F(StreamTextTest, Lines)
{
    struct {
        const char* fCase;
        std::string fData;
        // True leaves a single CR at the end of the line, whichever ending was in the data. The
        // last line gets one even if the data has none, as in "b\r".
        bool fKeep;
        std::vector<std::string> fLines;  // each call's line, then the final result
        VError fLast;
    } const rows[] = {
        {"CR LF, kept", "a\r\nb", true, {"a\r", "b\r"}, VE_STREAM_EOF},
        {"CR LF", "a\r\nb", false, {"a", "b"}, VE_STREAM_EOF},
        {"LF, kept as CR", "a\n", true, {"a\r"}, VE_STREAM_EOF},
        {"lone CRs", "a\rb\r\rc", false, {"a", "b", "", "c"}, VE_STREAM_EOF},
        {"LF CR is two ends", "a\n\rb", false, {"a", "", "b"}, VE_STREAM_EOF},
        {"nothing", "", false, {}, VE_STREAM_EOF},
        {"a long line", std::string(1000, 'z'), false, {std::string(1000, 'z')}, VE_STREAM_EOF},
        {"empty lines", "\n\n", false, {"", ""}, VE_STREAM_EOF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VConstPtrStream stream(row.fData.data(), row.fData.size());
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        // One string serves for all the calls: each call replaces the content and does not append
        // to it.
        VString line;
        for (const std::string& expected : row.fLines) {
            EXPECT_EQ(stream.GetTextLine(line, row.fKeep), VE_OK);
            EXPECT_EQ(Utf8(line), expected);
        }
        EXPECT_EQ(stream.GetTextLine(line, row.fKeep), row.fLast);
        // At the end of the data the previous line is gone, too. With fKeep the string then holds
        // a lone CR, so callers must go by the result and not by whether the line is empty.
        EXPECT_EQ(Utf8(line), row.fKeep ? "\r" : "");
    }

    // Where the first line leaves the position.
    const std::string data = "a\r\nb";
    VConstPtrStream stream(data.data(), data.size());
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VString line;
    EXPECT_EQ(stream.GetTextLine(line, true), VE_OK);
    // The letter, the CR and the LF make 3. The LF has to be consumed with its CR, or the next
    // call would return an empty line.
    EXPECT_EQ(stream.GetPos(), 3);
}

// A terminator given by the caller replaces the usual line ends, so CR and LF become ordinary
// characters of the line, as the first row shows.
TEST_F(StreamTextTest, LinesWithAGivenTerminator)
{
    struct {
        const char* fCase;
        CharSet fCharSet;
        const char* fData;  // UTF-8
        // Keeps the given terminator itself. A last line without one is closed with a CR instead.
        bool fKeep;
        std::vector<std::string> fLines;
    } const rows[] = {
        {"8-bit", VTC_UTF_8, "a\r\nb;c;", false, {"a\r\nb", "c"}},
        {"8-bit, kept", VTC_UTF_8, "a;b", true, {"a;", "b\r"}},
        {"UTF-16", VTC_UTF_16, "\xC3\xA9;\xC3\xBC", false, {"\xC3\xA9", "\xC3\xBC"}},
        {"UTF-16 big-endian", VTC_UTF_16_BIGENDIAN, "\xC3\xA9;\xC3\xBC", true, {"\xC3\xA9;", "\xC3\xBC\r"}},
        {"UTF-32 big-endian", VTC_UTF_32_BIGENDIAN, "x;\xC4\xBB;", false, {"x", "\xC4\xBB"}},
    };
    const uint16 semicolon = ';';
    // The last row holds U+013B, which is 00 00 01 3B in big-endian UTF-32, and 3B is the
    // semicolon. The terminator must be compared as a whole unit, or this character would be cut
    // in two.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        const Bytes bytes = Encode(Text(row.fData), row.fCharSet);
        VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetCharSet(row.fCharSet);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString line;
        for (const std::string& expected : row.fLines) {
            EXPECT_EQ(stream.GetTextLine(line, row.fKeep, &semicolon), VE_OK);
            EXPECT_EQ(Utf8(line), expected);
        }
        EXPECT_EQ(stream.GetTextLine(line, false, &semicolon), VE_STREAM_EOF);
    }
}

// Lines in every set, with each line ending, placed so that the chunks of
// the line reader end at every byte of the characters and of the terminator.
TEST_F(StreamTextTest, LinesOnChunkBoundaries)
{
    struct Ending {
        const char* fName;
        const char* fText;
    };
    const Ending endings[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}};
    for (const SetSample& sample : kSamples) {
        // The size of one encoded letter is the size of the set's smallest unit: 1, 2 or 4 bytes.
        const Bytes one = Encode(Text("a"), sample.fCharSet);
        const size_t unit = one.size();
        // The letters that fill one chunk: 256 for the 8-bit sets, 512 / 2 = 256 for UTF-16 and
        // 256 / 4 = 64 for UTF-32. These numbers follow the line reader; if its chunk size changes
        // they have to change too, or the test passes without reaching a boundary.
        const size_t chunkUnits = (unit == 2 ? 512 : 256) / unit;
        for (const Ending& ending : endings) {
            // The longest sample is 14 bytes in UTF-8, and CR LF adds 2. With a prefix of 256 - 16
            // = 240 they end exactly at the chunk's end. Each further letter moves the boundary
            // one unit back through them, and the last prefixes put it inside the letters.
            for (size_t prefix = chunkUnits - 16; prefix <= chunkUnits + 2; ++prefix) {
                SCOPED_TRACE(std::to_string(sample.fCharSet) + ", " + ending.fName + ", prefix " +
                             std::to_string(prefix));
                const std::string first = std::string(prefix, 'a') + sample.fText;
                const std::string second = std::string("second ") + sample.fText;
                // The second line starts right after the first ending, so a byte lost or read
                // twice at the boundary shows up there. The last line has no ending.
                const std::string data = first + ending.fText + second + ending.fText + "end";
                const Bytes bytes = Encode(Text(data.c_str()), sample.fCharSet);
                for (bool keep : {false, true}) {
                    VConstPtrStream stream(bytes.data(), bytes.size());
                    stream.SetCharSet(sample.fCharSet);
                    ASSERT_EQ(stream.OpenReading(), VE_OK);
                    const std::string end = keep ? "\r" : "";
                    VString line;
                    EXPECT_EQ(stream.GetTextLine(line, keep), VE_OK);
                    EXPECT_EQ(Utf8(line), first + end);
                    EXPECT_EQ(stream.GetTextLine(line, keep), VE_OK);
                    EXPECT_EQ(Utf8(line), second + end);
                    EXPECT_EQ(stream.GetTextLine(line, keep), VE_OK);
                    EXPECT_EQ(Utf8(line), "end" + end);
                    EXPECT_EQ(stream.GetTextLine(line, keep), VE_STREAM_EOF);
                    // No byte may be left over when the reader reports the end.
                    EXPECT_EQ(stream.GetPos(), static_cast<int64>(bytes.size()));
                }
            }
        }
    }
}

// A line with a broken character is still returned with success, unlike a whole text, where
// GetText reports a conversion failure.
TEST_F(StreamTextTest, ABrokenCharacterAtTheEndOfALine)
{
    // A cut sequence before the terminator and at the end of the data.
    const std::string data = "ab\xE2\x82\nc\xC3";
    VConstPtrStream stream(data.data(), data.size());
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VString line;
    EXPECT_EQ(stream.GetTextLine(line, false), VE_OK);
    // EF BF BD is U+FFFD, the replacement character. The two bytes of the cut sequence give one of
    // them, not two, and the line end after them is still recognised.
    EXPECT_EQ(Utf8(line), "ab\xEF\xBF\xBD");
    EXPECT_EQ(stream.GetTextLine(line, false), VE_OK);
    EXPECT_EQ(Utf8(line), "c\xEF\xBF\xBD");
}

// GetTTRLine reads one line and splits it at the tabs, so the number of fields is the number of
// tabs plus one. An empty line therefore yields one empty field.
TEST_F(StreamTextTest, TabSeparatedLines)
{
    struct {
        const char* fCase;
        std::string fData;
        std::vector<std::string> fFields;
        VError fResult;
    } const rows[] = {
        {"an empty field", "x\t\ty\r", {"x", "", "y"}, VE_OK},
        {"no tab", "plain\n", {"plain"}, VE_OK},
        {"trailing tab", "a\t\n", {"a", ""}, VE_OK},
        {"an empty line", "\n", {""}, VE_OK},
        {"nothing", "", {""}, VE_STREAM_EOF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VConstPtrStream stream(row.fData.data(), row.fData.size());
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VArrayString fields;
        // The array is not empty beforehand, and the counts below show that the old entry is
        // removed, even when there is nothing to read.
        fields.AppendString(VString("old"));
        EXPECT_EQ(stream.GetTTRLine(fields), row.fResult);
        // Has to end the test if it fails, since the loop uses the array's count to index the
        // expected fields.
        ASSERT_EQ(fields.GetCount(), static_cast<int32>(row.fFields.size()));
        for (int32 i = 0; i < fields.GetCount(); ++i) {
            VString field;
            // The array counts from 1, the vector from 0.
            fields.GetString(field, i + 1);
            EXPECT_EQ(Utf8(field), row.fFields[static_cast<size_t>(i)]) << i;
        }
    }
}

TEST_F(StreamTextTest, WrittenTextTakesTheSetAndTheLineEndings)
{
    // Holds all three kinds of line end, so each mode has something to convert and something to
    // leave alone. The accented letter shows that the character set is applied as well.
    const VString text = Text("a\r\nb\rc\nd\xC3\xA9");
    struct {
        const char* fCase;
        CharSet fCharSet;
        // CR LF in the text counts as one end. In the CR LF mode it must stay a single pair, while
        // the lone CR and the lone LF each grow into one.
        ECarriageReturnMode fMode;
        const char* fExpected;  // UTF-8, before encoding
    } const rows[] = {
        {"LF", VTC_UTF_8, eCRM_LF, "a\nb\nc\nd\xC3\xA9"},
        {"CR LF", VTC_UTF_8, eCRM_CRLF, "a\r\nb\r\nc\r\nd\xC3\xA9"},
        {"CR", VTC_UTF_8, eCRM_CR, "a\rb\rc\rd\xC3\xA9"},
        {"as they are", VTC_UTF_8, eCRM_NATIVE, "a\r\nb\rc\nd\xC3\xA9"},
        {"LF in UTF-16 big-endian", VTC_UTF_16_BIGENDIAN, eCRM_LF, "a\nb\nc\nd\xC3\xA9"},
        {"CR LF in UTF-32", VTC_UTF_32, eCRM_CRLF, "a\r\nb\r\nc\r\nd\xC3\xA9"},
        {"LF in Mac Roman", VTC_MAC_ROMAN, eCRM_LF, "a\nb\nc\nd\xC3\xA9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VPtrStream stream;
        // Set and mode are chosen before the opening and are still in force when the text is
        // written.
        stream.SetCharSet(row.fCharSet);
        stream.SetCarriageReturnMode(row.fMode);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(stream.PutText(text), VE_OK);
        stream.CloseWriting();
        // The line ends are encoded like any other character: in UTF-32 each CR or LF takes four
        // bytes.
        EXPECT_EQ(Content(stream), Encode(Text(row.fExpected), row.fCharSet));
    }
}

TEST_F(StreamTextTest, FormattedText)
{
    VPtrStream stream;
    stream.SetCharSet(VTC_UTF_16);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    const VString name("\xC3\xA9t\xC3\xA9");
    // %S takes a pointer to a string object, hence the address. The formatted result passes
    // through the stream's character set like other text.
    EXPECT_EQ(stream.PutPrintf("%d %S;", 42, &name), VE_OK);
    stream.CloseWriting();
    EXPECT_EQ(Content(stream), Encode(Text("42 \xC3\xA9t\xC3\xA9;"), VTC_UTF_16));
}

TEST_F(StreamTextTest, ASetWithoutConverter)
{
    const CharSet none = VTC_UNKNOWN;
    const uint8 bytes[] = {'a', '\n'};
    VConstPtrStream reading(bytes, sizeof(bytes));
    EXPECT_EQ(reading.SetCharSet(none), VE_OK);  // closed: taken for later
    // The missing converter comes to light when the stream is opened for reading. The opening
    // fails as a whole and the stream stays closed, so a usable set can be chosen and the opening
    // tried again.
    EXPECT_EQ(reading.OpenReading(), VE_STREAM_NO_TEXT_CONVERTER);
    EXPECT_FALSE(reading.IsReading());
    EXPECT_EQ(reading.SetCharSet(VTC_UTF_8), VE_OK);
    ASSERT_EQ(reading.OpenReading(), VE_OK);
    // On an open stream the change is answered at once. The error then sticks, which is why the
    // line cannot be read afterwards.
    EXPECT_EQ(reading.SetCharSet(none), VE_STREAM_NO_TEXT_CONVERTER);
    VString line;
    EXPECT_EQ(reading.GetTextLine(line, false), VE_STREAM_NO_TEXT_CONVERTER);
    reading.CloseReading();

    // Bytes can be written without a converter, text cannot.
    VPtrStream writing;
    writing.SetCharSet(none);
    // Writing differs from reading here: the opening succeeds, because the stream may be used for
    // bytes alone.
    EXPECT_EQ(writing.OpenWriting(), VE_OK);
    EXPECT_EQ(writing.PutData("ab", 2), VE_OK);
    EXPECT_EQ(writing.PutText(VString("cd")), VE_STREAM_NO_TEXT_CONVERTER);
    writing.CloseWriting();
    // The refused text has left nothing behind, not even part of it.
    EXPECT_EQ(Content(writing), ToBytes("ab"));
}

TEST_F(StreamTextTest, AClosedStreamTakesANewSetWhateverItsLastError)
{
    const uint8 bytes[] = {'a'};
    VConstPtrStream stream(bytes, sizeof(bytes));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    uint8 buffer[4];
    // Four bytes are wanted and one is there, so the stream is closed with the end-of-data error
    // still pending.
    EXPECT_EQ(stream.GetData(buffer, 4), VE_STREAM_EOF);
    stream.CloseReading();
    // The answer concerns the new set alone. If the old error were returned here, a caller would
    // think that the set had been refused.
    EXPECT_EQ(stream.SetCharSet(VTC_UTF_16), VE_OK);
    EXPECT_EQ(stream.GetCharSet(), VTC_UTF_16);
}

}  // namespace
}  // namespace vemo
