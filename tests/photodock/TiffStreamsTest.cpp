// The memory streams under libtiff: reads stop at the end, seeks follow
// lseek's rules without overflowing, writes grow the buffer with zeros and
// never past the length a picture can have.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "photodock/TiffStreams.h"

namespace {

using photodock::TiffInputStream;
using photodock::TiffOutputStream;

// One stream is read from start to end, so the expected values build on each other: 3 bytes, then
// the 2 that are left of 5, then nothing.
TEST(TiffInputStream, ReadsStopAtTheEnd)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    TiffInputStream in{bytes, sizeof bytes, 0};
    unsigned char dst[8] = {};
    EXPECT_EQ(photodock::tiff_Read(&in, dst, 3), 3);
    EXPECT_EQ(in.pos, 3u);
    EXPECT_EQ(photodock::tiff_Read(&in, dst, 8), 2);
    EXPECT_EQ(dst[0], 4);
    EXPECT_EQ(dst[1], 5);
    EXPECT_EQ(photodock::tiff_Read(&in, dst, 8), 0);
    // A position behind the end must not be subtracted from the size: 5 - 1000 wraps to a huge
    // unsigned number of bytes left.
    in.pos = 1000;
    EXPECT_EQ(photodock::tiff_Read(&in, dst, 8), 0);
    EXPECT_EQ(photodock::tiff_Read(&in, dst, -1), 0);
    EXPECT_EQ(photodock::tiff_ReadSize(&in), 5u);
    EXPECT_EQ(photodock::tiff_NoWrite(&in, dst, 1), -1);
}

TEST(TiffInputStream, Seeks)
{
    const unsigned char bytes[10] = {};
    // The answer and the position are kept apart because a refused seek answers with the error
    // value and leaves the position where it was.
    struct Case {
        const char* what;
        uint64_t from;
        toff_t off;
        int whence;
        toff_t answer;
        uint64_t pos;
    };
    // toff_t is unsigned, so the error value is its largest number, and tests for a negative
    // answer would not see it.
    const toff_t refused = static_cast<toff_t>(-1);
    // In the case past the range, 4 + (UINT64_MAX - 2) would wrap to 1 and look like a valid
    // position; it is refused and the stream stays at 4.
    const Case cases[] = {
        {"set", 7, 3, SEEK_SET, 3, 3},
        {"set past the end", 0, 500, SEEK_SET, 500, 500},
        {"current", 4, 5, SEEK_CUR, 9, 9},
        {"current past the range", 4, UINT64_MAX - 2, SEEK_CUR, refused, 4},
        {"end ignores the offset", 2, 99, SEEK_END, 10, 10},
        {"unknown whence", 6, 1, 7, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffInputStream in{bytes, sizeof bytes, c.from};
        EXPECT_EQ(photodock::tiff_ReadSeek(&in, c.off, c.whence), c.answer);
        EXPECT_EQ(in.pos, c.pos);
    }
}

TEST(TiffOutputStream, WritingPastTheEndFillsWithZeros)
{
    std::vector<unsigned char> buffer;
    TiffOutputStream out{&buffer, 0};
    // The buffer is still empty, so this position lies 100 bytes behind its end. The ten bytes
    // written there make 110, and the gap has to read as zeros.
    EXPECT_EQ(photodock::tiff_WriteSeek(&out, 100, SEEK_SET), 100u);
    unsigned char ten[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(photodock::tiff_Write(&out, ten, 10), 10);
    ASSERT_EQ(buffer.size(), 110u);
    EXPECT_EQ(out.pos, 110u);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[100], 9);
    EXPECT_EQ(photodock::tiff_WriteSize(&out), 110u);
}

TEST(TiffOutputStream, SeekToEndThenWriteEndsAtTheNewLength)
{
    std::vector<unsigned char> buffer(20, 1);
    TiffOutputStream out{&buffer, 3};
    // The offset is ignored: from position 3 the stream goes to 20, the buffer's length, and four
    // more bytes end at 24.
    EXPECT_EQ(photodock::tiff_WriteSeek(&out, 12345, SEEK_END), 20u);
    unsigned char four[4] = {2, 2, 2, 2};
    EXPECT_EQ(photodock::tiff_Write(&out, four, 4), 4);
    EXPECT_EQ(out.pos, 24u);
    EXPECT_EQ(buffer.size(), 24u);
}

TEST(TiffOutputStream, OverwriteAndReadBack)
{
    std::vector<unsigned char> buffer;
    TiffOutputStream out{&buffer, 0};
    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(photodock::tiff_Write(&out, bytes, 6), 6);
    ASSERT_EQ(photodock::tiff_WriteSeek(&out, 2, SEEK_SET), 2u);
    unsigned char two[2] = {7, 8};
    ASSERT_EQ(photodock::tiff_Write(&out, two, 2), 2);
    // Bytes 2 and 3 are replaced in place; a write inside the buffer neither cuts it nor makes it
    // longer.
    EXPECT_EQ(buffer, (std::vector<unsigned char>{1, 2, 7, 8, 5, 6}));
    ASSERT_EQ(photodock::tiff_WriteSeek(&out, 3, SEEK_SET), 3u);
    unsigned char dst[8] = {};
    // Reading from position 3 of 6 gives three bytes although eight were asked for.
    EXPECT_EQ(photodock::tiff_WriteRead(&out, dst, 8), 3);
    EXPECT_EQ(dst[0], 8);
    EXPECT_EQ(photodock::tiff_WriteRead(&out, dst, 8), 0);
}

TEST(TiffOutputStream, RefusesWritesPastThePictureLimit)
{
    std::vector<unsigned char> buffer;
    TiffOutputStream out{&buffer, 0};
    unsigned char byte[1] = {1};
    struct Case {
        const char* what;
        uint64_t pos;
    };
    // One byte at the limit would end one past it. At UINT64_MAX the end wraps to 0, which a check
    // of the sum alone would let through.
    const Case cases[] = {
        {"just past the limit", photodock::kTiffPageFileLimit},
        {"far past", uint64_t{1} << 40},
        {"where the end would overflow", UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.pos = c.pos;
        EXPECT_EQ(photodock::tiff_Write(&out, byte, 1), -1);
        // A refused write must leave no trace: the buffer has not grown and the position has not
        // moved.
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(out.pos, c.pos);
    }
    // Back to a valid position, so that the length alone decides: a negative one is an error, zero
    // writes nothing and succeeds.
    out.pos = 0;
    EXPECT_EQ(photodock::tiff_Write(&out, byte, -5), -1);
    EXPECT_EQ(photodock::tiff_Write(&out, byte, 0), 0);
    EXPECT_TRUE(buffer.empty());
}

TEST(TiffStreams, CloseAndMapDoNothing)
{
    TiffInputStream in{};
    void* base = nullptr;
    toff_t length = 0;
    EXPECT_EQ(photodock::tiff_Close(&in), 0);
    // Answering 0 tells libtiff that the data cannot be mapped, and it then uses the read and seek
    // functions.
    EXPECT_EQ(photodock::tiff_Map(&in, &base, &length), 0);
    photodock::tiff_Unmap(&in, base, length);
}

}  // namespace
