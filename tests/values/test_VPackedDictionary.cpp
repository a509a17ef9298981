/*
 * Checks a dictionary that stores its values as records in one array of 2-byte units, together
 * with the byte keys used to search it. Up to five keys are searched without an index; with more,
 * the first lookup builds a hash index, which later appends extend and a removal empties. A value
 * that no longer fits its record is held apart and leaves the dictionary dirty until its records
 * are packed again. Helper functions take the stream form apart and work out the expected index on
 * their own, so the stored layout is tested as well as the answers.
 */
#include "toolbox/values/VPackedDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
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
    // Of these 17 bytes the hash uses the first 8 and the last 8, so the ninth, - or +, makes no
    // difference. Different keys can therefore share a hash, and a lookup must compare the bytes
    // too.
    EXPECT_EQ(StPackedDictionaryKey::GetHashCode("abcdefgh-stuvwxyz", 17),
              StPackedDictionaryKey::GetHashCode("abcdefgh+stuvwxyz", 17));
}

TEST(StPackedDictionaryKey, ConstructorsAndCopies)
{
    const char* literal = "name";
    // A key made from a plain char pointer keeps that pointer, and so does its copy, so the text
    // must outlive both keys.
    const StPackedDictionaryKey referring(literal);
    EXPECT_EQ(referring.GetKey(), literal);
    const StPackedDictionaryKey copyOfReferring(referring);
    EXPECT_EQ(copyOfReferring.GetKey(), literal);

    // Only the given bytes are read: a block of exactly two bytes (an
    // address sanitizer reports any read after them).
    std::unique_ptr<char[]> bytes(new char[2]{'a', 'b'});
    const StPackedDictionaryKey owning(bytes.get(), 2);
    // Given a pointer and a length, the key copies the bytes and puts a zero after them. Copying
    // such a key makes another buffer, so neither key depends on the other's lifetime.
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
    // 0xD83D and 0xDE00 combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four
    // bytes in UTF-8. Passing a length of 2 further down cuts off the low half of the pair.
    const UniChar pair[] = {u'a', 0xD83D, 0xDE00};
    EXPECT_EQ(KeyText(StPackedDictionaryKey(VString(pair, 3))), "a\xf0\x9f\x98\x80");
    // A high surrogate at the end stops the conversion: the key is empty.
    EXPECT_EQ(StPackedDictionaryKey(VString(pair, 2)).GetKeyLength(), 0u);
}

TEST(StPackedDictionaryKey, TextLongerThan255BytesGivesTheEmptyKey)
{
    const struct {
        int32 count;
        // The limit counts UTF-8 bytes, not characters: 127 * 2 = 254 fits in 255, while 128 * 2 =
        // 256 does not. VString and wide text must agree on this.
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
    // The key object itself can hold 256 bytes. It is the dictionary that refuses it, and a
    // refused Append must leave neither a key nor a record behind.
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

    // 255 is the largest length that one byte can hold, so this key must still be stored and
    // found.
    const std::string longest(255, 'k');
    EXPECT_TRUE(attributes.Append(StPackedDictionaryKey(longest.c_str()), VLong(3)));
    EXPECT_TRUE(attributes.GetValue(StPackedDictionaryKey(longest.c_str()), value));
    EXPECT_EQ(value.Get(), 3);
}

TEST(VPackedDictionary, IndexSizes)
{
    // Pairs of neighbouring counts mark where the size steps up: 8 keys take 11 buckets and 9 take
    // 23. Each row has more buckets than keys, so a newly built index has room left. The last size
    // is above the int32 range and needs an unsigned or wider type.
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
    // With six keys this lookup builds the index, sized for 6 keys: 11 buckets.
    EXPECT_TRUE(attributes.GetValue("k6", value));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 11u);
    // These appends bring the count to 11, which fills all 11 buckets without growth. Only the
    // twelfth key exceeds the bucket count, and the index is rebuilt at the size for 12 keys, 23.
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

    // Removing the first key moves every later key down one position, so bucket entries that hold
    // positions would point to the wrong keys. The index is emptied and the next lookup rebuilds
    // it.
    attributes.Clear("k1");
    EXPECT_TRUE(attributes.GetHashMap().IsEmpty());
    EXPECT_TRUE(attributes.GetValue("k12", value));
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), 23u);  // 11 keys
    EXPECT_EQ(value.Get(), 11);
    EXPECT_FALSE(attributes.GetValue("k1", value));
}

// The stream form of the dictionary's keys, with its index.
test::Bytes KeyBlock(const VPackedDictionary_with_backstore& attributes)
{
    VPtrStream stream;
    test::SetOrder(stream, false);
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(attributes.WriteToStream(&stream, true), VE_OK);
    stream.CloseWriting();
    // The pointer belongs to the stream, which ends with this function, so the bytes are copied
    // into the result.
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return test::Bytes(data, data + stream.GetDataSize());
}

uint32 Int32At(const test::Bytes& bytes, size_t offset)
{
    uint32 value = 0;
    // The offset need not be a multiple of 4, so the bytes are copied instead of read through a
    // uint32 pointer. They are taken in the machine's own order, which matches the stream's low
    // byte first on a little endian machine.
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

// The buckets that the index rule gives: every key in order in the first
// empty bucket at or after its hash modulo the bucket count, wrapping.
std::vector<uint32> ExpectedBuckets(const std::vector<std::string>& keys, size_t bucketCount)
{
    std::vector<uint32> buckets(bucketCount, _VHashKeyMap::kEmptyBucket);
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t position = StPackedDictionaryKey::GetHashCode(keys[i].data(), keys[i].size()) % bucketCount;
        // This ends only while an empty bucket remains, so there must be no more keys than
        // buckets. With 11 buckets, "a" has hash 354 and 354 % 11 = 2: the key at position 0 goes
        // to bucket 2, and a second "a" at position 1 goes on to bucket 3.
        while (buckets[position] != _VHashKeyMap::kEmptyBucket)
            position = (position + 1) % bucketCount;
        buckets[position] = static_cast<uint32>(i);
    }
    return buckets;
}

TEST(VPackedDictionary, ManyKeysKeepTheirOrderAndStreamForm)
{
    // Keys of every length, and runs of keys with one hash (the same first
    // and last 8 bytes), set the way a bag sets them: looked up, then
    // appended. 3,000 keys take the index through many sizes.
    std::vector<std::string> keys;
    // 7919 and 100000 share no factor, so the 2,800 numbers all differ, and the underscores vary
    // the lengths further.
    for (int32 i = 0; i < 2800; ++i)
        keys.push_back("k" + std::to_string(i * 7919 % 100000) + std::string(static_cast<size_t>(i % 3), '_'));
    for (int32 i = 0; i < 200; ++i)
        keys.push_back("abcdefgh" + std::to_string(i) + "+stuvwxyz");
    VPackedDictionary_with_backstore attributes;
    size_t bucketCount = 0;  // what the growth rule gives
    for (size_t i = 0; i < keys.size(); ++i) {
        const StPackedDictionaryKey key(keys[i].c_str());
        // This lookup does more than prove the key absent: it is what builds the index once more
        // than five keys are present.
        ASSERT_FALSE(attributes.SetExistingValue(key, VLong(static_cast<int32>(i)))) << keys[i];
        // At this point the dictionary holds i keys, so the first indexed lookup comes at i = 6
        // and gives 11 buckets. After that only an append that exceeds the bucket count changes
        // it, as at i = 11, where 12 keys give 23.
        if (bucketCount == 0 && i > 5)
            bucketCount = _VHashKeyMap::_ComputeHashVectorSize(i);
        ASSERT_TRUE(attributes.Append(key, VLong(static_cast<int32>(i))));
        if (bucketCount > 0 && i + 1 > bucketCount)
            bucketCount = _VHashKeyMap::_ComputeHashVectorSize(i + 1);
    }
    ASSERT_EQ(attributes.GetCount(), keys.size());
    EXPECT_EQ(attributes.GetHashMap().GetBucketCount(), bucketCount);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(std::string(attributes.GetKeyBytesAt(i), attributes.GetKeyLengthAt(i)), keys[i]);
        VLong value;
        ASSERT_TRUE(attributes.GetValue(StPackedDictionaryKey(keys[i].c_str()), value)) << keys[i];
        EXPECT_EQ(value.Get(), static_cast<int32>(i));
    }
    VLong value;
    // This absent key has the same first and last 8 bytes as the 200 keys above, so the walk meets
    // them and must reject each by comparing bytes.
    EXPECT_FALSE(attributes.GetValue("abcdefgh-none-stuvwxyz", value));
    EXPECT_FALSE(attributes.GetValue("k1_", value));

    // The key block: count, key bytes, then the index flag and the buckets
    // exactly as the rule places them.
    const test::Bytes bytes = KeyBlock(attributes);
    // Two 4-byte words come before the first key, and each key is one length byte followed by its
    // bytes.
    size_t offset = 8;
    for (const std::string& key : keys) {
        ASSERT_EQ(bytes[offset], key.size());
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), key.size()), key);
        offset += 1 + key.size();
    }
    // After the last key come one flag byte and a 4-byte bucket count, so bucket i starts at
    // offset + 5 + 4 * i.
    ASSERT_EQ(bytes[offset], 1);
    ASSERT_EQ(Int32At(bytes, offset + 1), bucketCount);
    const std::vector<uint32> expected = ExpectedBuckets(keys, bucketCount);
    for (size_t i = 0; i < bucketCount; ++i)
        ASSERT_EQ(Int32At(bytes, offset + 5 + 4 * i), expected[i]) << i;

    // Read back, the dictionary writes the same bytes and finds every key.
    VConstPtrStream stream(bytes.data(), bytes.size());
    test::SetOrder(stream, false);
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    VPackedDictionary_with_backstore back;
    ASSERT_EQ(back.ReadFromStream(&stream), VE_OK);
    // The comparison comes before any lookup in the copy, so no lookup can have built the index
    // that it writes.
    EXPECT_EQ(KeyBlock(back), bytes);
    for (size_t i = 0; i < keys.size(); i += 97) {
        ASSERT_TRUE(back.GetValue(StPackedDictionaryKey(keys[i].c_str()), value)) << keys[i];
        EXPECT_EQ(value.Get(), static_cast<int32>(i));
    }
}

TEST(VPackedDictionary, TheFirstOfTwoEqualKeysIsFoundThroughTheIndex)
{
    VPackedDictionary_with_backstore attributes;
    for (int32 i = 0; i < 40; ++i)
        attributes.Append(StPackedDictionaryKey(("key" + std::to_string(i)).c_str()), VLong(i));
    // Append does not look for an equal key, so this adds a second "key7". Keys enter the index in
    // order and equal keys start at the same bucket, so a walk meets the earlier one first.
    attributes.Append("key7", VLong(100));
    attributes.Append("key39", VLong(101));
    VLong value;
    ASSERT_TRUE(attributes.GetValue("key7", value));
    EXPECT_FALSE(attributes.GetHashMap().IsEmpty());
    EXPECT_EQ(value.Get(), 7);
    ASSERT_TRUE(attributes.GetValue("key39", value));
    EXPECT_EQ(value.Get(), 39);
    // A full table still answers: the walk stops once around it.
    VPackedDictionary_with_backstore full;
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    for (size_t i = 0; i < 11; ++i) {
        full.Append(names[i], VLong(1));
        // Looking up at six keys fixes the size at 11, and the five appends that follow fill every
        // bucket. The absent keys below then find no empty bucket to stop at.
        if (i == 5) {
            ASSERT_TRUE(full.GetValue("f", value));  // builds 11 buckets
        }
    }
    EXPECT_EQ(full.GetHashMap().GetBucketCount(), 11u);
    ASSERT_TRUE(full.GetValue("k", value));
    EXPECT_FALSE(full.GetValue("z", value));
    EXPECT_FALSE(full.GetValue("", value));
}

TEST(VPackedDictionary, SameSizeValuesAreRewrittenInPlace)
{
    VPackedDictionary_with_backstore attributes;
    attributes.Append("n", VLong(1));
    attributes.Append("s", VString("ab"));
    // The VLong record is a kind unit and two units of value, 3 in all. The text record is a kind
    // unit, two units of length and one for each character, so "ab" takes 5.
    EXPECT_EQ(attributes.GetBackstore().size(), 3u + 5u);
    EXPECT_TRUE(attributes.SetExistingValue("n", VLong(7)));
    EXPECT_FALSE(attributes.IsDirty());
    EXPECT_EQ(attributes.GetBackstore()[0], VK_LONG);
    int32 stored = 0;
    // The value starts at unit 1, right after the kind, and is copied out as 4 bytes because the
    // array's elements are 2 bytes wide.
    std::memcpy(&stored, &attributes.GetBackstore()[1], 4);
    EXPECT_EQ(stored, 7);

    // The longer text cannot fit its 5-unit record, so it is held outside the array, where
    // GetValue must still find it.
    EXPECT_TRUE(attributes.SetExistingValue("s", VString("a longer text")));
    EXPECT_TRUE(attributes.IsDirty());
    EXPECT_EQ(attributes.GetBackstore().size(), 8u);  // not packed yet
    VString text;
    EXPECT_TRUE(attributes.GetValue("s", text));
    EXPECT_EQ(to_string(text), "a longer text");

    VPackedDictionary_with_backstore copy;
    copy = attributes;  // packs the source
    EXPECT_FALSE(attributes.IsDirty());
    // The text's 13 characters take 26 bytes; with 2 for the kind and 4 for the length that is 32
    // bytes, or 16 units, after the 3 units of "n".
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
    // The lookup as text left a VLong object behind for this entry, and the check must stop the
    // test here because the next line dereferences it.
    ASSERT_NE(attributes.GetValueObjectAt(0), nullptr);
    EXPECT_EQ(attributes.GetValueObjectAt(0)->GetValueInfo()->GetKind(), VK_LONG);

    // Removal keeps the records contiguous.
    attributes.Append("t", VString("xyz"));
    // Clear removes just the first of the equal keys, so the second, holding 2, becomes the one
    // that lookups find. What remains is 3 units for it and 1 + 2 + 3 = 6 for "xyz".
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
    // The value starts at 9 to show that GetValue leaves it untouched: the result is true because
    // the key exists, although there is nothing to convert.
    VLong value(9);
    EXPECT_TRUE(attributes.GetValue("x", value));
    EXPECT_EQ(value.Get(), 9);
    EXPECT_EQ(attributes.GetValueObjectAt(0), nullptr);
    EXPECT_EQ(VPackedValue_VValueSingle::GetRecordBytes(attributes.GetBackstore().data()), 2u);
}

}  // namespace
}  // namespace vemo
