// The byte stream: byte order, the sticky error, open states, signatures,
// handing bytes back, values, hexadecimal output, copies and progress.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VValue.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;

// Copies the bytes out into a vector of their own, so the result stays valid when the stream is
// reopened or written again. The callers close the stream before they ask for it.
Bytes Content(const VPtrStream& stream)
{
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return Bytes(data, data + stream.GetDataSize());
}

// The tests below provoke stream errors on purpose. Flushing the task's errors after each test,
// which the framework also does when an ASSERT ends a test early, keeps them from reaching the
// next one.
class VStreamTest : public ::testing::Test {
protected:
    void TearDown() override { VTask::FlushErrors(); }
};

// Writes a long, two words, an eight-byte integer and a double in both byte orders, checks the
// first byte of the three integer groups, then reads everything back through the same stream.
TEST_F(VStreamTest, ByteOrder)
{
    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        if (bigEndian)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        // The long fills bytes 0 to 3: 04 03 02 01 in little-endian order, 01 02 03 04 in
        // big-endian order. That is why bytes[0] tells the orders apart.
        stream.PutLong(0x01020304);
        // The two words follow at bytes 4 to 7. Each word is ordered by itself, so big-endian
        // output begins with 05 and little-endian output with 06; the words do not change places.
        const int16 words[] = {0x0506, 0x0708};
        stream.PutWords(words, 2);
        const int64 long8 = 0x1112131415161718;
        stream.PutLong8s(&long8, 1);
        const double real = 1.5;
        stream.PutReals(&real, 1);
        EXPECT_EQ(words[0], 0x0506);  // the caller's values are not swapped
        stream.CloseWriting();
        const auto bytes = Content(stream);
        // 4 bytes for the long, 2 * 2 for the words, 8 for the integer and 8 for the double make
        // 24. The checks below index into the vector, so a wrong size has to end the test here.
        ASSERT_EQ(bytes.size(), 24u);
        EXPECT_EQ(bytes[0], bigEndian ? 0x01 : 0x04);
        EXPECT_EQ(bytes[4], bigEndian ? 0x05 : 0x06);
        EXPECT_EQ(bytes[8], bigEndian ? 0x11 : 0x18);

        // The byte order set before writing still holds after the close and the reopening, so the
        // reads need no second SetBigEndian.
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        int32 value = 0;
        EXPECT_EQ(stream.GetLong(value), VE_OK);
        EXPECT_EQ(value, 0x01020304);
        int16 read[2] = {};
        // The count works in both directions: it goes in as the number of values wanted and comes
        // back as the number read. It must therefore be set again before each of the later array
        // reads.
        int32 count = 2;
        EXPECT_EQ(stream.GetWords(read, &count), VE_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(read[1], 0x0708);
        int64 read8 = 0;
        count = 1;
        EXPECT_EQ(stream.GetLong8s(&read8, &count), VE_OK);
        EXPECT_EQ(read8, long8);
        double readReal = 0;
        count = 1;
        EXPECT_EQ(stream.GetReals(&readReal, &count), VE_OK);
        EXPECT_EQ(readReal, 1.5);
        stream.CloseReading();
    }
}

// One number of each width written with Put in one byte order: the bytes
// it leaves, and Get in the same order gives it back.
struct NumberRow {
    const char* fName;
    // The two functions hide the number type, so that rows of different widths can stand in one
    // array.
    std::function<VError(VStream&)> fPut;
    // True if the read succeeds and yields exactly the bits that were written.
    std::function<bool(VStream&)> fGetsItBack;
    Bytes fLittle;  // the bytes, least significant first
};

// Builds a row for one number type. The lambdas capture the value by copy because they run long
// after this call has returned. The comparison is made on the bits, so the same code serves the
// integers and the double.
template <typename T>
NumberRow Row(const char* name, T value, Bytes little)
{
    return {name, [value](VStream& s) { return s.Put(value); },
            [value](VStream& s) {
                // Starts at zero, so a read that stores nothing cannot match by chance; no row
                // uses zero as its value.
                T back{};
                return s.Get(back) == VE_OK && std::memcmp(&back, &value, sizeof(T)) == 0;
            },
            std::move(little)};
}

TEST_F(VStreamTest, EveryNumberWidthInBothOrders)
{
    // The byte lists are written out by hand. For example, -0x12345678 is 0xEDCBA988 in two's
    // complement, which gives 88 A9 CB ED, least significant byte first. No multi-byte row reads
    // the same backwards, and the check with the opposite order below depends on that.
    const NumberRow rows[] = {
        Row<int8>("int8", -2, {0xFE}),
        Row<uint8>("uint8", 0xAB, {0xAB}),
        Row<int16>("int16", -2, {0xFE, 0xFF}),
        Row<uint16>("uint16", 0x1234, {0x34, 0x12}),
        Row<int32>("int32", -0x12345678, {0x88, 0xA9, 0xCB, 0xED}),
        Row<uint32>("uint32", 0x89ABCDEF, {0xEF, 0xCD, 0xAB, 0x89}),
        Row<int64>("int64", -2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        Row<uint64>("uint64", 0x0102030405060708u, {8, 7, 6, 5, 4, 3, 2, 1}),
        Row<double>("double", 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}),
    };
    for (const NumberRow& row : rows) {
        for (bool bigEndian : {false, true}) {
            // Names the row and the order in any failure message, since all the combinations share
            // the same lines of code.
            SCOPED_TRACE(std::string(row.fName) + (bigEndian ? " big-endian" : " little-endian"));
            VPtrStream stream;
            if (bigEndian)
                stream.SetBigEndian();
            ASSERT_EQ(stream.OpenWriting(), VE_OK);
            EXPECT_EQ(row.fPut(stream), VE_OK);
            // The position must have moved by the width of the type: 1 for int8, 8 for a double.
            EXPECT_EQ(stream.GetPos(), static_cast<int64>(row.fLittle.size()));
            stream.CloseWriting();
            // The big-endian bytes are the little-endian ones reversed, so each row needs just one
            // list.
            Bytes expected = row.fLittle;
            if (bigEndian)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(Content(stream), expected);
            ASSERT_EQ(stream.OpenReading(), VE_OK);
            EXPECT_TRUE(row.fGetsItBack(stream));
            // A stream of the other order reads the bytes reversed; a single
            // byte reads the same.
            stream.CloseReading();
            // The order is flipped between close and open; the stored bytes stay as they are. An
            // int16 of -2 stored as FE FF is now read as 0xFEFF, which is -257, so the row no
            // longer gets its value back.
            stream.SetNeedSwap(!stream.NeedSwap());
            ASSERT_EQ(stream.OpenReading(), VE_OK);
            EXPECT_EQ(row.fGetsItBack(stream), row.fLittle.size() == 1);
            stream.CloseReading();
        }
    }
}

// A read that reaches the end delivers what there is, says how much that was and still returns the
// end-of-data error. Callers have to look at the count even when the call fails.
TEST_F(VStreamTest, ShortReadsAndTheStickyError)
{
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    VConstPtrStream stream(bytes, sizeof(bytes));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    uint8 buffer[8];
    size_t read = 0;
    // Eight bytes are wanted and five are there: the five arrive, the position stops at 5, and the
    // error stays with the stream for the calls that follow.
    EXPECT_EQ(stream.GetData(buffer, 8, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(stream.GetPos(), 5);
    int32 value = 0;
    EXPECT_EQ(stream.GetLong(value), VE_STREAM_EOF);
    EXPECT_EQ(stream.GetPos(), 5);
    // With the end already reached the count drops from 3 to 0, so a caller that loops over the
    // count touches no unread value.
    int32 count = 3;
    EXPECT_EQ(stream.GetLongs(&value, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 0);

    // Ten bytes hold two whole longs and two bytes over. Three are wanted, so the count comes back
    // as 2: values are counted whole, and the remainder is not reported as a third.
    uint8 ten[10] = {};
    VConstPtrStream longs(ten, sizeof(ten));
    ASSERT_EQ(longs.OpenReading(), VE_OK);
    int32 values[3];
    count = 3;
    EXPECT_EQ(longs.GetLongs(values, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 2);
}

// Covers what a stream accepts while closed, reading or writing, and how far the position may be
// moved in each state.
TEST_F(VStreamTest, OpenStatesAndPositions)
{
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    VConstPtrStream stream(bytes, sizeof(bytes));
    uint8 buffer[2];
    // The stream has not been opened yet. The refusal is remembered as an error, which the
    // successful opening on the next line removes.
    EXPECT_EQ(stream.GetData(buffer, 2), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(stream.OpenReading(), VE_OK);  // opening clears the error
    EXPECT_EQ(stream.OpenReading(), VE_STREAM_ALREADY_OPENED);
    // The answer names the wrong direction. The refused second opening just before does not show
    // through here.
    EXPECT_EQ(stream.PutData(buffer, 1), VE_STREAM_CANNOT_WRITE);
    stream.CloseReading();

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.SetPosByOffset(4), VE_OK);
    // From position 4 an offset of -10 would lead to -6, before the start. That is a bad
    // parameter, whereas going past the end while reading gives the end-of-data error.
    EXPECT_EQ(stream.SetPosByOffset(-10), VE_INVALID_PARAMETER);
    stream.CloseReading();
    // Reopening clears the error and puts the position back at 0, so the offset of 6 below aims
    // one byte past the five that exist.
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.SetPosByOffset(6), VE_STREAM_EOF);
    stream.CloseReading();
    EXPECT_EQ(stream.OpenWriting(), VE_STREAM_CANNOT_WRITE);

    VPtrStream memory;
    EXPECT_EQ(memory.SetPos(3), VE_STREAM_NOT_OPENED);
    ASSERT_EQ(memory.OpenWriting(), VE_OK);
    EXPECT_EQ(memory.OpenWriting(), VE_STREAM_ALREADY_OPENED);
    EXPECT_EQ(memory.OpenReading(), VE_STREAM_ALREADY_OPENED);
    EXPECT_TRUE(memory.IsWriting());
    const uint8 five[] = {1, 2, 3, 4, 5};
    memory.PutData(five, 5);
    // A stream open for writing may be positioned beyond its end. The single byte then lands at
    // offset 10, so the size becomes 11 although just six bytes were put.
    EXPECT_EQ(memory.SetPos(10), VE_OK);
    memory.PutData(five, 1);
    EXPECT_EQ(memory.GetSize(), 11);
    EXPECT_EQ(memory.GetUnderlyingData().fSize, 11);
    memory.CloseWriting();

    VPtrStream readOnly;
    readOnly.SetReadOnly(true);
    EXPECT_EQ(readOnly.OpenWriting(), VE_STREAM_CANNOT_WRITE);
    VPtrStream writeOnly;
    writeOnly.SetWriteOnly(true);
    EXPECT_EQ(writeOnly.OpenReading(), VE_STREAM_CANNOT_READ);
    // Closing a stream that was not opened is refused as well, with the error of the direction
    // that was asked for.
    EXPECT_EQ(writeOnly.CloseReading(), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(writeOnly.Flush(), VE_STREAM_CANNOT_WRITE);
}

// OpenReading with a signature reads the first four bytes and compares them in both orders. If
// they match reversed, it turns the swap flag round, so a reader need not know the order the
// writer used.
TEST_F(VStreamTest, Signatures)
{
    constexpr uint32 kSignature = 0x56424147;  // a signature whose reversal differs
    struct {
        const char* fCase;
        bool fWriterBig;
        bool fReaderBig;
        uint32 fWritten;
        VError fResult;
        // In these rows a set flag goes with big-endian data.
        bool fSwapAfter;  // the reader's swap flag afterwards
        // 4 once the signature has been read past, 0 if it was refused.
        int64 fPosAfter;
    } const rows[] = {
        {"same order", false, false, kSignature, VE_OK, false, 4},
        {"written big, read little", true, false, kSignature, VE_OK, true, 4},
        {"written little, read big", false, true, kSignature, VE_OK, false, 4},
        {"both big", true, true, kSignature, VE_OK, true, 4},
        {"another signature", false, false, 0x11223344, VE_STREAM_BAD_SIGNATURE, false, 0},
    };
    // In the second row the stored bytes are 56 42 41 47. The little-endian reader sees
    // 0x47414256, the signature reversed, so the flag goes from false to true. In the third row
    // the same step takes it from true to false.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VPtrStream stream;
        if (row.fWriterBig)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.Put(row.fWritten);
        // A number after the signature shows that the corrected order applies to the rest of the
        // data too.
        stream.Put(int32{7});
        stream.CloseWriting();
        // Replaces the order left over from writing with the one the reader assumes. This has to
        // happen before the opening, which may change it again.
        stream.SetNeedSwap(row.fReaderBig);
        EXPECT_EQ(stream.OpenReading(kSignature), row.fResult);
        EXPECT_EQ(stream.NeedSwap(), row.fSwapAfter);
        EXPECT_EQ(stream.GetPos(), row.fPosAfter);
        if (row.fResult == VE_OK) {
            // What follows is read in the writer's order.
            int32 seven = 0;
            EXPECT_EQ(stream.GetLong(seven), VE_OK);
            EXPECT_EQ(seven, 7);
        }
        stream.CloseReading();
    }

    const uint8 three[] = {1, 2, 3};
    VConstPtrStream shortStream(three, sizeof(three));
    // Three bytes cannot hold a four-byte signature. The call answers that the signature is bad,
    // while the last error still holds the cause, the end of the data.
    EXPECT_EQ(shortStream.OpenReading(kSignature), VE_STREAM_BAD_SIGNATURE);
    EXPECT_EQ(shortStream.GetLastError(), VE_STREAM_EOF);
}

// UngetData moves the position back over bytes just read, and can also undo having reached the
// end.
TEST_F(VStreamTest, HandingBytesBack)
{
    const uint8 bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    VConstPtrStream stream(bytes, sizeof(bytes));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.UngetData(bytes, 0), VE_OK);
    uint8 buffer[8];
    ASSERT_EQ(stream.GetData(buffer, 4), VE_OK);
    EXPECT_EQ(stream.UngetData(buffer, 4), VE_OK);
    EXPECT_EQ(stream.GetPos(), 0);
    // The position is 0 again, so there is nothing before it to give back to.
    EXPECT_EQ(stream.UngetData(buffer, 1), VE_STREAM_CANNOT_UNGET);
    stream.CloseReading();

    // After the end of the data: the bytes come back and the end is gone.
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    ASSERT_EQ(stream.SetPos(4), VE_OK);
    size_t read = 0;
    // From position 4 four of the eight bytes wanted arrive, and the end-of-data error is set.
    EXPECT_EQ(stream.GetData(buffer, 8, &read), VE_STREAM_EOF);
    // Handing back nothing changes nothing: the pending error is returned and stays. It takes at
    // least one byte, as in the next call, to clear it.
    EXPECT_EQ(stream.UngetData(buffer, 0), VE_STREAM_EOF);
    EXPECT_EQ(stream.UngetData(buffer, 4), VE_OK);
    EXPECT_EQ(stream.GetPos(), 4);
    EXPECT_EQ(stream.GetLastError(), VE_OK);
    int32 value = 0;
    EXPECT_EQ(stream.GetLong(value), VE_OK);
    // The bytes handed back are 5, 6, 7 and 8; read least significant first they make 0x08070605.
    EXPECT_EQ(value, 0x08070605);
    stream.CloseReading();

    VPtrStream writing;
    ASSERT_EQ(writing.OpenWriting(), VE_OK);
    EXPECT_EQ(writing.UngetData(buffer, 1), VE_STREAM_CANNOT_READ);
}

TEST_F(VStreamTest, PositionsAndSizes)
{
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    const uint8 eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    stream.PutData(eight, 8);
    EXPECT_EQ(stream.SetPos(4), VE_OK);
    // 4 - 10 is negative, so the move is refused and the position stays at 4. The error is now
    // pending and would stand in the way of the calls below until the flush.
    EXPECT_EQ(stream.SetPosByOffset(-10), VE_INVALID_PARAMETER);
    EXPECT_EQ(stream.GetPos(), 4);
    EXPECT_EQ(stream.Flush(), VE_OK);  // a flush clears what was pending
    EXPECT_EQ(stream.SetSize(2), VE_OK);
    EXPECT_EQ(stream.GetPos(), 2);  // the position follows a shrinking size
    EXPECT_EQ(stream.SetSize(-1), VE_INVALID_PARAMETER);
    stream.CloseWriting();
    // The refused negative size has left the two remaining bytes alone.
    EXPECT_EQ(Content(stream), (Bytes{1, 2}));
}

// Values can be written with their kind in front, so that GetValue can create the right class, or
// bare, in which case the reader has to know the type.
TEST_F(VStreamTest, Values)
{
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    // True puts the kind before the value. It takes two bytes, so the long's lowest byte, 04, is
    // found at index 2 below.
    EXPECT_EQ(stream.PutValue(VLong(0x01020304), true), VE_OK);
    EXPECT_EQ(stream.PutValue(VString("hi"), false), VE_OK);
    stream.Put(int16{999});  // a kind that nothing is registered under
    stream.CloseWriting();
    const Bytes bytes = Content(stream);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], VK_LONG);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0x04);

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // GetValue hands over a new object that the caller must delete; the unique_ptr does so.
    std::unique_ptr<VValue> value(stream.GetValue());
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetValueInfo()->GetKind(), VK_LONG);
    EXPECT_EQ(static_cast<VLong*>(value.get())->GetLong(), 0x01020304);
    // The string was written without its kind, so GetValue could not tell what follows. The string
    // object reads its own data instead.
    VString text;
    EXPECT_EQ(text.ReadFromStream(&stream), VE_OK);
    EXPECT_TRUE(text.EqualToUSASCIICString("hi"));
    // Null comes back both for an unknown kind and at the end of the data. The last error checked
    // after the second call tells the caller that the data has run out.
    EXPECT_EQ(stream.GetValue(), nullptr);
    EXPECT_EQ(stream.GetValue(), nullptr);  // the end of the data
    EXPECT_EQ(stream.GetLastError(), VE_STREAM_EOF);
}

TEST_F(VStreamTest, HexBytesAreSingleBytesWhateverTheSet)
{
    for (CharSet charSet : {VTC_UTF_8, VTC_UTF_16, VTC_UTF_32_BIGENDIAN}) {
        VPtrStream stream;
        stream.SetCharSet(charSet);
        stream.SetBigEndian();  // nor does the byte order matter
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        // The three bytes cover a zero, one with the top bit set and one below 0x20. They give 00,
        // AF and 1E: two digits each, leading zeros kept, letters in upper case.
        const char bytes[] = {0, static_cast<char>(175), 0x1E};
        EXPECT_EQ(stream.PutHexBytes(bytes, 3), VE_OK);
        // Six digits take six bytes in each of these sets. As UTF-16 text they would take twelve.
        EXPECT_EQ(stream.GetPos(), 6);
        stream.CloseWriting();
        const Bytes content = Content(stream);
        EXPECT_EQ(std::string(content.begin(), content.end()), "00AF1E") << charSet;
    }
    VPtrStream closed;
    const char one = 1;
    EXPECT_EQ(closed.PutHexBytes(&one, 1), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(closed.GetLastError(), VE_STREAM_CANNOT_WRITE);
}

// A memory stream that records the size of every write it is given and can
// be told to fail its close.
class RecordingStream : public VPtrStream {
public:
    std::vector<size_t> fWrites;
    VError fCloseError = VE_OK;

protected:
    // Notes the size, then lets the memory stream store the data, so a test can check both the
    // pieces and the content.
    VError DoPutData(const void* data, size_t size) override
    {
        fWrites.push_back(size);
        return VPtrStream::DoPutData(data, size);
    }
    // Returns the prepared result and does not call the base class, whatever the flag says.
    VError DoCloseWriting(bool /*setSize*/) override { return fCloseError; }
};

// PutContentInto opens the source for reading, copies it in pieces and closes it again. The
// destination must already be open for writing and is left open.
TEST_F(VStreamTest, ContentIntoAnotherStream)
{
    VPtrStream source;
    ASSERT_EQ(source.OpenWriting(), VE_OK);
    // More than one 4096-byte piece, so the copy needs a second, shorter one.
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8>(i * 7);
    source.PutData(data.data(), data.size());
    source.CloseWriting();

    RecordingStream destination;
    // The destination is still closed, so the copy fails. The source must not be left open by
    // that, or the second attempt could not open it.
    EXPECT_EQ(source.PutContentInto(&destination), VE_STREAM_CANNOT_WRITE);
    EXPECT_FALSE(source.IsReading());
    ASSERT_EQ(destination.OpenWriting(), VE_OK);
    EXPECT_EQ(source.PutContentInto(&destination), VE_OK);
    EXPECT_FALSE(source.IsReading());
    // 5000 bytes go over as 4096 and the remaining 904, with no empty write at the end.
    EXPECT_EQ(destination.fWrites, (std::vector<size_t>{4096, 904}));
    destination.CloseWriting();
    EXPECT_EQ(Content(destination), data);

    // An empty stream copies nothing.
    VPtrStream empty;
    RecordingStream nothing;
    ASSERT_EQ(nothing.OpenWriting(), VE_OK);
    EXPECT_EQ(empty.PutContentInto(&nothing), VE_OK);
    EXPECT_TRUE(nothing.fWrites.empty());
}

TEST_F(VStreamTest, AFailedCloseIsTheAnswer)
{
    RecordingStream stream;
    // Has to be set before the close, which returns it.
    stream.fCloseError = VE_DISK_FULL;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    stream.PutLong(1);
    EXPECT_EQ(stream.CloseWriting(true), VE_DISK_FULL);
    // A failed close still closes the stream. Calling it again is no way to retry: the next call
    // finds nothing open.
    EXPECT_FALSE(stream.IsWriting());
    EXPECT_EQ(stream.CloseWriting(true), VE_STREAM_CANNOT_WRITE);  // closed: not stored
    EXPECT_EQ(stream.GetLastError(), VE_DISK_FULL);
}

// An indicator that records what it is told and asks to stop while the
// value is at or above a limit.
class RecordingIndicator : public VProgressIndicator {
public:
    // The default of -1 stands for no limit; DoProgress compares with the limit only when it is
    // zero or more.
    explicit RecordingIndicator(int64 stopAt = -1) : fStopAt(stopAt) {}
    std::vector<std::string> fEvents;
    std::vector<int64> fValues;

protected:
    // Records the largest value and the message at the start of the session, before the base class
    // runs its own part.
    void DoBeginSession(int32 count) override
    {
        VString message;
        GetMessage(message);
        fEvents.push_back("begin " + std::to_string(GetMaxValue()) + " " + to_string(message));
        VProgressIndicator::DoBeginSession(count);
    }
    void DoEndSession(int32 count) override
    {
        fEvents.push_back("end");
        VProgressIndicator::DoEndSession(count);
    }
    // The base class is asked first in any case, so its own reason to stop still counts. The limit
    // can turn a yes into a no, but not the reverse.
    bool DoProgress() override
    {
        fValues.push_back(GetCurrentValue());
        const bool goOn = VProgressIndicator::DoProgress();
        return goOn && !(fStopAt >= 0 && GetCurrentValue() >= fStopAt);
    }

private:
    int64 fStopAt;
};

TEST_F(VStreamTest, ProgressReportsTheRunningTotal)
{
    // The test holds the first reference and releases it at the end, because it reads the recorded
    // values after the stream has been closed.
    auto* indicator = new RecordingIndicator;
    VPtrStream stream;
    stream.SetProgressIndicator(indicator);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    const uint8 ten[10] = {};
    stream.PutData(ten, 10);
    stream.PutLong(1);
    stream.PutData(ten, 0);  // nothing moved, nothing reported
    const int16 words[3] = {1, 2, 3};
    stream.PutWords(words, 3);
    stream.PutHexBytes("\x01", 1);
    stream.CloseWriting();
    // 10 bytes, then 4 for the long, which makes 14, then 6 for the three words, which makes 20.
    // The two hexadecimal digits are reported one at a time, as 21 and 22.
    EXPECT_EQ(indicator->fValues, (std::vector<int64>{10, 14, 20, 21, 22}));

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    uint8 buffer[22];
    stream.GetData(buffer, 8);
    stream.UngetData(buffer + 4, 4);  // bytes handed back count once
    stream.GetData(buffer, 14);
    // Four words are wanted, but 8 - 4 + 14 = 18 of the 22 bytes are used up. Two words arrive and
    // bring the total to 22.
    int32 count = 4;
    int16 read[4];
    stream.GetWords(read, &count);
    stream.CloseReading();
    EXPECT_EQ(indicator->fValues, (std::vector<int64>{10, 14, 20, 21, 22, 8, 18, 22}));
    // Writing announces a largest value of -1, as the final size is not known at the start.
    // Reading announces the 22 bytes there are.
    EXPECT_EQ(indicator->fEvents,
              (std::vector<std::string>{"begin -1 Writing to Stream", "end", "begin 22 Reading From Stream", "end"}));
    indicator->Release();  // the stream keeps its own reference
}

// Outside a session Progress says to go on. A stop holds from Stop until EndSession, and the value
// is still recorded while it holds: 4 is stored although the answer is no.
TEST_F(VStreamTest, AnIndicatorAnswersStopOnlyInsideASession)
{
    auto* indicator = new VProgressIndicator;
    EXPECT_TRUE(indicator->Progress(5));
    indicator->BeginSession(10, VString("copy"));
    EXPECT_TRUE(indicator->Progress(3));
    indicator->Stop();
    EXPECT_FALSE(indicator->Progress(4));
    EXPECT_EQ(indicator->GetCurrentValue(), 4);
    EXPECT_EQ(indicator->GetMaxValue(), 10);
    indicator->EndSession();
    // The session is over, and the stop has gone with it.
    EXPECT_TRUE(indicator->Progress(7));
    indicator->Release();
}

TEST_F(VStreamTest, AStopFromTheIndicatorStopsTheStream)
{
    // Every row moves eight bytes, past the limit of 5 used below, by a different way of writing.
    // In the Put row the first number already brings the total to 8, so the second call returns
    // the remembered abort.
    struct {
        const char* fCase;
        std::function<VError(VStream&)> fTransfer;
    } const rows[] = {
        {"PutData", [](VStream& s) { return s.PutData("abcdefgh", 8); }},
        {"Put",
         [](VStream& s) {
             s.Put(int64{1});
             return s.Put(int64{2});
         }},
        {"PutLongs",
         [](VStream& s) {
             const int32 v[2] = {1, 2};
             return s.PutLongs(v, 2);
         }},
        {"PutText", [](VStream& s) { return s.PutText(VString("eight ch")); }},
        {"PutHexBytes", [](VStream& s) { return s.PutHexBytes("abcd", 4); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        auto* indicator = new RecordingIndicator(5);
        VPtrStream stream;
        stream.SetProgressIndicator(indicator);
        // The stream keeps a reference of its own, so the test can give up its one at once.
        indicator->Release();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(row.fTransfer(stream), VE_STREAM_USER_ABORTED);
        EXPECT_EQ(stream.PutLong(1), VE_STREAM_USER_ABORTED);  // sticky
        stream.CloseWriting();
    }

    auto* indicator = new RecordingIndicator(3);
    const uint8 bytes[8] = {};
    VConstPtrStream reading(bytes, sizeof(bytes));
    reading.SetProgressIndicator(indicator);
    indicator->Release();
    ASSERT_EQ(reading.OpenReading(), VE_OK);
    uint8 buffer[4];
    // The total of 4 is past the limit of 3. The indicator is asked after the bytes have been
    // moved, so a stop does not undo the transfer that caused it.
    EXPECT_EQ(reading.GetData(buffer, 4), VE_STREAM_USER_ABORTED);
    EXPECT_EQ(reading.GetPos(), 4);  // the bytes did arrive
    reading.CloseReading();
    // A new session starts afresh.
    ASSERT_EQ(reading.OpenReading(), VE_OK);
    // Opening again has cleared the abort and set the total back to 0. Two bytes stay below the
    // limit of 3.
    EXPECT_EQ(reading.GetData(buffer, 2), VE_OK);
}

}  // namespace
}  // namespace vemo
