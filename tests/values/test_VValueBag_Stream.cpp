// The 'VBAG' stream form of bags.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/values/VWord.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

using test::Bytes;

// Pins the 'VBAG' stream form byte by byte, then checks that damaged data is refused and that good
// data survives in both byte orders. A stream starts with an 8-byte header; a bag is a flags byte
// followed by its key and value blocks, and nested bags have no header of their own. Most tests go
// through test::WriteValue and test::ReadValue and compare bytes or JSON text. Those that drive a
// VPtrStream themselves must call OpenWriting, CloseWriting and OpenReading in that order before
// they read back. The last tests feed _ReadFromStream_v1 data put together by hand.
VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

std::string JSON(const VValueBag& bag)
{
    VString text;
    bag.GetJSONString(text, 0);
    return to_string(text);
}

TEST(VValueBagStream, EmptyBagInBothOrders)
{
    VRefPtr<VValueBag> bag = NewBag();
    // The signature is a 32-bit number, so its letters stand reversed in little endian. The
    // version is 16 bits wide with two zero bytes after it: in big endian the 1 is the second byte
    // of the four, not the last.
    EXPECT_EQ(test::WriteValue(*bag, false), (Bytes{0x47, 0x41, 0x42, 0x56, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(test::WriteValue(*bag, true), (Bytes{0x56, 0x42, 0x41, 0x47, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST(VValueBagStream, OneLongAttributeLittleEndian)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 5);
    // The keys are a count, their size in bytes, then a length byte before each name, and last the
    // index flag. Units are 16 bits wide: the 3 here are one for the kind 4 and two for the 32-bit
    // value 5.
    const Bytes expected = {0x47, 0x41, 0x42, 0x56, 0x01, 0x00, 0x00, 0x00,                    // header
                            0x01,                                                              // flags
                            0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x61, 0x00,  // keys
                            0x03, 0x00, 0x00, 0x00,                                            // units
                            0x04, 0x00, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(test::WriteValue(*bag, false), expected);
    // Numbers are turned round; the flags, the key bytes 01 61 and the index flag are single bytes
    // and stay as they were.
    const Bytes big = {0x56, 0x42, 0x41, 0x47, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                       0x00, 0x02, 0x01, 0x61, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05};
    EXPECT_EQ(test::WriteValue(*bag, true), big);
    for (bool bigEndian : {false, true}) {
        VRefPtr<VValueBag> back = NewBag();
        EXPECT_EQ(test::ReadValue(*back, bigEndian ? big : expected, bigEndian), VE_OK);
        EXPECT_EQ(JSON(*back), "{\"a\":5}");
    }
}

TEST(VValueBagStream, ElementsAndTheirLists)
{
    VRefPtr<VValueBag> bag = NewBag();
    VRefPtr<VValueBag> child = NewBag();
    bag->AddElement("e", child.Get());
    // Flag 2 stands for elements as flag 1 does for attributes. The last byte is the whole child:
    // the zero flags of an empty bag.
    const Bytes expected = {0x47, 0x41, 0x42, 0x56, 0x01, 0x00, 0x00, 0x00,
                            0x02,                                                              // flags
                            0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x65, 0x00,  // keys
                            0x01, 0x00, 0x00, 0x00, 0x00};                                     // one empty bag
    EXPECT_EQ(test::WriteValue(*bag, false), expected);
    VRefPtr<VValueBag> back = NewBag();
    EXPECT_EQ(test::ReadValue(*back, expected, false), VE_OK);
    ASSERT_NE(back->GetElements("e"), nullptr);
    EXPECT_EQ(back->GetElements("e")->GetCount(), 1);
}

TEST(VValueBagStream, IndexWrittenFromTheSixthAttribute)
{
    // Five and six stand on either side of the limit from which the key index is stored.
    for (int32 count : {5, 6}) {
        VRefPtr<VValueBag> bag = NewBag();
        for (int32 i = 0; i < count; ++i)
            bag->SetLong(StPackedDictionaryKey(VString(std::string(1, static_cast<char>('a' + i)).c_str())), i);
        const Bytes bytes = test::WriteValue(*bag, false);
        // header, flags, key count, key size, 2 bytes per key, then the flag
        const size_t flagAt = 8 + 1 + 4 + 4 + 2 * static_cast<size_t>(count);
        ASSERT_GT(bytes.size(), flagAt + 4);
        // The flag is at byte 17 + 10 = 27 for five names and at 17 + 12 = 29 for six.
        EXPECT_EQ(bytes[flagAt], count == 6 ? 1 : 0) << count;
        if (count == 6) {
            int32 buckets = 0;
            // Copied out, because the number starts at byte 30, which is not aligned for an int32.
            std::memcpy(&buckets, &bytes[flagAt + 1], 4);
            EXPECT_EQ(buckets, 11);
        }
        VRefPtr<VValueBag> back = NewBag();
        EXPECT_EQ(test::ReadValue(*back, bytes, false), VE_OK);
        EXPECT_EQ(JSON(*back), JSON(*bag));
        // No attribute holds -1, so a lookup that leaves the variable alone shows up.
        int32 last = -1;
        EXPECT_TRUE(back->GetLong(count == 6 ? "f" : "e", last));
        EXPECT_EQ(last, count - 1);
    }
}

TEST(VValueBagStream, BadSignatureAndVersion)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 1);
    const Bytes little = test::WriteValue(*bag, false);
    // The little-endian signature read as big-endian is no signature.
    int64 pos = 0;
    // The bag must hold something before the read, or the IsEmpty check would prove nothing.
    bag->SetLong("b", 2);
    EXPECT_EQ(test::ReadValue(*bag, little, true, &pos), VE_STREAM_BAD_SIGNATURE);
    EXPECT_TRUE(bag->IsEmpty());
    // The refusal comes after the full 8-byte header has been read, so the position is the same
    // for a bad signature and a bad version.
    EXPECT_EQ(pos, 8);
    Bytes version2 = little;
    // Low byte of the version, right after the 4-byte signature.
    version2[4] = 2;
    // The refused read emptied the bag, so it is filled again for the second check.
    bag->SetLong("b", 2);
    EXPECT_EQ(test::ReadValue(*bag, version2, false, &pos), VE_STREAM_BAD_VERSION);
    EXPECT_TRUE(bag->IsEmpty());
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(ErrorNumber(VE_STREAM_BAD_VERSION), 212);
}

TEST(VValueBagStream, TruncatedDataLeavesTheFailedPartEmpty)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 1);
    bag->SetString("s", "text");
    VRefPtr<VValueBag> child = NewBag();
    child->SetLong("c", 3);
    bag->AddElement("e", child.Get());
    const Bytes whole = test::WriteValue(*bag, false);
    // Tries each length from 0 to one byte short of the whole, so the cut falls inside every field
    // in turn. Wherever it falls, the answer is the end-of-stream error and there is no
    // half-filled element list.
    for (size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        VRefPtr<VValueBag> back = NewBag();
        EXPECT_EQ(test::ReadValue(*back, cut, false), VE_STREAM_EOF) << size;
        EXPECT_EQ(back->GetElements("e"), nullptr) << size;
    }
}

TEST(VValueBagStream, MalformedBlocksAreRefused)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 5);
    const Bytes good = test::WriteValue(*bag, false);
    // Offsets into the 30 bytes of the little-endian bag with "a" = 5: key count at 9, key size at
    // 13, length byte of the name at 17, index flag at 19, unit count at 20, kind at 24. Each row
    // changes one byte, the low one where the field is a number, so a change of layout moves these
    // offsets.
    const struct {
        const char* what;
        size_t offset;
        uint8 value;
    } rows[] = {
        {"key count above the key bytes", 9, 3},   {"key bytes beyond the data", 13, 0x40},
        {"length byte past the key bytes", 17, 2}, {"unknown index flag", 19, 7},
        {"unit count short of the record", 20, 2}, {"unit count beyond the data", 20, 9},
        {"kind of a multiple value", 24, 109},
    };
    for (const auto& row : rows) {
        // A fresh copy for each row, so exactly one byte is wrong at a time.
        Bytes bad = good;
        bad[row.offset] = row.value;
        VRefPtr<VValueBag> back = NewBag();
        EXPECT_NE(test::ReadValue(*back, bad, false), VE_OK) << row.what;
        EXPECT_TRUE(back->IsEmpty()) << row.what;
    }
}

TEST(VValueBagStream, BadStringLengthIsRefused)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetString("s", "abc");
    Bytes bytes = test::WriteValue(*bag, false);
    // header 8, flags 1, keys 4 + 4 + 2 + 1, units 4, kind 2: the length.
    const size_t at = 8 + 1 + 11 + 4 + 2;
    // A negative length, one more than the 3 characters written, and the largest int32, where
    // adding anything overflows.
    for (int32 length : {-1, 4, 0x7FFFFFFF}) {
        Bytes bad = bytes;
        std::memcpy(&bad[at], &length, 4);
        VRefPtr<VValueBag> back = NewBag();
        EXPECT_NE(test::ReadValue(*back, bad, false), VE_OK) << length;
        EXPECT_TRUE(back->IsEmpty()) << length;
    }
}

TEST(VValueBagStream, StoredIndexThatNamesNoSlotIsNotTrusted)
{
    VRefPtr<VValueBag> bag = NewBag();
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        bag->SetLong(name, 1);
    Bytes bytes = test::WriteValue(*bag, false);
    // Skips the header, flags, key count, key size, six 2-byte keys, index flag and bucket count,
    // which puts the first bucket at byte 34.
    const size_t buckets = 8 + 1 + 4 + 4 + 12 + 1 + 4;
    for (size_t i = 0; i < 11; ++i) {
        // Far above the six slots there are. All 11 buckets get it, so no good entry is left to
        // help a lookup.
        const uint32 bogus = 1000;
        std::memcpy(&bytes[buckets + 4 * i], &bogus, 4);
    }
    VRefPtr<VValueBag> back = NewBag();
    // A bad index is no read error, but each name must still be found.
    EXPECT_EQ(test::ReadValue(*back, bytes, false), VE_OK);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        EXPECT_TRUE(back->AttributeExists(name)) << name;
}

TEST(VValueBagStream, NestingDepthIsLimited)
{
    // 600 levels of one child each.
    Bytes bytes = {0x47, 0x41, 0x42, 0x56, 0x01, 0x00, 0x00, 0x00};
    // Ends just where the child bag begins, so the flags byte of the next copy opens that child
    // and plain repetition nests the bags.
    const Bytes level = {0x02,                                                              // flags
                         0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x65, 0x00,  // keys
                         0x01, 0x00, 0x00, 0x00};                                           // one bag
    for (int i = 0; i < 600; ++i)
        bytes.insert(bytes.end(), level.begin(), level.end());
    // The empty innermost bag completes the data. Without it the read would fail for being cut
    // short, and the test would say nothing about depth.
    bytes.push_back(0x00);
    VRefPtr<VValueBag> back = NewBag();
    EXPECT_NE(test::ReadValue(*back, bytes, false), VE_OK);
}

// One attribute of each of several kinds, and a child list, for the tests that need a bag with a
// bit of everything.
VRefPtr<VValueBag> Varied()
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetBool("bool", true);
    bag->SetAttribute("word", VWord(-2));
    bag->SetLong("long", -70000);
    bag->SetLong8("long8", -(1LL << 50));
    bag->SetReal("real", 1.25);
    bag->SetString("text", "\xc3\xa9t\xc3\xa9 odd");
    bag->SetAttribute("duration", VDuration(123456));
    VTime time;
    time.FromUTCTime(2021, 3, 4, 5, 6, 7, 89);
    bag->SetTime("time", time);
    VUUIDBuffer bytes;
    // Gives 0x00, 0x11 and so on up to 15 * 17 = 0xFF. All 16 bytes differ, so a swap of any two
    // would show.
    for (uint8 i = 0; i < 16; ++i)
        bytes.fBytes[i] = static_cast<uint8>(i * 17);
    bag->SetAttribute("uuid", VUUID(bytes));
    // The length is given, 4 + 1 + 4 = 9, because the data has a zero byte in the middle.
    bag->SetAttribute("blob", VBlobWithPtr("blob\0data", 9));
    VRefPtr<VValueBag> child = NewBag();
    child->SetString("<>", "content");
    bag->AddElement("child", child.Get());
    // The same child a second time: the list holds two entries for one bag, and the stream carries
    // its content twice.
    bag->AddElement("child", child.Get());
    return bag;
}

TEST(VValueBagStream, RoundTripInBothOrdersKeepsTheWriter)
{
    VRefPtr<VValueBag> bag = Varied();
    bag->SetString("text", "a text longer than before, cached and packed on write");
    // The units are copied after a first write, since that write may repack them; a copy taken
    // earlier could differ from what the loop compares.
    const std::vector<uint16> before = [&] {
        test::WriteValue(*bag, false);  // packs
        return bag->GetAttributes().GetBackstore();
    }();
    for (bool bigEndian : {false, true}) {
        const Bytes bytes = test::WriteValue(*bag, bigEndian);
        // Writing in the other byte order must leave the units of the bag as they were.
        EXPECT_EQ(bag->GetAttributes().GetBackstore(), before);
        VRefPtr<VValueBag> back = NewBag();
        int64 pos = 0;
        EXPECT_EQ(test::ReadValue(*back, bytes, bigEndian, &pos), VE_OK);
        EXPECT_EQ(pos, static_cast<int64>(bytes.size()));
        // After reading, the units are in memory order whatever the order of the stream, so both
        // rounds give the same ones.
        EXPECT_EQ(back->GetAttributes().GetBackstore(), before) << bigEndian;
        EXPECT_EQ(JSON(*back), JSON(*bag));
        EXPECT_EQ(test::WriteValue(*back, bigEndian), bytes);
    }
}

TEST(VValueBagStream, ListsOnTheirOwn)
{
    VRefPtr<VBagArray> list;
    list.Adopt(new VBagArray());
    list->AddTail(Varied().Get());
    list->AddTail(NewBag().Get());
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(list->WriteToStreamMinimal(&stream), VE_OK);
    stream.CloseWriting();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VRefPtr<VBagArray> back;
    back.Adopt(new VBagArray());
    // One bag is there before the read, so the two from the stream become numbers 2 and 3.
    back->AddTail(NewBag().Get());
    EXPECT_EQ(back->ReadFromStreamMinimal(&stream), VE_OK);
    ASSERT_EQ(back->GetCount(), 3);  // appended to what it held
    EXPECT_EQ(JSON(*back->GetNth(2)), JSON(*list->GetNth(1)));
    EXPECT_TRUE(back->GetNth(3)->IsEmpty());
}

TEST(VValueBagStream, BagContainingItselfIsNotWritten)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->AddElement("self", bag.Get());
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    // Following the bag into itself would not end, so the write has to report an error.
    EXPECT_NE(bag->WriteToStream(&stream, 0), VE_OK);
    // Breaks the cycle: while the bag holds a reference to itself, it would not be freed when the
    // test lets go of it.
    bag->RemoveElements("self");
}

TEST(VValueBagStream, OldForm)
{
    for (bool bigEndian : {false, true}) {
        VPtrStream stream;
        test::SetOrder(stream, bigEndian);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        // Strings are numbered from 1. There are three names for three announced values, although
        // the second value carries no data.
        VArrayString names(3);
        names.FromString("n", 1);
        names.FromString("skipped", 2);
        names.FromString("s", 3);
        names.WriteToStream(&stream, 0);
        stream.PutLong(3);
        stream.PutLong(VK_LONG);
        VLong(42).WriteToStream(&stream, 0);
        stream.PutLong(7);  // a kind without info: no data follows
        stream.PutLong(VK_STRING);
        VString("text").WriteToStream(&stream, 0);
        VArrayString elementNames(1);
        elementNames.FromString("e", 1);
        elementNames.WriteToStream(&stream, 0);
        stream.PutLong(1);
        VRefPtr<VBagArray> list;
        list.Adopt(new VBagArray());
        VRefPtr<VValueBag> child = NewBag();
        child->SetLong("c", 1);
        list->AddTail(child.Get());
        list->WriteToStreamMinimal(&stream);
        stream.CloseWriting();

        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VRefPtr<VValueBag> bag = NewBag();
        bag->_ReadFromStream_v1(&stream);
        // The reader returns no result, so its success is asked of the stream.
        EXPECT_EQ(stream.GetLastError(), VE_OK);
        // Nothing may be left over, which also shows that the skipped kind took no bytes beyond
        // its own number.
        EXPECT_EQ(stream.GetPos(), static_cast<int64>(stream.GetDataSize()));
        // The i-th value read takes the i-th name; the skipped kind took one.
        EXPECT_EQ(JSON(*bag), "{\"n\":42,\"s\":\"text\",\"e\":[{\"c\":1}]}") << bigEndian;
    }
}

TEST(VValueBagStream, OldFormStopsAtTruncatedData)
{
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    VArrayString names(1);
    names.FromString("n", 1);
    names.WriteToStream(&stream, 0);
    // The reader has to stop at the first failed read and not run through the whole count.
    stream.PutLong(1000000);  // far more attributes than there are
    stream.PutLong(VK_LONG);
    VLong(1).WriteToStream(&stream, 0);
    stream.CloseWriting();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VRefPtr<VValueBag> bag = NewBag();
    bag->_ReadFromStream_v1(&stream);
    EXPECT_NE(stream.GetLastError(), VE_OK);
    // The value read before the end stays in the bag.
    EXPECT_EQ(JSON(*bag), "{\"n\":1}");
}

}  // namespace
}  // namespace vemo
