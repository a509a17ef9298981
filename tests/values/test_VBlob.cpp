// Blobs: sizes and edits at the edges, refusals of negative offsets, the
// packed and stream forms in both byte orders, equality and the read-only
// blob over a caller's bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VLong.h"
#include "tests/support/ValueStreams.h"

namespace vemo {
namespace {

// The string is sized first and then filled, so zero bytes inside the blob are kept. GetData's
// result is not looked at; a short read would show up as trailing zeros. Taking the base class
// lets it serve both blob classes.
std::string Bytes(const VBlob& blob)
{
    std::string bytes(blob.GetSize(), '\0');
    blob.GetData(bytes.data(), bytes.size(), 0);
    return bytes;
}

TEST(VBlob, ConstructionAndFlags)
{
    VBlobWithPtr empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(empty.IsDirty());
    EXPECT_EQ(empty.GetValueInfo()->GetKind(), VK_BLOB);
    EXPECT_FALSE(empty.CanBeEvaluated());

    VBlobWithPtr copy("abc", 3);
    EXPECT_EQ(Bytes(copy), "abc");
    copy.SetNull(true);  // becoming null empties the blob
    EXPECT_EQ(copy.GetSize(), 0u);
    EXPECT_TRUE(copy.IsNull());

    VBlobWithPtr source("xyz", 3);
    // The flag is cleared on the source so that the dirty duplicate proves that a copy starts
    // dirty instead of taking over the flag.
    source.SetDirty(false);
    VBlobWithPtr duplicate(source);
    EXPECT_EQ(Bytes(duplicate), "xyz");
    EXPECT_TRUE(duplicate.IsDirty());
    std::unique_ptr<VValue> clone(source.Clone());
    EXPECT_EQ(Bytes(*static_cast<VBlob*>(clone.get())), "xyz");

    const char shown[] = "shown";
    VConstBlobWithPtr constant(shown, 5);
    // The cast asks for the constructor that takes any VBlob, not just another VBlobWithPtr.
    VBlobWithPtr fromBlob(static_cast<const VBlob&>(constant));
    EXPECT_EQ(Bytes(fromBlob), "shown");
    VConstBlobWithPtr nullConstant(shown, 5);
    nullConstant.SetNull(true);  // keeps its bytes
    EXPECT_EQ(nullConstant.GetSize(), 5u);
    // The source still has its 5 bytes, but its null flag wins: the new blob is null and empty.
    VBlobWithPtr fromNull(static_cast<const VBlob&>(nullConstant));
    EXPECT_EQ(fromNull.GetSize(), 0u);
    EXPECT_TRUE(fromNull.IsNull());
}

TEST(VBlob, FromDataAndClearGiveEmptyBlobsThatAreNotNull)
{
    VBlobWithPtr blob("abc", 3);
    blob.SetNull(true);
    // A null pointer is accepted with size 0. Even this empty assignment lifts the null state,
    // which separates an empty blob from a null one.
    EXPECT_EQ(blob.FromData(nullptr, 0), VE_OK);
    EXPECT_EQ(blob.GetSize(), 0u);
    EXPECT_FALSE(blob.IsNull());
    blob.FromData("abcd", 4);
    blob.SetNull(true);
    blob.FromData("q", 1);
    EXPECT_FALSE(blob.IsNull());
    blob.Clear();
    EXPECT_EQ(blob.GetSize(), 0u);
    EXPECT_FALSE(blob.IsNull());
    EXPECT_EQ(blob.GetDataPtr(), nullptr);  // the buffer is freed
}

TEST(VBlob, EditsAtTheEdges)
{
    {
        VBlobWithPtr blob;
        // Writing beyond the end grows the blob to offset plus size, 10 + 3 = 13. Only the written
        // bytes are checked; the test says nothing about the ten before them.
        EXPECT_EQ(blob.PutData("xyz", 3, 10), VE_OK);
        EXPECT_EQ(blob.GetSize(), 13u);
        EXPECT_EQ(Bytes(blob).substr(10), "xyz");
    }
    VBlobWithPtr blob("0123456789", 10);
    const struct {
        const char* name;
        size_t size;
        int32 offset;
        VError error;
        std::string copied;
    } reads[] = {
        {"inside", 4, 2, VE_OK, "2345"},
        {"to the end", 4, 6, VE_OK, "6789"},
        {"past the end", 8, 4, VE_STREAM_EOF, "456789"},
        {"at the end", 1, 10, VE_STREAM_EOF, ""},
        {"after the end", 2, 12, VE_STREAM_EOF, ""},
        {"nothing", 0, 3, VE_OK, ""},
        {"nothing at the end", 0, 10, VE_OK, ""},
        {"negative offset", 2, -1, VE_INVALID_PARAMETER, ""},
    };
    for (const auto& row : reads) {
        char buffer[16] = {};
        // The 99 is a marker: GetData has to set the count itself, to 0 as well when the offset is
        // refused.
        size_t copied = 99;
        // A read that runs over the end still delivers what is there: 8 bytes from offset 4 of 10
        // give 6 bytes together with VE_STREAM_EOF. A read of 0 bytes at the end is complete and
        // thus no error.
        EXPECT_EQ(blob.GetData(buffer, row.size, row.offset, &copied), row.error) << row.name;
        EXPECT_EQ(copied, row.copied.size()) << row.name;
        EXPECT_EQ(std::string(buffer, copied), row.copied) << row.name;
    }

    const struct {
        const char* name;
        const char* data;
        int32 offset;
        VError error;
        std::string after;
    } writes[] = {
        {"at the start", "ab", 0, VE_OK, "ab23456789"},
        {"over the end", "XYZ", 8, VE_OK, "01234567XYZ"},
        {"at the end", "!", 10, VE_OK, "0123456789!"},
        {"nothing at the end", "", 10, VE_OK, "0123456789"},
        {"negative offset", "no", -3, VE_INVALID_PARAMETER, "0123456789"},
    };
    for (const auto& row : writes) {
        VBlobWithPtr target("0123456789", 10);
        // Becoming null empties the target, so the next line rebuilds the ten bytes by PutData.
        // The writes in the table therefore also run on a blob whose null flag was set.
        target.SetNull(true);
        target.PutData("0123456789", 10, 0);
        // The size comes from strlen, so the empty string is a write of 0 bytes. Writing 3 bytes
        // at offset 8 replaces two and adds one, for 11 in all.
        EXPECT_EQ(target.PutData(row.data, std::strlen(row.data), row.offset), row.error) << row.name;
        EXPECT_EQ(Bytes(target), row.after) << row.name;
    }
    // A write that cannot be addressed is refused without a change.
    VBlobWithPtr target("ab", 2);
    // The largest size_t plus 5 wraps round to 4, which would pass for a small write. The sum has
    // to be checked for overflow before the single byte at "x" is read.
    EXPECT_EQ(target.PutData("x", static_cast<size_t>(-1), 5), VE_INVALID_PARAMETER);
    EXPECT_EQ(Bytes(target), "ab");
}

TEST(VBlob, SetSize)
{
    VBlobWithPtr blob;
    EXPECT_EQ(blob.SetSize(5), VE_OK);
    EXPECT_EQ(blob.GetSize(), 5u);
    blob.PutData("hello", 5, 0);
    // Shrinking keeps the front of the data, while size 0 below gives the buffer back altogether.
    EXPECT_EQ(blob.SetSize(2), VE_OK);
    EXPECT_EQ(Bytes(blob), "he");
    EXPECT_EQ(blob.SetSize(0), VE_OK);
    EXPECT_EQ(blob.GetDataPtr(), nullptr);
}

// The address and thread sanitizers stop the program on a request they
// cannot serve instead of answering null, so the refusal is tested without
// them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEMO_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Clang answers through __has_feature, GCC through these predefined macros. Despite its name the
// macro stands for the thread sanitizer too. Where both branches apply, the second definition is
// identical, which the preprocessor allows.
#define VEMO_TEST_UNDER_ASAN 1
#endif

TEST(VBlob, SetSizeBeyondMemoryIsRefused)
{
#ifdef VEMO_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizers do not answer impossible allocations";
#else
    VBlobWithPtr blob("keep", 4);
    // No allocator can serve this size. The old buffer must survive the failure, so it may be let
    // go only once the new one is there.
    EXPECT_EQ(blob.SetSize(static_cast<size_t>(-1)), VE_MEMORY_FULL);
    EXPECT_EQ(Bytes(blob), "keep");
    EXPECT_FALSE(blob.IsNull());
#endif
}

TEST(VBlob, PackedForm)
{
    VBlobWithPtr blob("abc", 3);
    uint64 extra = 0;
    // The packed form is a 4-byte length followed by the bytes, 4 + 3 = 7.
    EXPECT_EQ(blob.GetSpace(extra, 0), 7u);
    unsigned char packed[16] = {};
    // The result points just behind the record, so that the next value can be written there.
    EXPECT_EQ(blob.WriteToPtr(packed, false, 0), packed + 7);
    int32 length = 0;
    // Copied out with memcpy because a byte buffer need not be aligned for an int32.
    std::memcpy(&length, packed, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(packed + 4, "abc", 3), 0);
    EXPECT_EQ(VBlob::sInfo.GetSizeOfValueDataPtr(packed), 7u);
    // The value info has no blob to fill and makes one itself; the cast below shows that it is a
    // VBlobWithPtr. The caller owns it.
    std::unique_ptr<VValue> loaded(VBlob::sInfo.LoadFromPtr(packed, false));
    ASSERT_NE(dynamic_cast<VBlobWithPtr*>(loaded.get()), nullptr);
    EXPECT_EQ(Bytes(*static_cast<VBlob*>(loaded.get())), "abc");

    // The old contents are longer than the record, so leftovers would show if loading only wrote
    // over the front.
    VBlobWithPtr target("0123456789", 10);
    EXPECT_EQ(target.LoadFromPtr(packed, false), packed + 7);
    EXPECT_EQ(Bytes(target), "abc");

    // Swapping reverses the length only.
    unsigned char swapped[16];
    std::memcpy(swapped, packed, sizeof swapped);
    // The returned pointer is behind the length and not behind the data, so a caller stepping
    // through swapped records must add the data size itself.
    EXPECT_EQ(VBlob::sInfo.ByteSwapPtr(swapped, true), swapped + 4);
    EXPECT_EQ(swapped[3], packed[0]);
    EXPECT_EQ(std::memcmp(swapped + 4, "abc", 3), 0);
}

TEST(VBlob, PackedEmptyAndNegativeLengths)
{
    VBlobWithPtr empty;
    // The first four bytes are filled with 0xEE so that the zero length must really be written.
    unsigned char packed[8] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(empty.WriteToPtr(packed, false, 0), packed + 4);
    EXPECT_EQ(packed[0] | packed[1] | packed[2] | packed[3], 0);
    // Loading an empty record empties the blob.
    VBlobWithPtr full("xyz", 3);
    EXPECT_EQ(full.LoadFromPtr(packed, false), packed + 4);
    EXPECT_EQ(full.GetSize(), 0u);
    EXPECT_FALSE(full.IsNull());
    // A negative length counts as empty: nothing is read before the record.
    const int32 negative = -5;
    std::memcpy(packed, &negative, 4);
    VBlobWithPtr other("xyz", 3);
    EXPECT_EQ(other.LoadFromPtr(packed, false), packed + 4);
    EXPECT_EQ(other.GetSize(), 0u);
    // The size follows the same rule as loading: -5 counts as 0, leaving just the 4 bytes of the
    // length. Adding it unchecked would give a size of -1.
    EXPECT_EQ(VBlob::sInfo.GetSizeOfValueDataPtr(packed), 4u);
    std::unique_ptr<VValue> loaded(VBlob::sInfo.LoadFromPtr(packed, false));
    EXPECT_EQ(static_cast<VBlob*>(loaded.get())->GetSize(), 0u);
}

TEST(VBlob, StreamFormInBothByteOrders)
{
    VBlobWithPtr blob("abc", 3);
    const std::vector<unsigned char> big = {0, 0, 0, 3, 'a', 'b', 'c'};
    const std::vector<unsigned char> little = {3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(test::WriteValue(blob, true), big);
    EXPECT_EQ(test::WriteValue(blob, false), little);
    const char shown[] = "abc";
    // Both blob classes write the same form, so data written from a constant blob can be read into
    // an ordinary one.
    EXPECT_EQ(test::WriteValue(VConstBlobWithPtr(shown, 3), true), big);
    EXPECT_EQ(test::WriteValue(VBlobWithPtr(), true), (std::vector<unsigned char>{0, 0, 0, 0}));
    for (bool bigEndian : {false, true}) {
        const auto& bytes = bigEndian ? big : little;
        VConstPtrStream stream(bytes.data(), bytes.size());
        if (bigEndian)
            stream.SetBigEndian();
        else
            stream.SetLittleEndian();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VBlobWithPtr back("old bytes", 9);
        // The blob is made null before the read to show that reading brings the bytes but leaves
        // the flag alone. A caller that reads into a null blob has to clear it.
        back.SetNull(true);
        EXPECT_EQ(back.ReadFromStream(&stream, 0), VE_OK);
        EXPECT_EQ(Bytes(back), "abc");
        EXPECT_TRUE(back.IsNull());  // the null flag is not read
    }
}

TEST(VBlob, StreamReadFailures)
{
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        VError error;
        std::string after;
    } rows[] = {
        {"no length", {}, VE_STREAM_EOF, "old"},
        {"half a length", {0, 0}, VE_STREAM_EOF, "old"},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, VE_MEMORY_FULL, "old"},
        {"zero length", {0, 0, 0, 0}, VE_OK, ""},
        {"short bytes", {0, 0, 0, 5, 'a', 'b'}, VE_STREAM_EOF, "ab"},
        {"huge length, few bytes", {0x7F, 0xFF, 0xFF, 0xFF, 'z'}, VE_STREAM_EOF, "z"},
    };
    // Without a whole, valid length the old contents stay. After that the blob takes whatever
    // arrives: with 5 bytes announced and 2 present it ends as "ab", and the huge length keeps the
    // one byte there is instead of a block of the announced size.
    for (const auto& row : rows) {
        VConstPtrStream stream(row.bytes.data(), row.bytes.size());
        stream.SetBigEndian();
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        VBlobWithPtr blob("old", 3);
        EXPECT_EQ(blob.ReadFromStream(&stream, 0), row.error) << row.name;
        EXPECT_EQ(Bytes(blob), row.after) << row.name;
    }
    const char shown[] = "const";
    VConstBlobWithPtr constant(shown, 5);
    const unsigned char bytes[] = {0, 0, 0, 0};
    VConstPtrStream stream(bytes, sizeof bytes);
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // The length of 0 would change little, yet the read is refused: a constant blob cannot be
    // filled from a stream.
    EXPECT_EQ(constant.ReadFromStream(&stream, 0), VE_STREAM_CANNOT_WRITE);
}

TEST(VBlob, EqualityAndComparisons)
{
    VBlobWithPtr a("same", 4);
    VBlobWithPtr b("same", 4);
    VBlobWithPtr c("diff", 4);
    VBlobWithPtr longer("same!", 5);
    EXPECT_TRUE(a.EqualToSameKind(&b, false));
    EXPECT_FALSE(a.EqualToSameKind(&c, false));
    EXPECT_FALSE(a.EqualToSameKind(&longer, false));
    EXPECT_FALSE(a.EqualToSameKind(nullptr, false));
    VCompareOptions options;
    EXPECT_TRUE(a.EqualToSameKindWithOptions(&b, options));
    a.SetNull(true);  // this blob's null flag is not looked at: it is now empty
    VBlobWithPtr emptyA, emptyB;
    emptyA.SetNull(true);
    // Only the other blob's null flag counts. A null blob on the left equals an empty one on the
    // right, but a null blob on the right equals neither, so swapping the two sides can change the
    // answer.
    EXPECT_TRUE(emptyA.EqualToSameKind(&emptyB, false));
    emptyB.SetNull(true);
    EXPECT_FALSE(emptyA.EqualToSameKind(&emptyB, false));  // against a null blob
    const char shown[] = "same";
    VConstBlobWithPtr constant(shown, 4);
    // The bytes are the same, but the constant blob is another class and is therefore not equal.
    EXPECT_FALSE(b.EqualToSameKind(&constant, false));
    // Blobs have no order: this answers equal for different bytes too, and the general comparisons
    // answer unrelevant or false, even for a blob and itself. Contents are compared by
    // EqualToSameKind alone.
    EXPECT_EQ(b.CompareToSameKind(&c, false), CR_EQUAL);
    EXPECT_EQ(b.CompareTo(c, false), CR_UNRELEVANT);
    EXPECT_FALSE(b.EqualTo(b, false));
    VLong number(1);
    EXPECT_EQ(b.CompareTo(number, false), CR_UNRELEVANT);
}

TEST(VBlob, ValuesBetweenBlobs)
{
    const char shown[] = "shown";
    VConstBlobWithPtr constant(shown, 5);
    VBlobWithPtr blob("mine", 4);
    blob.FromValue(constant);  // only another VBlobWithPtr is copied
    // A source that is not taken empties the target instead of leaving "mine" in place. The call
    // gives no result, so the size is the only sign.
    EXPECT_EQ(blob.GetSize(), 0u);
    // The opposite direction does work: the constant blob pushes its bytes into the target.
    constant.GetValue(blob);
    EXPECT_EQ(Bytes(blob), "shown");
    VBlobWithPtr source("src", 3);
    source.SetNull(true);
    source.PutData("src", 3, 0);
    source.SetNull(false);
    VBlobWithPtr target;
    target.FromValue(source);
    EXPECT_EQ(Bytes(target), "src");
    VBlobWithPtr other;
    source.GetValue(other);
    EXPECT_EQ(Bytes(other), "src");
    VLong number(3);
    source.GetValue(number);  // not a blob: left alone
    EXPECT_EQ(number.Get(), 3);
    target.FromValue(number);
    EXPECT_EQ(target.GetSize(), 0u);

    // Unlike FromValue, this one reports whether the source was taken.
    EXPECT_TRUE(target.FromValueSameKind(&source));
    EXPECT_EQ(Bytes(target), "src");
    EXPECT_FALSE(target.FromValueSameKind(&constant));
    VConstBlobWithPtr otherConstant("x", 1);
    EXPECT_TRUE(otherConstant.FromValueSameKind(&constant));
    EXPECT_EQ(Bytes(otherConstant), "shown");
    EXPECT_FALSE(otherConstant.FromValueSameKind(&source));
    std::unique_ptr<VValue> clone(constant.Clone());
    // The clone has the same pointer, not a copy of the bytes, so the caller's buffer must outlive
    // the clones as well.
    EXPECT_EQ(static_cast<VConstBlobWithPtr*>(clone.get())->GetDataPtr(), shown);
}

TEST(VBlob, ConstBlobRefusesChanges)
{
    const char shown[] = "fixed";
    VConstBlobWithPtr blob(shown, 5);
    EXPECT_EQ(blob.PutData("x", 1, 0), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(blob.SetSize(1), VE_STREAM_CANNOT_WRITE);
    EXPECT_EQ(blob.FromData("x", 1), VE_STREAM_CANNOT_WRITE);
    // Clear has no result to report the refusal, so the size and bytes below have to show it.
    blob.Clear();
    EXPECT_EQ(blob.GetSize(), 5u);
    EXPECT_EQ(Bytes(blob), "fixed");
    unsigned char packed[16];
    EXPECT_EQ(blob.WriteToPtr(packed, false, 0), packed + 9);
    // A refused load answers null, where a successful one points behind the record; callers must
    // test for it before they go on reading.
    EXPECT_EQ(blob.LoadFromPtr(packed, false), nullptr);
    uint64 extra = 0;
    // The packed size includes the length, 4 + 5 = 9, while the space on disk below counts just
    // the 5 bytes.
    EXPECT_EQ(blob.GetSpace(extra, 0), 9u);
    EXPECT_EQ(blob.GetFullSpaceOnDisk(extra), 5u);
    char buffer[8] = {};
    size_t copied = 0;
    EXPECT_EQ(blob.GetData(buffer, 8, 3, &copied), VE_STREAM_EOF);
    EXPECT_EQ(std::string(buffer, copied), "ed");
    EXPECT_EQ(blob.GetData(buffer, 1, -1, &copied), VE_INVALID_PARAMETER);
}

TEST(VBlob, JSONValuesWithoutBlobsEmptyTheBlob)
{
    VBlobWithPtr blob("abc", 3);
    // A JSON value of the wrong type is no error: the call succeeds and the blob becomes null, so
    // callers must look at IsNull() and not at the result.
    EXPECT_EQ(blob.FromJSONValue(VJSONValue(VString("text"))), VE_OK);
    EXPECT_EQ(blob.GetSize(), 0u);
    EXPECT_TRUE(blob.IsNull());
}

// Gives the bytes of the blob object in a JSON value. The marker text separates "not a blob
// object" from an empty one, and an empty blob returns early without using the pointer from
// GetBytes().
std::string BlobObjectBytes(const VJSONValue& value)
{
    const VJSONBlob* blob = VJSONBlob::CastJSONObject(value.GetObject());
    if (blob == nullptr)
        return "<no blob>";
    return blob->GetSize() == 0 ? std::string()
                                : std::string(reinterpret_cast<const char*>(blob->GetBytes()), blob->GetSize());
}

TEST(VBlob, JSONBlobObjects)
{
    VBlobWithPtr blob("abc", 3);
    VJSONValue json;
    ASSERT_EQ(blob.GetJSONValue(json, 0), VE_OK);
    EXPECT_EQ(BlobObjectBytes(json), "abc");
    VString className;
    json.GetObject()->GetClassName(className);
    EXPECT_EQ(to_string(className), "Blob");
    // A copy: later edits of the blob leave it alone.
    ASSERT_EQ(blob.PutData("X", 1, 0), VE_OK);
    EXPECT_EQ(BlobObjectBytes(json), "abc");

    // The null flag is not looked at: an empty blob object.
    VBlobWithPtr null;
    null.SetNull(true);
    ASSERT_EQ(null.GetJSONValue(json, 0), VE_OK);
    EXPECT_EQ(BlobObjectBytes(json), "");

    VJSONValue source;
    // The explicit size of 4 carries the zero byte in the middle; a length found by strlen would
    // stop after "de".
    ASSERT_EQ(VBlobWithPtr("de\0f", 4).GetJSONValue(source, 0), VE_OK);
    VJSONValue empty;
    ASSERT_EQ(VBlobWithPtr().GetJSONValue(empty, 0), VE_OK);
    const struct {
        const char* what;
        VJSONValue json;
        std::string bytes;
        bool null;
    } rows[] = {
        {"blob object", source, std::string("de\0f", 4), false},
        {"empty blob object", empty, "", false},
        {"plain object", VJSONValue(JSON_object), "", true},
        {"JSON null", VJSONValue(JSON_null), "", true},
        {"string", VJSONValue(VString("text")), "", true},
    };
    // Only a blob object, empty or not, gives a blob that is not null. The target starts as "old",
    // so each row also shows that the former bytes are gone.
    for (const auto& row : rows) {
        VBlobWithPtr target("old", 3);
        EXPECT_EQ(target.FromJSONValue(row.json), VE_OK) << row.what;
        EXPECT_EQ(Bytes(target), row.bytes) << row.what;
        EXPECT_EQ(target.IsNull(), row.null) << row.what;
    }
}

TEST(VBlob, RegistryMakesBlobsWithPointers)
{
    std::unique_ptr<VValue> value(VValue::NewValueFromValueKind(VK_BLOB));
    // The cast gives null both when the registry makes nothing and when it makes another class, so
    // the one assertion covers both.
    auto* blob = dynamic_cast<VBlobWithPtr*>(value.get());
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->GetSize(), 0u);
    EXPECT_FALSE(blob->IsNull());
}

}  // namespace
}  // namespace vemo
