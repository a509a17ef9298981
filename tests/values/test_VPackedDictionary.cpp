#include "toolbox/values/VPackedDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

std::string KeyText(const StPackedDictionaryKey& key)
{
    return std::string(key.GetKey(), key.GetKeyLength());
}

TEST(StPackedDictionaryKey, Hashes)
{
    EXPECT_EQ(StPackedDictionaryKey("uuid").GetHash(), 2263794619u);
    EXPECT_EQ(StPackedDictionaryKey("<>").GetHash(), 147580u);
    EXPECT_EQ(StPackedDictionaryKey("a").GetHash(), 354u);
    EXPECT_EQ(StPackedDictionaryKey("abcdefghijklmnopqrstuvwxyz").GetHash(), 836658930u);
    EXPECT_EQ(StPackedDictionaryKey("").GetHash(), 0u);
    EXPECT_EQ(StPackedDictionaryKey::GetHashCode("abcdefgh-stuvwxyz", 17),
              StPackedDictionaryKey::GetHashCode("abcdefgh+stuvwxyz", 17));
}

TEST(StPackedDictionaryKey, ConstructorsAndCopies)
{
    const char* literal = "name";
    const StPackedDictionaryKey referring(literal);
    EXPECT_EQ(referring.GetKey(), literal);
    const StPackedDictionaryKey copyOfReferring(referring);
    EXPECT_EQ(copyOfReferring.GetKey(), literal);

    // Only the given bytes are read: a block of exactly two bytes (an
    // address sanitizer reports any read after them).
    std::unique_ptr<char[]> bytes(new char[2]{'a', 'b'});
    const StPackedDictionaryKey owning(bytes.get(), 2);
    EXPECT_NE(owning.GetKey(), bytes.get());
    EXPECT_EQ(KeyText(owning), "ab");
    EXPECT_EQ(owning.GetKey()[2], 0);
    EXPECT_EQ(owning.GetHash(), StPackedDictionaryKey("ab").GetHash());
    const StPackedDictionaryKey deep(owning);
    EXPECT_NE(deep.GetKey(), owning.GetKey());
    EXPECT_TRUE(deep == owning);

    EXPECT_EQ(KeyText(StPackedDictionaryKey(L"\u00e9t\u00e9")), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(KeyText(StPackedDictionaryKey(VString("\xc3\xa9t\xc3\xa9"))), "\xc3\xa9t\xc3\xa9");
}

TEST(StPackedDictionaryKey, SurrogatesInText)
{
    const UniChar pair[] = {u'a', 0xD83D, 0xDE00};
    EXPECT_EQ(KeyText(StPackedDictionaryKey(VString(pair, 3))), "a\xf0\x9f\x98\x80");
    // A high surrogate at the end stops the conversion: the key is empty.
    EXPECT_EQ(StPackedDictionaryKey(VString(pair, 2)).GetKeyLength(), 0u);
}

TEST(StPackedDictionaryKey, TextLongerThan255BytesGivesTheEmptyKey)
{
    const struct {
        int32 count;
        size_t length;
    } rows[] = {{127, 254}, {128, 0}};
    for (const auto& row : rows) {
        VString text;
        std::wstring wide;
        for (int32 i = 0; i < row.count; ++i) {
            text.AppendUniChar(0x00e9);  // two UTF-8 bytes
            wide.push_back(L'\u00e9');
        }
        EXPECT_EQ(StPackedDictionaryKey(text).GetKeyLength(), row.length) << row.count;
        EXPECT_EQ(StPackedDictionaryKey(wide.c_str()).GetKeyLength(), row.length) << row.count;
    }
}

TEST(VPackedDictionary, KeysLongerThan255BytesAreRefused)
{
    const std::string longName(256, 'k');
    const StPackedDictionaryKey key(longName.data(), static_cast<unsigned long>(longName.size()));
    EXPECT_FALSE(key.IsStorable());
    VPackedDictionary_with_backstore attributes;
    EXPECT_FALSE(attributes.Append(key, VLong(1)));
    EXPECT_EQ(attributes.GetCount(), 0u);
    EXPECT_TRUE(attributes.GetBackstore().empty());
    // A key that the length byte would have wrapped to 0 does not meet the
    // empty key either.
    EXPECT_TRUE(attributes.Append(StPackedDictionaryKey(""), VLong(2)));
    VLong value;
    EXPECT_FALSE(attributes.GetValue(key, value));

    VPackedDictionary elements;
    EXPECT_FALSE(elements.SetValue(key, nullptr));
    EXPECT_EQ(elements.GetCount(), 0u);

    const std::string longest(255, 'k');
    EXPECT_TRUE(attributes.Append(StPackedDictionaryKey(longest.c_str()), VLong(3)));
    EXPECT_TRUE(attributes.GetValue(StPackedDictionaryKey(longest.c_str()), value));
    EXPECT_EQ(value.Get(), 3);
}

TEST(VPackedDictionary, IndexSizes)
{
    const struct {
        size_t count;
        size_t buckets;
    } rows[] = {{0, 5},
                {4, 5},
                {5, 11},
                {6, 11},
                {8, 11},
                {9, 23},
                {17, 23},
                {18, 41},
                {3571, 5779},
                {3572, 9349},
                {5779, 15121},
                {1568397607u, 2537720629u},
                {1568397608u, 4106118251u}};
    for (const auto& row : rows)
        EXPECT_EQ(_VHashKeyMap::_ComputeHashVectorSize(row.count), row.buckets) << row.count;
}

TEST(VPackedDictionary, IndexIsBuiltFromTheSixthKeyAndGrowsWhenFull)
{
    VPackedDictionary_with_backstore attributes;
    const char* names[] = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "k11", "k12"};
    VLong value;
    for (int32 i = 0; i < 5; ++i)
        attributes.Append(names[i], VLong(i));
    EXPECT_TRUE(attributes.GetValue("k3", value));
    EXPECT_TRUE(attributes.GetHashMap().IsEmpty());
    attributes.Append(names[5], VLong(5));
    EXPECT_TRUE(attributes.GetHashMap().IsEmpty());  // appends put nothing while there is none
    EXPECT_TRUE(attributes.GetValue("k6", value));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 11u);
    for (int32 i = 6; i < 11; ++i)
        attributes.Append(names[i], VLong(i));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 11u);
    attributes.Append(names[11], VLong(11));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 23u);
    for (int32 i = 0; i < 12; ++i) {
        EXPECT_TRUE(attributes.GetValue(names[i], value)) << names[i];
        EXPECT_EQ(value.Get(), i);
    }
    EXPECT_FALSE(attributes.GetValue("k13", value));

    attributes.Clear("k1");
    EXPECT_TRUE(attributes.GetHashMap().IsEmpty());
    EXPECT_TRUE(attributes.GetValue("k12", value));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 23u);  // 11 keys
    EXPECT_EQ(value.Get(), 11);
    EXPECT_FALSE(attributes.GetValue("k1", value));
}

TEST(VPackedDictionary, SameSizeValuesAreRewrittenInPlace)
{
    VPackedDictionary_with_backstore attributes;
    attributes.Append("n", VLong(1));
    attributes.Append("s", VString("ab"));
    EXPECT_EQ(attributes.GetBackstore().size(), 3u + 5u);
    EXPECT_TRUE(attributes.SetExistingValue("n", VLong(7)));
    EXPECT_FALSE(attributes.IsDirty());
    EXPECT_EQ(attributes.GetBackstore()[0], VK_LONG);
    int32 stored = 0;
    std::memcpy(&stored, &attributes.GetBackstore()[1], 4);
    EXPECT_EQ(stored, 7);

    EXPECT_TRUE(attributes.SetExistingValue("s", VString("a longer text")));
    EXPECT_TRUE(attributes.IsDirty());
    EXPECT_EQ(attributes.GetBackstore().size(), 8u);  // not packed yet
    VString text;
    EXPECT_TRUE(attributes.GetValue("s", text));
    EXPECT_EQ(to_string(text), "a longer text");

    VPackedDictionary_with_backstore copy;
    copy = attributes;  // packs the source
    EXPECT_FALSE(attributes.IsDirty());
    EXPECT_EQ(attributes.GetBackstore().size(), 3u + (2u + 4u + 26u) / 2u);
    EXPECT_EQ(copy.GetBackstore(), attributes.GetBackstore());
    EXPECT_TRUE(copy.GetValue("s", text));
    EXPECT_EQ(to_string(text), "a longer text");
    EXPECT_FALSE(attributes.SetExistingValue("absent", VLong(1)));
}

TEST(VPackedDictionary, DuplicateKeysAndConversions)
{
    VPackedDictionary_with_backstore attributes;
    attributes.Append("k", VLong(1));
    attributes.Append("k", VLong(2));
    EXPECT_EQ(attributes.GetCount(), 2u);
    VLong value;
    EXPECT_TRUE(attributes.GetValue("k", value));
    EXPECT_EQ(value.Get(), 1);

    // Another kind goes through a cached value of the stored kind.
    VString text;
    EXPECT_TRUE(attributes.GetValue("k", text));
    EXPECT_EQ(to_string(text), "1");
    ASSERT_NE(attributes.GetValueObjectAt(0), nullptr);
    EXPECT_EQ(attributes.GetValueObjectAt(0)->GetValueInfo()->GetKind(), VK_LONG);

    // Removal keeps the records contiguous.
    attributes.Append("t", VString("xyz"));
    attributes.Clear("k");
    EXPECT_EQ(attributes.GetCount(), 2u);
    EXPECT_EQ(attributes.GetBackstore().size(), 3u + 6u);
    EXPECT_TRUE(attributes.GetValue("k", value));
    EXPECT_EQ(value.Get(), 2);
    EXPECT_TRUE(attributes.GetValue("t", text));
    EXPECT_EQ(to_string(text), "xyz");
    attributes.Clear("absent");
    EXPECT_EQ(attributes.GetCount(), 2u);
}

TEST(VPackedDictionary, KindWithoutInfoIsPresentButGivesNothing)
{
    // Kind 7 has no registered info: its record is the kind word alone. A
    // stream gives such a record: one key "x", one unit holding 7.
    const test::Bytes block = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x78, 0x00,
                               0x01, 0x00, 0x00, 0x00, 0x07, 0x00};
    VConstPtrStream stream(block.data(), block.size());
    test::SetOrder(stream, false);
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VPackedDictionary_with_backstore attributes;
    ASSERT_EQ(attributes.ReadFromStream(&stream), VE_OK);
    VLong value(9);
    EXPECT_TRUE(attributes.GetValue("x", value));
    EXPECT_EQ(value.Get(), 9);
    EXPECT_EQ(attributes.GetValueObjectAt(0), nullptr);
    EXPECT_EQ(VPackedValue_VValueSingle::GetRecordBytes(attributes.GetBackstore().data()), 2u);
}

}  // namespace
}  // namespace vemo
