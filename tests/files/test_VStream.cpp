// The byte stream: byte order, the sticky error, open states and the memory
// streams.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

std::vector<uint8> Content(const VPtrStream& stream)
{
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return std::vector<uint8>(data, data + stream.GetDataSize());
}

class VStreamTest : public ::testing::Test {
protected:
    void TearDown() override { VTask::FlushErrors(); }
};

TEST_F(VStreamTest, ByteOrder)
{
    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        if (bigEndian)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutLong(0x01020304);
        const int16 words[] = {0x0506, 0x0708};
        stream.PutWords(words, 2);
        const int64 long8 = 0x1112131415161718;
        stream.PutLong8s(&long8, 1);
        const double real = 1.5;
        stream.PutReals(&real, 1);
        EXPECT_EQ(words[0], 0x0506);  // the caller's values are not swapped
        stream.CloseWriting();
        const auto bytes = Content(stream);
        ASSERT_EQ(bytes.size(), 24u);
        EXPECT_EQ(bytes[0], bigEndian ? 0x01 : 0x04);
        EXPECT_EQ(bytes[4], bigEndian ? 0x05 : 0x06);
        EXPECT_EQ(bytes[8], bigEndian ? 0x11 : 0x18);

        ASSERT_EQ(stream.OpenReading(), VE_OK);
        int32 value = 0;
        EXPECT_EQ(stream.GetLong(value), VE_OK);
        EXPECT_EQ(value, 0x01020304);
        int16 read[2] = {};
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

TEST_F(VStreamTest, ShortReadsAndTheStickyError)
{
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    VConstPtrStream stream(bytes, sizeof(bytes));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    uint8 buffer[8];
    size_t read = 0;
    EXPECT_EQ(stream.GetData(buffer, 8, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(stream.GetPos(), 5);
    int32 value = 0;
    EXPECT_EQ(stream.GetLong(value), VE_STREAM_EOF);
    EXPECT_EQ(stream.GetPos(), 5);
    int32 count = 3;
    EXPECT_EQ(stream.GetLongs(&value, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 0);

    uint8 ten[10] = {};
    VConstPtrStream longs(ten, sizeof(ten));
    ASSERT_EQ(longs.OpenReading(), VE_OK);
    int32 values[3];
    count = 3;
    EXPECT_EQ(longs.GetLongs(values, &count), VE_STREAM_EOF);
    EXPECT_EQ(count, 2);
}

TEST_F(VStreamTest, OpenStatesAndPositions)
{
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    VConstPtrStream stream(bytes, sizeof(bytes));
    uint8 buffer[2];
    EXPECT_EQ(stream.GetData(buffer, 2), VE_STREAM_CANNOT_READ);
    EXPECT_EQ(stream.OpenReading(), VE_OK);  // opening clears the error
    EXPECT_EQ(stream.OpenReading(), VE_STREAM_ALREADY_OPENED);
    EXPECT_EQ(stream.PutData(buffer, 1), VE_STREAM_CANNOT_WRITE);
    stream.CloseReading();

    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.SetPosByOffset(4), VE_OK);
    EXPECT_EQ(stream.SetPosByOffset(-10), VE_INVALID_PARAMETER);
    stream.CloseReading();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.SetPosByOffset(6), VE_STREAM_EOF);
    stream.CloseReading();
    EXPECT_EQ(stream.OpenWriting(), VE_STREAM_CANNOT_WRITE);

    VPtrStream memory;
    EXPECT_EQ(memory.SetPos(3), VE_STREAM_NOT_OPENED);
    ASSERT_EQ(memory.OpenWriting(), VE_OK);
    EXPECT_EQ(memory.OpenWriting(), VE_STREAM_ALREADY_OPENED);
    EXPECT_TRUE(memory.IsWriting());
    const uint8 five[] = {1, 2, 3, 4, 5};
    memory.PutData(five, 5);
    EXPECT_EQ(memory.SetPos(10), VE_OK);
    memory.PutData(five, 1);
    EXPECT_EQ(memory.GetSize(), 11);
    EXPECT_EQ(memory.GetUnderlyingData().fSize, 11);
    memory.CloseWriting();
}

}  // namespace
}  // namespace vemo
