// Arrays that own their elements: strings, blobs and pictures. Deep copies,
// empty slots, the insensitive search and exact sort of strings, and the
// stream forms with their markers, cut short or with hostile counts.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VArrayBlob.h"
#include "toolbox/values/VArrayImage.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VValueInfo.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

// Tests arrays in which a slot may hold no element at all, so ownership and emptiness matter more
// than the values. Strings builds an array from literals, with nullptr for an empty slot, and
// Texts reads it back with empty slots flattened to "". IsEmptySlot therefore looks into the raw
// block when the two must be told apart. Blob arrays follow with their own stream form, and
// picture arrays come last: they keep their elements in a list beside the count, and their stream
// tests depend on whether kind 12 is registered at that moment.
constexpr int32 kVVAL = 0x5656414C;

// Gives the count, size and marker words of the expected streams in either byte order, independent
// of the machine. Shifting the unsigned form lets a negative count such as -2 come out as FE FF FF
// FF in little-endian order.
std::vector<uint8> Int32Bytes(int32 value, bool bigEndian)
{
    std::vector<uint8> out(4);
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(bigEndian ? 3 - i : i)] = static_cast<uint8>(static_cast<uint32>(value) >> (8 * i));
    return out;
}

// The elements as UTF-8; an empty slot gives an empty text.
std::vector<std::string> Texts(const VArrayString& array)
{
    std::vector<std::string> out;
    for (int32 n = 1; n <= array.GetCount(); ++n) {
        VString text;
        array.GetString(text, n);
        out.push_back(to_string(text));
    }
    return out;
}

// A nullptr entry becomes a slot without a string, made by inserting one element just past the
// end. Appending an empty VString would store a real string instead.
VArrayString Strings(const std::vector<const char*>& texts)
{
    VArrayString array;
    for (const char* text : texts) {
        if (text == nullptr)
            array.Insert(array.GetCount() + 1, 1);
        else
            array.AppendString(VString(text));
    }
    return array;
}

// Whether slot n (1-based) of a string array holds no string.
bool IsEmptySlot(const VArrayString& array, int32 n)
{
    const auto* data = static_cast<const uint8*>(array.LockAndGetData());
    const VString* text = nullptr;
    // Copies the pointer out of the byte block, which avoids reading the block through another
    // type. The slot still owns the string, so the pointer must not be deleted here.
    std::memcpy(&text, data + static_cast<size_t>(n - 1) * sizeof text, sizeof text);
    return text == nullptr;
}

TEST(VArrayString, SettersCopyTheirText)
{
    VArrayString array(3);
    // A slot is one eight-byte pointer, whatever the length of its text.
    EXPECT_EQ(array.GetDataSize(), 3 * 8);
    EXPECT_TRUE(IsEmptySlot(array, 2));
    VString source("x");
    array.FromString(source, 2);
    // Changing the source after the call must not show in the array, which proves that the slot
    // holds a string of its own.
    source.FromString(VString("changed"));
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"", "x", ""}));
    array.FromString(VString("y"), 2);
    // FromValue turns the number into text, and GetValue below turns "42" back into a number.
    array.FromValue(VLong(42), 3);
    // Index 4 is past the count, so nothing is stored and the array does not grow.
    array.FromString(VString("ignored"), 4);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"", "y", "42"}));
    VString out("kept");
    array.GetString(out, 0);
    EXPECT_EQ(out.GetLength(), 0) << "cleared outside the count";
    VLong number(5);
    array.GetValue(number, 3);
    EXPECT_EQ(number.GetLong(), 42);
    std::unique_ptr<VValueSingle> clone(array.CloneValue(2));
    EXPECT_EQ(clone->GetValueInfo()->GetKind(), VK_STRING);
    EXPECT_EQ(array.GetElemValueKind(), VK_STRING);
    EXPECT_TRUE(array.CanBeEvaluated());
}

TEST(VArrayString, EmptySlotsReadAsEmptyText)
{
    VArrayString array(2);
    array.FromString(VString("b"), 2);
    VString text("old");
    array.GetString(text, 1);
    EXPECT_EQ(text.GetLength(), 0);
    VLong number(5);
    array.GetValue(number, 1);
    // The empty slot is read as empty text, which converts to 0 and overwrites the former 5.
    EXPECT_EQ(number.GetLong(), 0);
    std::unique_ptr<VValueSingle> clone(array.CloneValue(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(array.CompareTo(VString(""), false, 1), CR_EQUAL);
    EXPECT_EQ(array.CompareTo(VString("a"), false, 1), CR_SMALLER);
    // An index past the count compares just like an empty slot.
    EXPECT_EQ(array.CompareTo(VString("a"), false, 3), CR_SMALLER);
    EXPECT_EQ(array.Find(VString(""), 1, 1, CM_EQUAL), -1) << "empty slots never pass";
    // Sorted [empty, "b"]: the binary search passes over the empty slot.
    EXPECT_EQ(array.QuickFind(VString("b")), 2);
    // The binary search goes by the comparison, in which an empty slot equals "", so it can return
    // a slot that Find above refuses.
    EXPECT_EQ(array.QuickFind(VString("")), 1);
}

// The last element is an accented word that "ETE" has to match, so neither case nor accents count
// in any of the methods. Searching backward from 3 for "smaller or equal" to "B" passes "C" and
// stops at "b", index 2. Starts 0 and 5 lie outside the four elements and give -1.
TEST(VArrayString, FindIgnoresCaseAndDiacritics)
{
    const VArrayString array = Strings({"a", "b", "C", "\xC3\xA9t\xC3\xA9"});
    const struct {
        const char* text;
        int32 start;
        uint8 forward;
        int32 method;
        int32 expected;
    } cases[] = {
        {"B", 1, 1, CM_EQUAL, 2},
        {"c", 1, 1, CM_EQUAL, 3},
        {"ETE", 1, 1, CM_EQUAL, 4},
        {"b", 1, 1, CM_SMALLER, 1},
        {"b", 4, 0, CM_SMALLER, 1},
        {"B", 1, 1, CM_SMALLER_OR_EQUAL, 1},
        {"B", 3, 0, CM_SMALLER_OR_EQUAL, 2},
        {"b", 1, 1, CM_BIGGER, 3},
        {"B", 1, 1, CM_BIGGER_OR_EQUAL, 2},
        {"z", 1, 1, CM_BIGGER_OR_EQUAL, -1},
        {"a", 1, 1, 9, 1},
        {"a", 0, 1, CM_EQUAL, -1},
        {"a", 5, 0, CM_EQUAL, -1},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(array.Find(VString(row.text), row.start, row.forward, static_cast<CompareMethod>(row.method)),
                  row.expected)
            << row.text << " " << row.start << " " << row.method;
    }
    // The cast selects the overload for single values, which must ignore case in the same way.
    EXPECT_EQ(array.Find(static_cast<const VValueSingle&>(VString("B")), 1, 1, CM_EQUAL), 2);
    EXPECT_EQ(VArrayString().Find(VString("a"), 1, 1, CM_EQUAL), -1);
}

TEST(VArrayString, SortIsExactWithEmptySlotsFirst)
{
    VArrayString array = Strings({"b", "B", "a", nullptr, "A", "c", "b", "\xC3\xA9", "e", "B", "a", "d"});
    array.Sort(1, array.GetCount(), 0);
    EXPECT_TRUE(IsEmptySlot(array, 1));
    // Strings that differ only in case stay distinct and keep one order.
    const std::vector<std::string> sorted = Texts(array);
    // The same twelve entries in another order. Both arrays must sort to the same sequence, which
    // would not be certain if "a" and "A" compared as equal, because their order would then depend
    // on where they started.
    VArrayString again = Strings({"B", "a", "b", "A", "d", nullptr, "e", "\xC3\xA9", "B", "c", "b", "a"});
    again.Sort(1, again.GetCount(), 0);
    EXPECT_EQ(Texts(again), sorted);
    // Starts at 3 because slot 1 is empty; the first pair of real strings is in slots 2 and 3.
    for (int32 n = 3; n <= array.GetCount(); ++n) {
        VString previous;
        VString current;
        array.GetString(previous, n - 1);
        array.GetString(current, n);
        EXPECT_NE(previous.CompareToString(current, true), CR_BIGGER) << n;
    }
    // The binary search of the sorted array finds a present text.
    const int32 found = array.QuickFind(VString("d"));
    // Stops the test on a miss, since the lookup below needs a valid index.
    ASSERT_GT(found, 0);
    VString text;
    array.GetString(text, found);
    EXPECT_TRUE(text.EqualToString(VString("d"), true));
    array.Sort(1, array.GetCount(), 1);
    EXPECT_TRUE(IsEmptySlot(array, array.GetCount())) << "descending puts the empty slot last";
}

TEST(VArrayString, SortFollowsTheCollator)
{
    // By code units "\xC3\xA9" (U+00E9) would come after "f".
    VArrayString array = Strings({"f", "\xC3\xA9", "e", "E"});
    array.Sort(1, 4, 0);
    const std::vector<std::string> texts = Texts(array);
    // Only the last two places are pinned. Which of "e" and "E" comes first is left open.
    EXPECT_EQ(texts[3], "f");
    EXPECT_EQ(texts[2], "\xC3\xA9");
}

// The shuffle is a fixed rearrangement and not a random one: five elements come back as e, c, b,
// d, a. The texts are all still present, so slots trade places without losing a string.
TEST(VArrayString, UnsortMovesPointers)
{
    VArrayString array = Strings({"a", "b", "c", "d", "e"});
    array.Unsort();
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"e", "c", "b", "d", "a"}));
}

TEST(VArrayString, CopiesAreDeep)
{
    VArrayString source = Strings({"one", nullptr, "three"});
    VArrayString copy;
    ASSERT_TRUE(copy.Copy(source));
    // The source is first changed and then emptied. The copy has to survive both, which it could
    // not do if the two arrays shared string pointers.
    source.FromString(VString("changed"), 1);
    ASSERT_TRUE(source.SetCount(0));
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_TRUE(IsEmptySlot(copy, 2));
    VArrayString constructed(copy);
    VArrayString assigned;
    assigned = copy;
    std::unique_ptr<VValue> clone(copy.Clone());
    // Empties the array that the other three were made from, so the constructor, the assignment
    // and Clone are all shown to duplicate the strings.
    copy.Clear();
    EXPECT_EQ(Texts(constructed), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(Texts(static_cast<VArrayString&>(*clone)), (std::vector<std::string>{"one", "", "three"}));
    VArrayBlob blobs(2);
    EXPECT_FALSE(assigned.Copy(blobs)) << "blob pointers are no strings";
    // The refused copy still costs the target its former elements.
    EXPECT_EQ(assigned.GetCount(), 0);
}

TEST(VArrayString, InsertAndDeleteOwnTheirStrings)
{
    VArrayString array = Strings({"a", "b", "c", "d"});
    // Opens two empty slots before position 2 and moves the later pointers up.
    ASSERT_TRUE(array.Insert(2, 2));
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"a", "", "", "b", "c", "d"}));
    EXPECT_TRUE(IsEmptySlot(array, 2));
    array.Delete(4, 2);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"a", "", "", "d"}));
    // Nine elements from position 3 would run past the end, so the whole request is ignored
    // instead of being clipped to what is there.
    array.Delete(3, 9);
    EXPECT_EQ(array.GetCount(), 4);
    // DeleteElements takes a 0-based index, unlike Delete. It frees the strings and leaves the
    // slots in place, so the count stays at four.
    array.DeleteElements(0, 1);
    EXPECT_TRUE(IsEmptySlot(array, 1));
    // Index 3 with two elements runs past the end and -1 lies before the start. Both calls are
    // ignored, so "d" stays.
    array.DeleteElements(3, 2);
    array.DeleteElements(-1, 1);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"", "", "", "d"}));
    ASSERT_TRUE(array.SetCount(6));
    EXPECT_TRUE(IsEmptySlot(array, 6));
}

// After the kind word and the count, each slot starts with a marker word: 2 announces a string,
// which follows in its own stream form, and 0x4E554C4C stands alone for an empty slot.
TEST(VArrayString, StreamMarksEmptySlots)
{
    const VArrayString array = Strings({"ab", nullptr, "c"});
    for (bool bigEndian : {false, true}) {
        const std::vector<uint8> bytes = test::WriteValue(array, bigEndian, kVVAL);
        std::vector<uint8> expected = Int32Bytes(65535, bigEndian);
        auto append = [&](const std::vector<uint8>& more) {
            expected.insert(expected.end(), more.begin(), more.end());
        };
        append(Int32Bytes(3, bigEndian));
        append(Int32Bytes(2, bigEndian));
        // The string's bytes come from its own writer, so this test fixes the array's layout and
        // not that of a string.
        append(test::WriteValue(VString("ab"), bigEndian, 0));
        append(Int32Bytes(0x4E554C4C, bigEndian));
        append(Int32Bytes(2, bigEndian));
        append(test::WriteValue(VString("c"), bigEndian, 0));
        EXPECT_EQ(bytes, expected);

        // Drops the four bytes of the kind word, since the read starts at the count.
        const std::vector<uint8> body(bytes.begin() + 4, bytes.end());
        // The target holds five strings, so the read has to drop the surplus and also clear slot
        // 2, where the stream has no string.
        VArrayString back = Strings({"x", "held", "y", "z", "w"});
        int64 position = 0;
        EXPECT_EQ(test::ReadValue(back, body, bigEndian, &position), VE_OK);
        EXPECT_EQ(position, static_cast<int64>(body.size()));
        EXPECT_EQ(Texts(back), (std::vector<std::string>{"ab", "", "c"}));
        EXPECT_TRUE(IsEmptySlot(back, 2)) << "the held string was deleted";
    }
}

TEST(VArrayString, HostileAndShortStreams)
{
    const VArrayString array = Strings({"first", "second", nullptr, "fourth"});
    const std::vector<uint8> bytes = test::WriteValue(array, false, 0);
    // Each shorter length must fail, and the strings that did arrive must match the start of the
    // original.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        VArrayString back = Strings({"old"});
        EXPECT_NE(test::ReadValue(back, shorter, false), VE_OK) << cut;
        ASSERT_LE(back.GetCount(), 4);
        const std::vector<std::string> got = Texts(back);
        const std::vector<std::string> all = Texts(array);
        // Below four bytes not even the count is complete, and the array may still hold "old", so
        // its contents are compared only from cut 4 onwards.
        for (size_t i = 0; i < got.size() && cut >= 4; ++i)
            EXPECT_EQ(got[i], all[i]) << cut;
    }
    // A huge count backed by three empty slots.
    std::vector<uint8> hostile = Int32Bytes(0x7FFFFFFF, false);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8> marker = Int32Bytes(0x4E554C4C, false);
        hostile.insert(hostile.end(), marker.begin(), marker.end());
    }
    VArrayString back;
    EXPECT_NE(test::ReadValue(back, hostile, false), VE_OK);
    // The stream runs dry after three markers. The array keeps those three slots and a block of 24
    // bytes, not one sized for the claimed count.
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetDataSize(), 3 * 8);
    // A negative count is refused and leaves the array as it was.
    VArrayString kept = Strings({"a"});
    EXPECT_NE(test::ReadValue(kept, Int32Bytes(-2, false), false), VE_OK);
    EXPECT_EQ(Texts(kept), (std::vector<std::string>{"a"}));
    // Other markers empty the slot.
    std::vector<uint8> odd = Int32Bytes(1, false);
    const std::vector<uint8> marker = Int32Bytes(7, false);
    odd.insert(odd.end(), marker.begin(), marker.end());
    VArrayString one = Strings({"gone"});
    // An unknown marker is not an error. It takes no further bytes and leaves the slot without a
    // string, so "gone" must disappear.
    EXPECT_EQ(test::ReadValue(one, odd, false), VE_OK);
    EXPECT_TRUE(IsEmptySlot(one, 1));
}

// ---------------------------------------------------------------------------
// Blobs

VBlobWithPtr Blob(const std::string& bytes)
{
    // The length is passed along, so the content does not end at a zero byte.
    return VBlobWithPtr(bytes.data(), bytes.size());
}

// An empty slot and a stored blob of no bytes both come back as "", so this helper cannot tell
// them apart.
std::string BytesOf(const VArrayBlob& array, int32 n)
{
    VBlobWithPtr blob;
    array.GetValue(blob, n);
    return std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize());
}

TEST(VArrayBlob, ElementsEmptySlotsAndCopies)
{
    VArrayBlob array(3);
    EXPECT_EQ(array.GetElemValueKind(), VK_BLOB);
    VBlobWithPtr source = Blob("abc");
    array.FromValue(source, 1);
    // Overwrites the source after storing it; the array must still hold "abc" as its own copy.
    source.FromData("zz", 2);
    EXPECT_EQ(BytesOf(array, 1), "abc");
    array.FromValue(Blob("de"), 1);
    EXPECT_EQ(BytesOf(array, 1), "de");
    array.FromValue(VLong(4), 2);
    EXPECT_EQ(BytesOf(array, 2), "") << "a value that is no blob stores nothing";
    VBlobWithPtr out = Blob("left");
    array.GetValue(out, 3);
    EXPECT_EQ(out.GetSize(), 0u) << "an empty slot clears the value";
    std::unique_ptr<VValueSingle> clone(array.CloneValue(1));
    EXPECT_EQ(clone->GetValueInfo()->GetKind(), VK_BLOB);
    // Blob arrays do not answer searches: the blob is present in slot 1 and the result is still
    // -1.
    EXPECT_EQ(array.Find(Blob("de"), 1, 1, CM_EQUAL), -1);
    EXPECT_EQ(array.CompareTo(Blob("de"), false, 0), CR_SMALLER);

    VArrayBlob copy(array);
    array.SetCount(0);
    // Emptying the source leaves the copy intact, so the copy owns its blobs.
    EXPECT_EQ(BytesOf(copy, 1), "de");
    // Empty slots sort first.
    copy.Sort(1, 3, 0);
    EXPECT_EQ(BytesOf(copy, 3), "de");
}

TEST(VArrayBlob, StreamWritesEmptySlotsAsEmptyBlobs)
{
    VArrayBlob array(3);
    // Slot 2 stays empty while slot 3 gets a blob of no bytes. Both are written as a size of 0, so
    // the difference is lost in the stream.
    array.FromValue(Blob("xyz"), 1);
    array.FromValue(Blob(""), 3);
    for (bool bigEndian : {false, true}) {
        const std::vector<uint8> bytes = test::WriteValue(array, bigEndian, 0);
        std::vector<uint8> expected = Int32Bytes(3, bigEndian);
        const std::vector<uint8> three = Int32Bytes(3, bigEndian);
        // Each element is a size word followed by its bytes, without the marker words that string
        // arrays use.
        expected.insert(expected.end(), three.begin(), three.end());
        expected.insert(expected.end(), {'x', 'y', 'z'});
        for (int i = 0; i < 2; ++i) {
            const std::vector<uint8> zero = Int32Bytes(0, bigEndian);
            expected.insert(expected.end(), zero.begin(), zero.end());
        }
        EXPECT_EQ(bytes, expected);
        // Seven slots to begin with, so the read also has to reduce the count to three.
        VArrayBlob back(7);
        int64 position = 0;
        EXPECT_EQ(test::ReadValue(back, bytes, bigEndian, &position), VE_OK);
        EXPECT_EQ(position, static_cast<int64>(bytes.size()));
        ASSERT_EQ(back.GetCount(), 3);
        EXPECT_EQ(BytesOf(back, 1), "xyz");
        EXPECT_EQ(BytesOf(back, 2), "");
    }
    // A blob claiming more bytes than the stream has.
    std::vector<uint8> hostile = Int32Bytes(0x7FFFFFFF, false);
    const std::vector<uint8> size = Int32Bytes(0x7FFFFFF0, false);
    hostile.insert(hostile.end(), size.begin(), size.end());
    hostile.insert(hostile.end(), {'a', 'b'});
    VArrayBlob back;
    EXPECT_NE(test::ReadValue(back, hostile, false), VE_OK);
    // The first blob never arrives whole, so it is not counted, and neither claimed size is
    // reflected in the result.
    EXPECT_EQ(back.GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Pictures

TEST(VArrayImage, ListFollowsTheCount)
{
    VArrayImage array(3);
    EXPECT_EQ(array.GetElemValueKind(), 12);
    // The elements live in a list and not in the data block, so the block stays empty even with
    // three elements.
    EXPECT_EQ(array.GetDataSize(), 0);
    array.FromValue(VLong(1), 1);
    array.FromValue(VLong(2), 2);
    array.FromValue(VLong(3), 3);
    array.FromValue(VLong(4), 4);
    // Shrinking discards the third element. Growing back adds an empty entry and does not bring
    // the old one back.
    ASSERT_TRUE(array.SetCount(2));
    ASSERT_TRUE(array.SetCount(3));
    EXPECT_EQ(array.CloneValue(3), nullptr) << "the third entry is empty again";
    std::unique_ptr<VValueSingle> second(array.CloneValue(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetLong(), 2);
    VLong out(9);
    // This differs from string and blob arrays, where reading an empty slot resets the caller's
    // value.
    array.GetValue(out, 3);
    EXPECT_EQ(out.GetLong(), 9) << "an empty entry leaves the value";
    array.GetValue(out, 1);
    EXPECT_EQ(out.GetLong(), 1);
    // Picture arrays answer a search with 0, not the -1 of the other arrays, so a caller that
    // tests only for -1 would take it for a hit.
    EXPECT_EQ(array.Find(VLong(1), 1, 1, CM_EQUAL), 0);
    EXPECT_EQ(array.Clone(), nullptr);
    EXPECT_FALSE(array.CanBeEvaluated());
    EXPECT_EQ(array.CompareTo(VLong(1), false, 1), CR_UNRELEVANT);
    // Insert grows the list without moving entries; Delete has no block.
    ASSERT_TRUE(array.Insert(1, 2));
    EXPECT_EQ(array.GetCount(), 5);
    array.Delete(1, 1);
    EXPECT_EQ(array.GetCount(), 5);
    array.Sort(1, 5, 0);
    array.Unsort();
    array.DeleteElements(0, 3);
    // Index 4 with ten elements reaches past the five entries.
    array.DeleteElements(4, 10);
    EXPECT_EQ(array.CloneValue(5), nullptr);
    array.DeleteAllElements();
    // Unlike DeleteElements on a string array, which keeps its slots, this also brings the count
    // down to zero.
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(VArrayImage, StreamWithoutAPictureKindReadsOnlyTheCount)
{
    VArrayImage array(2);
    array.FromValue(VLong8(int64{5}), 2);
    const std::vector<uint8> bytes = test::WriteValue(array, false, kVVAL);
    std::vector<uint8> expected = Int32Bytes(2, false);
    // The empty first entry is written as eight zero bytes, straight after the count.
    expected.insert(expected.end(), 8, 0);
    const std::vector<uint8> five = test::WriteValue(VLong8(int64{5}), false, 0);
    expected.insert(expected.end(), five.begin(), five.end());
    EXPECT_EQ(bytes, expected) << "no kind word whatever the tag";

    // The rest of the test holds only while no info is registered for kind 12. Without one the
    // reader has nothing to build elements from: it takes the count, leaves the data unread, sets
    // the array to zero elements and still reports success.
    ASSERT_EQ(VValue::ValueInfoFromValueKind(12), nullptr);
    VArrayImage back(4);
    int64 position = 0;
    EXPECT_EQ(test::ReadValue(back, bytes, false, &position), VE_OK);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(back.GetCount(), 0) << "count and list stay in step";
}

TEST(VArrayImage, StreamWithAPictureKind)
{
    // Eight-byte values stand in for pictures while this info is registered.
    const VValueInfo_default<VLong8, 12> pictures;
    VArrayImage array(3);
    array.FromValue(VLong8(int64{7}), 1);
    array.FromValue(VLong8(int64{-9}), 3);
    const std::vector<uint8> bytes = test::WriteValue(array, true, 0);
    VArrayImage back;
    EXPECT_EQ(test::ReadValue(back, bytes, true), VE_OK);
    ASSERT_EQ(back.GetCount(), 3);
    std::unique_ptr<VValueSingle> first(back.CloneValue(1));
    std::unique_ptr<VValueSingle> empty(back.CloneValue(2));
    std::unique_ptr<VValueSingle> third(back.CloneValue(3));
    EXPECT_EQ(first->GetLong8(), 7);
    // The empty entry returns as a real value of 0, because its eight zero bytes are read like any
    // other element.
    EXPECT_EQ(empty->GetLong8(), 0);
    EXPECT_EQ(third->GetLong8(), -9);
    // Cut short: the elements that arrived stay, count and list in step.
    const std::vector<uint8> shorter(bytes.begin(), bytes.begin() + 4 + 8 + 3);
    EXPECT_NE(test::ReadValue(back, shorter, true), VE_OK);
    EXPECT_EQ(back.GetCount(), 1);
    std::unique_ptr<VValueSingle> kept(back.CloneValue(1));
    EXPECT_EQ(kept->GetLong8(), 7);
    // A copy clones the elements.
    VArrayImage copy;
    ASSERT_TRUE(copy.Copy(array));
    // Deletes the source's elements before the copy is read, so a shared pointer would be left
    // dangling.
    array.DeleteAllElements();
    std::unique_ptr<VValueSingle> copied(copy.CloneValue(3));
    EXPECT_EQ(copied->GetLong8(), -9);
}

}  // namespace
}  // namespace vemo
