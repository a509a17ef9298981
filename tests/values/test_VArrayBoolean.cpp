// The packed boolean array: block sizes, bit moves on insert and delete,
// search, the whole-array and partial sorts, and its stream form.

#include <gtest/gtest.h>

#include <string>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VArrayBoolean.h"
#include "toolbox/values/VBoolean.h"

namespace vemo {
namespace {

// "1" for true, "0" for false, element 1 first.
std::string Bits(const VArrayBoolean& array)
{
    std::string out;
    for (int32 n = 1; n <= array.GetCount(); ++n)
        out += array.GetBoolean(n) != 0 ? '1' : '0';
    return out;
}

// Inverse of Bits: grows an empty array by one element per character, and a character other than
// '1' counts as false.
VArrayBoolean FromBits(const std::string& bits)
{
    VArrayBoolean array;
    for (char c : bits)
        array.AppendBoolean(c == '1' ? 1 : 0);
    return array;
}

// The block takes count / 8 + 1 bytes, so a multiple of eight costs a whole extra byte: 7 needs 1,
// 8 needs 2, 100 needs 13.
TEST(VArrayBoolean, BlockHoldsOneSpareBit)
{
    const struct {
        int32 count;
        int32 bytes;
    } cases[] = {{1, 1}, {7, 1}, {8, 2}, {15, 2}, {16, 3}, {100, 13}};
    for (const auto& row : cases) {
        VArrayBoolean array(row.count);
        EXPECT_EQ(array.GetDataSize(), row.bytes) << row.count;
        EXPECT_EQ(Bits(array), std::string(static_cast<size_t>(row.count), '0'));
    }
    // Built with zero elements the array has no block at all, while one emptied by SetCount
    // follows the formula and keeps 0 / 8 + 1 bytes.
    VArrayBoolean none(0);
    EXPECT_EQ(none.GetDataSize(), 0);
    VArrayBoolean some(5);
    ASSERT_TRUE(some.SetCount(0));
    EXPECT_EQ(some.GetDataSize(), 1) << "an emptied array keeps one byte";
}

// Elements 4 to 10 were true before the array shrank to 3, so they would return as true if neither
// SetCount cleared them.
TEST(VArrayBoolean, GrowingClearsNewBits)
{
    VArrayBoolean array = FromBits("1111111111");
    ASSERT_TRUE(array.SetCount(3));
    ASSERT_TRUE(array.SetCount(30));
    EXPECT_EQ(Bits(array), "111" + std::string(27, '0'));
}

// Positions are 1-based. Insert puts n false elements before the position, and count + 1 appends.
// Deleting 5 from position 3 of "110100111" drops elements 3 to 7 and leaves "1111". A delete that
// starts at 0 or runs past the end changes nothing; it is not clipped.
TEST(VArrayBoolean, InsertAndDeleteMoveBits)
{
    const struct {
        const char* start;
        bool insert;
        int32 position;
        int32 n;
        const char* expected;
    } cases[] = {
        {"1011", true, 1, 2, "001011"},
        {"1011", true, 3, 1, "10011"},
        {"1011", true, 5, 3, "1011000"},
        {"110100111", true, 2, 9,
         "1"
         "000000000"
         "10100111"},
        {"1011", false, 2, 1, "111"},
        {"1011", false, 1, 4, ""},
        {"110100111", false, 3, 5, "1111"},
        {"1011", false, 4, 2, "1011"},
        {"1011", false, 0, 1, "1011"},
    };
    for (const auto& row : cases) {
        VArrayBoolean array = FromBits(row.start);
        if (row.insert)
            array.Insert(row.position, row.n);
        else
            array.Delete(row.position, row.n);
        EXPECT_EQ(Bits(array), row.expected) << row.start << " " << row.position << "," << row.n;
        // The same size rule as count / 8 + 1, now checked after the bits have moved.
        EXPECT_EQ(array.GetDataSize(), (array.GetCount() + 8) / 8);
    }
}

// The arguments are value, 1-based start, forward flag and method. A forward flag of 0 searches
// towards element 1. No match and a start outside 1 to 4 both give -1.
TEST(VArrayBoolean, FindLooksForTheBit)
{
    const VArrayBoolean array = FromBits("0010");
    EXPECT_EQ(array.Find(uint8{1}, 1, 1, CM_BIGGER), 3) << "the method is not used";
    EXPECT_EQ(array.Find(uint8{0}, 3, 1, CM_EQUAL), 4);
    EXPECT_EQ(array.Find(uint8{1}, 2, 0, CM_EQUAL), -1);
    EXPECT_EQ(array.Find(uint8{0}, 3, 0, CM_EQUAL), 2);
    EXPECT_EQ(array.Find(uint8{1}, 0, 1, CM_EQUAL), -1);
    EXPECT_EQ(array.Find(uint8{1}, 5, 1, CM_EQUAL), -1);
    EXPECT_EQ(array.Find(VBoolean(1), 1, 1, CM_EQUAL), 3);
}

// False ranks as bigger than true. CompareElements takes 0-based indexes into the locked data,
// CompareTo a 1-based element, and CompareTo answers for the element against the value: false
// against true is CR_BIGGER.
TEST(VArrayBoolean, ComparisonsPutTrueFirst)
{
    VArrayBoolean array = FromBits("01");
    auto* data = static_cast<uint8*>(array.LockAndGetData());
    EXPECT_EQ(array.CompareElements(data, 0, 1), CR_BIGGER);
    EXPECT_EQ(array.CompareElements(data, 1, 0), CR_SMALLER);
    EXPECT_EQ(array.CompareElements(data, 0, 0), CR_EQUAL);
    EXPECT_EQ(array.CompareTo(VBoolean(1), false, 1), CR_BIGGER);
    EXPECT_EQ(array.CompareTo(VBoolean(0), false, 2), CR_SMALLER);
    EXPECT_EQ(array.CompareTo(VBoolean(1), false, 2), CR_EQUAL);
}

// The whole-array sort and the partial sort run in opposite directions. Ascending over all
// elements puts false first, while ascending over 2 to 5 turns 1001 into 1100, as CompareElements
// ranks them. A range that ends past the count, such as 1 to 11 of ten, leaves the array alone.
TEST(VArrayBoolean, SortsWholeAndPart)
{
    const struct {
        const char* start;
        int32 first;
        int32 last;
        uint8 descending;
        const char* expected;
    } cases[] = {
        {"0100100010", 1, 10, 1, "1110000000"},
        {"0100100010", 1, 10, 0, "0000000111"},
        {"0100100010", 2, 5, 0, "0110000010"},
        {"0100100010", 2, 5, 1, "0001100010"},
        {"0110100111010110111", 1, 19, 0, "0000000111111111111"},
        {"0110100111010110111", 1, 19, 1, "1111111111110000000"},
        {"1111111111111111", 1, 16, 0, "1111111111111111"},
        {"0100100010", 3, 3, 0, "0100100010"},
        {"0100100010", 1, 11, 0, "0100100010"},
    };
    for (const auto& row : cases) {
        VArrayBoolean array = FromBits(row.start);
        array.Sort(row.first, row.last, row.descending);
        EXPECT_EQ(Bits(array), row.expected) << row.start << " " << row.first << ".." << row.last;
    }
    // Spare bits are clear after a descending whole sort.
    VArrayBoolean array = FromBits("11111111111");
    array.Sort(1, 11, 1);
    // Elements 9 to 11 occupy the low three bits of the second byte, which gives 0x07.
    EXPECT_EQ(static_cast<const uint8*>(array.LockAndGetData())[1], 0x07);
}

TEST(VArrayBoolean, UnsortLeavesTheBits)
{
    VArrayBoolean array = FromBits("10010");
    array.Unsort();
    EXPECT_EQ(Bits(array), "10010");
}

TEST(VArrayBoolean, StreamRoundTripAndCopies)
{
    VArrayBoolean array = FromBits("1001011101");
    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        if (bigEndian)
            stream.SetBigEndian();
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(array.WriteToStream(&stream, 0), VE_OK);
        stream.CloseWriting();
        // Four bytes of count, then two bytes of bits for ten elements.
        EXPECT_EQ(stream.GetDataSize(), 4u + 2u);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        // Starts with 40 elements so that the read has to shrink the array as well as fill it.
        VArrayBoolean back(40);
        ASSERT_EQ(back.ReadFromStream(&stream, 0), VE_OK);
        EXPECT_EQ(Bits(back), "1001011101");
        EXPECT_EQ(back.GetDataSize(), 2);
    }
    VArrayBoolean copy(array);
    EXPECT_EQ(Bits(copy), "1001011101");
    // Clearing element 1 of the copy must not reach the source, so the two cannot share a block.
    copy.FromBoolean(0, 1);
    EXPECT_EQ(array.GetBoolean(1), 1);
}

}  // namespace
}  // namespace vemo
