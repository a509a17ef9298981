// VString as the value of kind 10: the packed form, the stream form in both
// byte orders and the older form, and reads of damaged or hostile streams.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VString_info.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValue.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;

// Writes one string to a memory stream and returns a copy of its bytes, which stays valid after
// the local stream is gone. The size is read only once writing is closed. The checks are EXPECT
// because gtest's ASSERT macros need a function that returns void.
Bytes Written(const VString& text, bool bigEndian)
{
    VPtrStream stream;
    if (bigEndian)
        stream.SetBigEndian();
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(text.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return Bytes(data, data + stream.GetDataSize());
}

// Clears the task's error list on both sides of each test. Several tests provoke errors on
// purpose, and none of these should be carried into the next test.
class VStringStream : public ::testing::Test {
protected:
    void SetUp() override { VTask::FlushErrors(); }
    void TearDown() override { VTask::FlushErrors(); }
};

TEST_F(VStringStream, WrittenBytes)
{
    EXPECT_EQ(Written(VString(), false), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Written(VString(), true), (Bytes{0, 0, 0, 0}));
    // The header is the negated unit count, so 2 becomes -2, or 0xFFFFFFFE, followed by two UTF-16
    // units and no terminator. An empty text has nothing to negate and is just a zero word. The
    // byte order applies to the header and to each unit.
    EXPECT_EQ(Written(VString("AB"), true), (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x41, 0x00, 0x42}));
    EXPECT_EQ(Written(VString("AB"), false), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x41, 0x00, 0x42, 0x00}));
}

TEST_F(VStringStream, RoundTripsInBothOrders)
{
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += static_cast<char>('a' + i % 26);
    // The first two units are a surrogate pair, one character that takes two units, so lengths
    // here count units and not characters.
    const UniChar emoji[] = {0xD83D, 0xDE00, u'x', 0};
    const VString texts[] = {VString(), VString("AB"), VString(longText.c_str()), VString(emoji), VString(u'\0')};
    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        if (bigEndian)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        for (const VString& text : texts)
            ASSERT_EQ(text.WriteToStream(&stream), VE_OK);
        // This number follows the last string. It comes back intact only if each read took exactly
        // the bytes its write produced.
        stream.PutLong(0x12345678);
        stream.CloseWriting();

        ASSERT_EQ(stream.OpenReading(), VE_OK);
        for (const VString& text : texts) {
            // Starting from other text with a clean dirty flag shows that a read replaces the old
            // content and marks the string dirty, even when the new text is empty.
            VStr<15> read("previous text");
            read.SetDirty(false);
            ASSERT_EQ(read.ReadFromStream(&stream), VE_OK);
            EXPECT_TRUE(read.EqualToStringRaw(text)) << (bigEndian ? "big" : "little");
            EXPECT_FALSE(read.IsNull());
            EXPECT_TRUE(read.IsDirty());
        }
        int32 trailer = 0;
        EXPECT_EQ(stream.GetLong(trailer), VE_OK);
        EXPECT_EQ(trailer, 0x12345678);
        stream.CloseReading();
    }
}

// A positive first word marks the older form: the unit count, a kind word, the text and a
// terminator. Each row gives the bytes, the text expected afterwards, the stream position and
// whether the read succeeds.
TEST_F(VStringStream, OlderFormTable)
{
    struct Row {
        const char* name;
        bool bigEndian;
        Bytes bytes;
        const char* text;  // null: the string keeps its text
        int64 position;
        bool ok;
    };
    // Kinds 1 and 2 hold 16-bit units: for "AB" that is 4 + 4 + 2 * 2 + 2 = 14 bytes, so the
    // trailing 0xEE stays unread. Kind 3 is passed over at one byte per unit plus a terminator, 8
    // + 3 = 11, and the string keeps its text without an error. When the data ends early, the
    // units that did arrive are kept and the read fails, even if only the terminator is absent. An
    // unknown kind such as 7 stops right after the two words, at 8.
    const Row rows[] = {
        {"kind 2, little", false, {2, 0, 0, 0, 2, 0, 0, 0, 'A', 0, 'B', 0, 0, 0, 0xEE}, "AB", 14, true},
        {"kind 2, big", true, {0, 0, 0, 2, 0, 0, 0, 2, 0, 'A', 0, 'B', 0, 0, 0xEE}, "AB", 14, true},
        {"kind 1, little", false, {1, 0, 0, 0, 1, 0, 0, 0, 'Z', 0, 0, 0}, "Z", 12, true},
        {"kind 3 is skipped", false, {2, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 0xEE}, nullptr, 11, true},
        {"short text", false, {3, 0, 0, 0, 2, 0, 0, 0, 'A', 0}, "A", 10, false},
        {"no terminator", false, {1, 0, 0, 0, 2, 0, 0, 0, 'A', 0}, "A", 10, false},
        {"no kind word", false, {1, 0, 0, 0, 2, 0}, nullptr, 6, false},
        {"huge count", false, {0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 'A', 0}, "A", 10, false},
        {"huge count, kind 7", false, {0xFF, 0xFF, 0xFF, 0x7F, 7, 0, 0, 0, 'A', 0}, nullptr, 8, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VConstPtrStream stream(row.bytes.data(), row.bytes.size());
        if (row.bigEndian)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString text("unchanged");
        const VError error = text.ReadFromStream(&stream);
        EXPECT_EQ(error == VE_OK, row.ok);
        // The error is not only returned but also stays in the stream, so a caller can check the
        // stream once after several reads.
        EXPECT_EQ(stream.GetLastError(), error);
        EXPECT_EQ(U8(text), row.text == nullptr ? "unchanged" : row.text);
        EXPECT_EQ(stream.GetPos(), row.position);
    }
}

TEST_F(VStringStream, HostileCurrentFormTable)
{
    struct Row {
        const char* name;
        Bytes bytes;
        const char* text;
    };
    // The first word is again the negated count: 0xFFFFFFFB claims 5 units while 3 arrive, and
    // those 3 are kept. Half a unit at the end is dropped. 0x80000004 claims 2147483644 units and
    // still yields the one that came, but 0x80000001, claiming 2147483647, leaves the string
    // empty. 0x80000000 is -2^31, whose negation does not fit in an int32. With an incomplete
    // header the old text is untouched.
    const Row rows[] = {
        {"three of five units", {0xFB, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0, 'c', 0}, "abc"},
        {"odd byte left", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0, 'b'}, "a"},
        {"claims the longest text", {0x04, 0x00, 0x00, 0x80, 'a', 0}, "a"},
        {"claims more than a string holds", {0x01, 0x00, 0x00, 0x80, 'a', 0}, ""},
        {"claims 2^31 units", {0x00, 0x00, 0x00, 0x80, 'a', 0}, ""},
        {"short header", {0xFE, 0xFF}, "unchanged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VConstPtrStream stream(row.bytes.data(), row.bytes.size());
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString text("unchanged");
        EXPECT_NE(text.ReadFromStream(&stream), VE_OK);
        EXPECT_NE(stream.GetLastError(), VE_OK);
        EXPECT_EQ(U8(text), row.text);
        // What it holds is what arrived, not what was claimed.
        EXPECT_LT(text.GetCapacity(), 70000);
    }
}

TEST_F(VStringStream, PendingErrorReadsNothing)
{
    // These bytes are a complete, valid "ab", so the closed stream is the only possible cause of
    // the failure.
    const Bytes bytes{0xFE, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0};
    VConstPtrStream stream(bytes.data(), bytes.size());
    VString text("kept");
    // Not open for reading: the stream's error, and nothing read.
    EXPECT_EQ(text.ReadFromStream(&stream), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(U8(text), "kept");
    // A second attempt meets the same error, as the first one neither cleared nor replaced it.
    EXPECT_EQ(text.ReadFromStream(&stream), VE_STREAM_CANNOT_READ);
}

TEST_F(VStringStream, MemoryFailureSkipsTheText)
{
    // A thousand units, enough that reading them has to allocate memory.
    VString big;
    for (int i = 0; i < 100; ++i)
        big.AppendCString("0123456789");
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older form" : "current form");
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        if (older) {
            stream.PutLong(big.GetLength());
            stream.PutLong(2);
            // The older form is put together by hand, as WriteToStream produces the current one.
            // The extra unit in the count is the terminator.
            stream.PutWords(reinterpret_cast<const int16*>(big.GetCPointer()), big.GetLength() + 1);
        } else {
            big.WriteToStream(&stream);
        }
        stream.PutLong(77);
        stream.CloseWriting();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VString text("unchanged");
        {
            // The failure is confined to this inner block, so the checks after it can allocate
            // again.
            VStringTestAccess::FailAllocations failing;
            EXPECT_EQ(text.ReadFromStream(&stream), VE_STRING_ALLOC_FAILED);
        }
        // The two forms leave different results after the same failure: the older one keeps the
        // previous text, the current one empties the string.
        EXPECT_EQ(U8(text), older ? "unchanged" : "");
        // The stream stands at the next field.
        int32 next = 0;
        EXPECT_EQ(stream.GetLong(next), VE_OK);
        EXPECT_EQ(next, 77);
    }
}

TEST_F(VStringStream, SizeInStream)
{
    EXPECT_EQ(VString().GetSizeInStream(), 4u);
    // For "abc", 16 equals two 4-byte words, three units and a terminator. The current form's
    // header and three units come to 10 bytes, so this figure is not the number of bytes written.
    EXPECT_EQ(VString("abc").GetSizeInStream(), 16u);
}

TEST_F(VStringStream, PackedForm)
{
    // The packed form is a 4-byte count and the units without a terminator, here 4 + 5 * 2 = 14
    // bytes. A limit caps the answer, and 0 means no limit.
    const VString text("hello");
    uint64 extra = 0;
    EXPECT_EQ(text.GetSpace(extra, 0), 14u);
    EXPECT_EQ(text.GetSpace(extra, 9), 9u);
    EXPECT_EQ(text.GetSpace(extra, 100), 14u);

    struct Row {
        size_t limit;
        int32 count;
        size_t end;
    };
    // The count written is the number of whole units that fit. With a limit of 9, (9 - 4) / 2
    // gives 2 units, ending at 8. Limits 4 and 5 have room for the count alone, which becomes 0,
    // and with 3 not even the count fits, so nothing is written.
    const Row rows[] = {{0, 5, 14}, {9, 2, 8}, {14, 5, 14}, {100, 5, 14}, {4, 0, 4}, {3, 0, 0}, {5, 0, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        uint8 data[32];
        // The fill pattern makes any byte written beyond the limit show up in the loop below.
        std::memset(data, 0xCC, sizeof(data));
        auto* end = static_cast<uint8*>(text.WriteToPtr(data, false, row.limit));
        EXPECT_EQ(static_cast<size_t>(end - data), row.end);
        if (row.end > 0) {
            int32 count = -1;
            std::memcpy(&count, data, 4);
            EXPECT_EQ(count, row.count);
        }
        // Nothing past the limit.
        if (row.limit != 0) {
            for (size_t i = row.limit; i < sizeof(data); ++i)
                ASSERT_EQ(data[i], 0xCC) << i;
        }
    }

    uint8 data[32];
    text.WriteToPtr(data, false, 0);
    VString loaded;
    EXPECT_EQ(loaded.LoadFromPtr(data, false), data + 14);
    EXPECT_EQ(U8(loaded), "hello");

    // Swapping twice restores the data, and both calls end at the same place.
    uint8 copy[32];
    std::memcpy(copy, data, sizeof(data));
    // The flag tells whether the data is in native order at the time of the call, which the swap
    // needs to read the count and find the end. After the first swap the count 5 has its low byte
    // at index 3, so the second call must pass false.
    void* first = VString::sInfo.ByteSwapPtr(copy, true);
    EXPECT_EQ(copy[3], 5);
    void* second = VString::sInfo.ByteSwapPtr(copy, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::memcmp(copy, data, 14), 0);
    EXPECT_EQ(VString::sInfo.GetSizeOfValueDataPtr(data), 14u);

    // Loading through the kind's info object creates a new value, which the caller owns and has to
    // delete.
    VValue* generated = VString::sInfo.LoadFromPtr(data, false);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(U8(*static_cast<VString*>(generated)), "hello");
    delete generated;
}

TEST_F(VStringStream, ValueInfoOfKind10)
{
    EXPECT_EQ(VValue::ValueInfoFromValueKind(VK_STRING), &VString::sInfo);
    EXPECT_EQ(VString().GetValueInfo(), &VString::sInfo);
    EXPECT_EQ(VString::sInfo.GetKind(), VK_STRING);
    EXPECT_EQ(VString::sInfo.GetAvgSpace(), 64u);
    // The factory returns a base class pointer, so the cast checks that the object behind it
    // really is a VString.
    VValue* value = VValue::NewValueFromValueKind(VK_STRING);
    ASSERT_NE(value, nullptr);
    EXPECT_NE(dynamic_cast<VString*>(value), nullptr);
    delete value;

    uint8 abcdef[32];
    uint8 abc[32];
    VString("abcdef").WriteToPtr(abcdef, false, 0);
    VString("abc").WriteToPtr(abc, false, 0);
    // The prefix comparison finds "abc" at the start of "abcdef" and calls them equal. The full
    // comparison goes on to the length, where the longer text is the bigger one.
    EXPECT_EQ(VString::sInfo.CompareTwoPtrToDataBegining(abcdef, abc, true), CR_EQUAL);
    EXPECT_EQ(VString::sInfo.CompareTwoPtrToData(abcdef, abc, true), CR_BIGGER);
    EXPECT_EQ(VString::sInfo.CompareTwoPtrToData(abc, abcdef, true), CR_SMALLER);

    VString copy;
    const VString source("source");
    EXPECT_TRUE(copy.FromValueSameKind(&source));
    EXPECT_EQ(U8(copy), "source");
    VString out;
    source.GetValue(out);
    EXPECT_EQ(U8(out), "source");
}

}  // namespace
}  // namespace vemo
