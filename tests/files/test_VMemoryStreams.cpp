// The streams over memory: a caller's block, an owned block, a blob.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VBlobStream.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VBlobWithPtr.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;

// Some failing stream calls push an error onto the task as well as returning it. Flushing after
// each test keeps the refusals provoked here from carrying over into the next one.
class MemoryStreamsTest : public ::testing::Test {
protected:
    void TearDown() override { VTask::FlushErrors(); }
};

// Sizes the buffer from the stream before opening it, so the read asks for exactly what is there
// and VE_OK is the right answer; one byte more would give VE_STREAM_EOF. The stream is left
// closed, so a test can open it for writing again.
Bytes ReadAll(VStream& stream)
{
    Bytes bytes(static_cast<size_t>(stream.GetSize()));
    EXPECT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.GetData(bytes.data(), bytes.size()), VE_OK);
    stream.CloseReading();
    return bytes;
}

TEST_F(MemoryStreamsTest, ACallersBlockIsReadOnly)
{
    const uint8 three[] = {1, 2, 3};
    VConstPtrStream stream(three, sizeof(three));
    const VStream::UnderlyingData data = stream.GetUnderlyingData();
    EXPECT_TRUE(data.fAvailable);
    EXPECT_EQ(data.fData, three);
    EXPECT_EQ(data.fSize, 3);
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    uint8 buffer[4] = {};
    size_t read = 0;
    // Asking for 4 bytes of 3 is a short read: the result is VE_STREAM_EOF, yet the 3 bytes are
    // delivered, counted and passed over.
    EXPECT_EQ(stream.GetData(buffer, 4, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(stream.GetPos(), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), Bytes(three, three + 3));
    stream.CloseReading();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // The end itself is a valid position while reading; only a position beyond it is refused.
    EXPECT_EQ(stream.SetPos(3), VE_OK);
    EXPECT_EQ(stream.SetPos(4), VE_STREAM_EOF);
    stream.CloseReading();
    EXPECT_EQ(stream.OpenWriting(), VE_STREAM_CANNOT_WRITE);
    EXPECT_FALSE(stream.IsWriting());
}

TEST_F(MemoryStreamsTest, AnOwnedBlockGrowsWithZeros)
{
    VPtrStream stream;
    EXPECT_EQ(stream.GetDataSize(), 0u);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    // Leave garbage in the block's spare room, then grow over it.
    const Bytes junk(3000, 0xEE);
    stream.PutData(junk.data(), junk.size());
    EXPECT_EQ(stream.SetSize(5), VE_OK);
    const uint8 five[] = {1, 2, 3, 4, 5};
    // Writing the junk left the position at 3000, so it has to go back before the five bytes are
    // put.
    EXPECT_EQ(stream.SetPos(0), VE_OK);
    stream.PutData(five, 5);
    // Moving past the end while writing extends the block. Bytes 5 to 9 lie where the junk was and
    // must come out as zeros; the byte put at 10 then makes the size 11.
    EXPECT_EQ(stream.SetPos(10), VE_OK);
    stream.PutData(five, 1);
    EXPECT_EQ(stream.GetSize(), 11);
    EXPECT_EQ(stream.GetUnderlyingData().fSize, 11);
    EXPECT_EQ(stream.SetSize(14), VE_OK);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8*>(stream.GetDataPtr());
    EXPECT_EQ(Bytes(bytes, bytes + stream.GetDataSize()), (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(stream.SetSize(0), VE_OK);
    // An emptied block is reported as a null pointer, not as a pointer to zero bytes.
    EXPECT_EQ(stream.GetDataPtr(), nullptr);
    stream.CloseWriting();
}

TEST_F(MemoryStreamsTest, ABlobOfItsOwn)
{
    VBlobStream stream;  // the leak checker of the sanitizer build sees it go
    EXPECT_FALSE(stream.GetUnderlyingData().fAvailable);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    // The expected bytes have the lowest one first, so this value reads back as 1, 2, 3, 4. The
    // gap at 4 to 6 is zeroed, and the byte at 7 brings the size to 8.
    stream.PutLong(0x04030201);
    EXPECT_EQ(stream.SetPos(7), VE_OK);
    stream.Put(uint8{9});
    EXPECT_EQ(stream.GetSize(), 8);
    stream.CloseWriting();
    EXPECT_EQ(ReadAll(stream), (Bytes{1, 2, 3, 4, 0, 0, 0, 9}));
}

TEST_F(MemoryStreamsTest, ACallersBlobOutlivesTheStream)
{
    // Declared outside the inner scope so that its contents are checked after the stream is
    // destroyed.
    VBlobWithPtr blob("abc", 3);
    {
        VBlobStream stream(&blob);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        // Opening for writing keeps the existing contents, so starting at 3 appends to them.
        EXPECT_EQ(stream.SetPos(3), VE_OK);
        stream.PutData("de", 2);
        stream.CloseWriting();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        char buffer[8] = {};
        size_t read = 0;
        EXPECT_EQ(stream.GetData(buffer, 8, &read), VE_STREAM_EOF);  // returned, not pushed
        EXPECT_EQ(read, 5u);
        EXPECT_EQ(stream.GetPos(), 5);
        stream.CloseReading();
    }
    ASSERT_EQ(blob.GetSize(), 5u);
    EXPECT_EQ(std::memcmp(blob.GetDataPtr(), "abcde", 5), 0);
}

TEST_F(MemoryStreamsTest, ABlobGrowsWithZeros)
{
    // A blob whose memory holds old bytes beyond its size.
    VBlobWithPtr blob;
    const Bytes junk(5000, 0xEE);
    ASSERT_EQ(blob.PutData(junk.data(), junk.size(), 0), VE_OK);
    ASSERT_EQ(blob.SetSize(4), VE_OK);
    // The blob now holds two 0xEE bytes, with old junk possibly still behind them.
    ASSERT_EQ(blob.SetSize(2), VE_OK);

    VBlobStream stream(&blob);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(stream.SetSize(4), VE_OK);
    // The move alone raises the size to 6, with no byte written.
    EXPECT_EQ(stream.SetPos(6), VE_OK);
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(stream.SetSize(4500), VE_OK);
    EXPECT_EQ(stream.SetSize(3), VE_OK);
    stream.CloseWriting();
    // The third byte is one that growing from 2 to 4 had to clear.
    EXPECT_EQ(ReadAll(stream), (Bytes{0xEE, 0xEE, 0}));
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(stream.SetSize(4500), VE_OK);
    stream.CloseWriting();
    const Bytes all = ReadAll(stream);
    ASSERT_EQ(all.size(), 4500u);
    // Only the first two bytes were ever kept, which leaves 4500 - 2 = 4498 zeros.
    EXPECT_EQ(std::count(all.begin() + 2, all.end(), 0), 4498);
}

TEST_F(MemoryStreamsTest, ABlobIsReachedThroughThirtyTwoBitOffsets)
{
    // Positions past 2^31 - 1 are refused, never wrapped to a small offset.
    struct {
        const char* fCase;
        int64 fPosition;
        VError fResult;
    } const rows[] = {
        {"2^31", int64{1} << 31, VE_INVALID_PARAMETER},
        {"2^32 + 3", (int64{1} << 32) + 3, VE_INVALID_PARAMETER},
        {"2^40", int64{1} << 40, VE_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fCase);
        VBlobWithPtr blob("abc", 3);
        VBlobStream stream(&blob);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(stream.SetPos(row.fPosition), row.fResult);
        stream.CloseWriting();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(stream.SetSize(row.fPosition), row.fResult);
        stream.CloseWriting();
        EXPECT_EQ(blob.GetSize(), 3u);
        EXPECT_EQ(std::memcmp(blob.GetDataPtr(), "abc", 3), 0);
    }
}

TEST_F(MemoryStreamsTest, AConstantBlobRefusesChanges)
{
    VConstBlobWithPtr blob("abc", 3);
    VBlobStream stream(&blob);
    // Opening succeeds even though the blob is constant; the refusal comes with the first write.
    // VConstPtrStream differs, refusing in OpenWriting itself.
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(stream.PutData("x", 1), VE_STREAM_CANNOT_WRITE);
    stream.CloseWriting();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    char buffer[3];
    EXPECT_EQ(stream.GetData(buffer, 3), VE_OK);
    EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
}

}  // namespace
}  // namespace vemo
