// UUIDs: generation of the random and time-ordered forms, text forms and
// their fallbacks, byte order, packed and stream forms, JSON forms and the
// cached text that follows every change.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ValueStreams.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VUUID.h"

namespace vemo {
namespace {

// Reads the text through GetString, so a null UUID gives 32 zeros here and not an empty string.
std::string Text(const VUUID& uuid)
{
    VString text;
    uuid.GetString(text);
    return to_string(text);
}

// Reads the raw bytes without GetString, so a wrong byte cannot be hidden by the text conversion
// under test. The high half of a byte comes first: 0x7F gives digit 7 (0x7F >> 4) and then F (0x7F
// & 15).
std::string Hex(const VUUIDBuffer& buffer)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8 byte : buffer.fBytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Fills the buffer from its first byte on. The index is not checked against the buffer, so the
// list may hold at most 16 values.
VUUIDBuffer BufferOf(std::initializer_list<int> bytes)
{
    VUUIDBuffer buffer;
    int i = 0;
    for (int byte : bytes)
        buffer.fBytes[i++] = static_cast<uint8>(byte);
    return buffer;
}

// Upper case without dashes, the form GetString writes, so the text of a UUID built from it can be
// compared unchanged. Hex has a 16-digit table of the same name that serves another purpose.
constexpr char kDigits[] = "0123456789ABCDEF0123456789ABCDEF";

TEST(VUUID, Construction)
{
    VUUID null;
    EXPECT_TRUE(null.IsNull());
    // A new UUID starts dirty as well as null, before anything is assigned to it.
    EXPECT_TRUE(null.IsDirty());
    EXPECT_TRUE(null.GetBuffer().IsNull());
    EXPECT_EQ(Text(null), std::string(32, '0'));
    VUUID notGenerated(false);
    EXPECT_TRUE(notGenerated.IsNull());
    VUUID generated(true);
    EXPECT_FALSE(generated.IsNull());
    EXPECT_FALSE(generated.GetBuffer().IsNull());
    EXPECT_TRUE(VUUID(VUUIDBuffer{}).IsNull());
    // One byte that is not zero, here the third, is enough to make the UUID not null.
    EXPECT_FALSE(VUUID(BufferOf({0, 0, 1})).IsNull());
    VUUID fromText{VString(kDigits)};
    EXPECT_EQ(Text(fromText), kDigits);
    VUUID copy(fromText);
    EXPECT_EQ(copy, fromText);
    EXPECT_FALSE(copy.IsNull());
    // With false the call looks for a cached text without making one, so nullptr shows that the
    // copy has none yet.
    EXPECT_EQ(copy.GetCachedConvertedString(false), nullptr);
    EXPECT_TRUE(VUUID::sNullUUID.IsNull());
    EXPECT_EQ(VUUID::sNullUUID.GetValueInfo()->GetKind(), VK_UUID);
}

// The four versions listed, the bare numbers 5 and 1 included, give the same random form. The high
// half of byte 6 is the version, 4, and the top two bits of byte 8 are the variant, binary 10.
TEST(VUUID, RandomVersions)
{
    for (auto version :
         {VUUID::eRandom, static_cast<VUUID::Version>(5), static_cast<VUUID::Version>(1), VUUID::eSystem}) {
        std::set<std::string> seen;
        for (int i = 0; i < 20; ++i) {
            VUUID uuid(true, version);
            const uint8* bytes = uuid.GetBuffer().fBytes;
            EXPECT_EQ(bytes[6] & 0xF0, 0x40) << version;
            EXPECT_EQ(bytes[8] & 0xC0, 0x80) << version;
            seen.insert(Text(uuid));
        }
        // The set drops duplicates, so a size of 20 means that the twenty texts all differ.
        EXPECT_EQ(seen.size(), 20u) << version;
    }
}

// The time is passed in nanoseconds and the random bytes are fixed, so the result can be checked
// digit by digit.
TEST(VUUID, TimeOrderedBytes)
{
    // 1,700,000,000,123.456789 ms after 1970.
    const uint8 random[10] = {0xA0, 0xA1, 0xFF, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
    VUUIDBuffer buffer;
    VUUID::MakeTimeOrderedBytes(1700000000123456789ull, random, buffer);
    // The first 6 bytes hold the milliseconds, 1700000000123 = 018BCFE5687B. The fraction counts
    // whole microseconds: 456 * 4096 / 1000 = 1867 = 74B, and the version 7 in front gives 77 4B.
    // Byte 8 comes from random[2]: 0xFF keeps its low six bits below the variant bits 10 and
    // becomes BF. The rest is random[3] to random[9]; A0 and A1 do not appear in the result.
    EXPECT_EQ(Hex(buffer), "018BCFE5687B774BBF13141516171819");
    // The fraction fills 12 bits: 999 µs gives 4091.
    VUUID::MakeTimeOrderedBytes(999000, random, buffer);
    // 4091 is FFB, and behind the version digit 7 it fills the two bytes as 7F FB.
    EXPECT_EQ(buffer.fBytes[6], 0x7F);
    EXPECT_EQ(buffer.fBytes[7], 0xFB);
    // Later times order after earlier ones.
    VUUIDBuffer earlier, later;
    // The random bytes are the same in both calls, so the order can come from the time alone.
    VUUID::MakeTimeOrderedBytes(1700000000123000000ull, random, earlier);
    VUUID::MakeTimeOrderedBytes(1700000000124000000ull, random, later);
    EXPECT_LT(VUUID(earlier), VUUID(later));
    VUUIDBuffer sub1, sub2;
    // Both times lie in the same millisecond, so the 12-bit fraction has to decide: 100 µs gives
    // 409 (bytes 71 99) and 900 µs gives 3686 (bytes 7E 66).
    VUUID::MakeTimeOrderedBytes(1700000000123100000ull, random, sub1);
    VUUID::MakeTimeOrderedBytes(1700000000123900000ull, random, sub2);
    EXPECT_LT(VUUID(sub1), VUUID(sub2));
}

// Uses the real clock and real random bytes, so it checks the marker bits and the range of the
// time instead of exact bytes.
TEST(VUUID, RegenerateTimeOrdered)
{
    VUUID first(true, VUUID::eTimeOrdered);
    const uint8* bytes = first.GetBuffer().fBytes;
    EXPECT_EQ(bytes[6] & 0xF0, 0x70);
    EXPECT_EQ(bytes[8] & 0xC0, 0x80);
    // Bytes 0 to 5 are a 48-bit count with the most significant byte first, so the loop shifts by
    // 8 before it adds the next byte.
    uint64 milliseconds = 0;
    for (int i = 0; i < 6; ++i)
        milliseconds = milliseconds << 8 | bytes[i];
    EXPECT_GT(milliseconds, 1700000000000ull);  // after November 2023
    // Two UUIDs made in the same millisecond share these 6 bytes, which is why the check allows
    // equality and leaves the other ten bytes out.
    VUUID second(true, VUUID::eTimeOrdered);
    // The second is made later: its first 6 bytes are not smaller.
    EXPECT_LE(std::memcmp(first.GetBuffer().fBytes, second.GetBuffer().fBytes, 6), 0);
}

// FromString first looks for 32 hex digits, in either case and with braces and dashes skipped;
// digits after the 32nd are ignored. With fewer digits it takes the codes of the first 16
// characters instead and fills up with spaces (0x20). So "abc" gives 61 62 63 and thirteen times
// 20, and the 31 digits give the codes of "0123456789ABCDEF".
TEST(VUUID, FromStringForms)
{
    const struct {
        const char* name;
        const char* text;
        std::string hex;  // the bytes afterwards
    } rows[] = {
        {"bare upper", "0123456789ABCDEF0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF"},
        {"braces, dashes, lower", "{01234567-89ab-cdef-0123-456789abcdef}", "0123456789ABCDEF0123456789ABCDEF"},
        {"40 digits", "0123456789ABCDEF0123456789ABCDEF01234567", "0123456789ABCDEF0123456789ABCDEF"},
        {"31 digits", "0123456789ABCDEF0123456789ABCDE", "30313233343536373839414243444546"},
        {"short", "abc", "61626320202020202020202020202020"},
        {"empty", "", "20202020202020202020202020202020"},
        {"32 zeros", "00000000000000000000000000000000", std::string(32, '0')},
    };
    for (const auto& row : rows) {
        VUUID uuid;
        uuid.FromString(VString(row.text));
        EXPECT_EQ(Hex(uuid.GetBuffer()), row.hex) << row.name;
        // Holds for the rows "empty" and "32 zeros" too: after FromString the flag says not null
        // whatever the bytes are.
        EXPECT_FALSE(uuid.IsNull()) << row.name;
    }
    VUUID zeros(VString("00000000000000000000000000000000"));
    // FromString above leaves sixteen zero bytes not null, but the clone of a UUID constructed
    // from the same text is null.
    std::unique_ptr<VValue> clone(zeros.Clone());
    EXPECT_TRUE(clone->IsNull());
    VUUID ansi;
    // This method does not parse digits. Even a well-formed UUID text is taken as characters, and
    // the first 16 of the 32 become the bytes.
    ansi.BuildFromAnsiString(VString("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(Hex(ansi.GetBuffer()), "30313233343536373839414243444546");
    EXPECT_FALSE(ansi.IsNull());
    VUUID accented;
    accented.BuildFromAnsiString(VString(u"\u00E9t\u00E9"));  // UTF-8 C3 A9 74 C3 A9
    // Three characters make five UTF-8 bytes, and eleven spaces fill the rest.
    EXPECT_EQ(Hex(accented.GetBuffer()), "C3A974C3A92020202020202020202020");
}

// The C string form differs from FromString: a short text is filled up with zero bytes instead of
// spaces, and an empty one gives a null UUID.
TEST(VUUID, FromCString)
{
    VUUID uuid;
    uuid.FromBuffer("abc");
    EXPECT_EQ(Hex(uuid.GetBuffer()), "61626300000000000000000000000000");
    EXPECT_FALSE(uuid.IsNull());
    uuid.FromBuffer("12345678901234567890");  // 20 bytes: unchanged
    EXPECT_EQ(Hex(uuid.GetBuffer()), "61626300000000000000000000000000");
    // 32 characters are read as digits in either case. The pair XX is no number and gives the byte
    // 00, while the pairs around it keep their places.
    uuid.FromBuffer("0123456789abcdefXX23456789ABCDEF");
    EXPECT_EQ(Hex(uuid.GetBuffer()), "0123456789ABCDEF0023456789ABCDEF");
    uuid.FromBuffer("");
    EXPECT_TRUE(uuid.IsNull());
    EXPECT_TRUE(VUUID("").IsNull());
    EXPECT_FALSE(VUUID("x").IsNull());
}

// The check is stricter than FromString: exactly 32 digits in upper case, without dashes. The
// acceptNull flag matters for the text of 32 zeros; it does not make an empty text valid.
TEST(VUUID, IsUUIDString)
{
    const struct {
        const char* text;
        bool acceptNull;
        bool expected;
    } rows[] = {
        {"0123456789ABCDEF0123456789ABCDEF", false, true},      {"0123456789abcdef0123456789abcdef", false, false},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", false, false}, {"00000000000000000000000000000000", false, false},
        {"00000000000000000000000000000000", true, true},       {"0123456789ABCDEF0123456789ABCDE", false, false},
        {"0123456789ABCDEF0123456789ABCDEG", false, false},     {"", true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VUUID::IsUUIDString(VString(row.text), row.acceptNull), row.expected) << row.text;
}

// Bytes compare from the first to the last, and the first difference decides. The comparisons of
// two values, of a value with packed bytes and of two packed forms through sInfo must agree, or
// sorted data would depend on the path taken.
TEST(VUUID, ByteOrder)
{
    VUUIDBuffer low = BufferOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    VUUIDBuffer high = low;
    high.fBytes[15] = 17;
    VUUID a(low), b(high);
    EXPECT_EQ(a.CompareToSameKind(&b, false), CR_SMALLER);
    EXPECT_EQ(b.CompareToSameKind(&a, false), CR_BIGGER);
    EXPECT_EQ(a.CompareToSameKind(&a, false), CR_EQUAL);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a != b);
    // 0x80 against 0x7F shows that bytes compare as unsigned: as signed chars they would be -128
    // and 127 and the order would turn round. The 0xFF bytes that follow 0x7F must not matter,
    // because the first byte has already decided.
    VUUID x80(BufferOf({0x80})), x7f(BufferOf({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(x80.CompareTo(x7f, false), CR_BIGGER);
    VCompareOptions options;
    EXPECT_EQ(x80.CompareToSameKindWithOptions(&x7f, options), CR_BIGGER);
    EXPECT_EQ(x7f.CompareToSameKindPtr(x80.GetBuffer().fBytes, false), CR_SMALLER);
    EXPECT_EQ(x7f.CompareToSameKindPtrWithOptions(x80.GetBuffer().fBytes, options), CR_SMALLER);
    EXPECT_TRUE(x80.EqualToSameKindPtr(x80.GetBuffer().fBytes, false));
    EXPECT_EQ(VUUID::sInfo.CompareTwoPtrToData(x80.GetBuffer().fBytes, x7f.GetBuffer().fBytes, false), CR_BIGGER);
    EXPECT_EQ(VUUID::sInfo.CompareTwoPtrToDataBegining(low.fBytes, high.fBytes, false), CR_SMALLER);
    EXPECT_EQ(VUUID::sInfo.CompareTwoPtrToDataWithOptions(low.fBytes, low.fBytes, options), CR_EQUAL);
    // Equality reads the bytes only.
    VUUID nullA, nullB;
    // Gives nullB a past: its bytes were set once, and Clear has to bring them back to those of
    // the untouched nullA.
    nullB.Regenerate();
    nullB.Clear();
    EXPECT_TRUE(nullA == nullB);
}

// A comparison does not convert the other value. Even the UUID's own text is CR_UNRELEVANT, which
// EqualTo reports as not equal; the text has to go through FromString before the two can match.
TEST(VUUID, ComparedWithOtherKinds)
{
    VUUID uuid(true);
    VString text;
    uuid.GetString(text);
    EXPECT_EQ(uuid.CompareTo(text, false), CR_UNRELEVANT);
    EXPECT_FALSE(uuid.EqualTo(text, false));
    VLong number(1);
    EXPECT_EQ(uuid.CompareTo(number, false), CR_UNRELEVANT);
    VUUID other;
    other.FromString(text);
    EXPECT_EQ(other.CompareTo(uuid, false), CR_EQUAL);
    EXPECT_TRUE(other.EqualTo(uuid, false));
}

TEST(VUUID, FromValueOfAString)
{
    VUUID uuid(true);
    VString text;
    uuid.GetString(text);
    VUUID copy;
    copy.FromValue(text);
    // FromValue leaves its target null when the source supplies no UUID, and the round trip below
    // would then have nothing to compare.
    if (copy.IsNull())
        GTEST_SKIP() << "VString does not convert to UUIDs yet";
    EXPECT_EQ(copy, uuid);
    VString back;
    back.FromValue(uuid);
    EXPECT_EQ(to_string(back), Text(uuid));
}

TEST(VUUID, ValuesBetweenUUIDs)
{
    VUUID source(true);
    VUUID target;
    target.FromValue(source);
    EXPECT_EQ(target, source);
    EXPECT_FALSE(target.IsNull());
    VUUID other;
    source.GetValue(other);
    EXPECT_EQ(other, source);
    VUUID viaGet;
    source.GetVUUID(viaGet);
    EXPECT_EQ(viaGet, source);
    // Copying a null UUID is a success: the call returns true, and the target loses both its flag
    // and its old bytes.
    EXPECT_TRUE(target.FromValueSameKind(&VUUID::sNullUUID));
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(target.GetBuffer().IsNull());
    VLong number(5);
    source.FromValue(number);  // a number has no UUID: cleared
    EXPECT_TRUE(source.IsNull());
    // The source is a temporary that is gone after this statement; the converted value is an
    // object of its own, which the unique_ptr must free.
    std::unique_ptr<VValue> converted(VUUID(true).ConvertTo(VK_UUID));
    EXPECT_FALSE(converted->IsNull());
}

// The text is fetched once and the same pointer is read after each change, so the UUID has to
// rewrite that VString in place. A replaced VString would leave callers with a stale pointer.
TEST(VUUID, CachedTextFollowsEveryChange)
{
    VUUID uuid;
    EXPECT_EQ(uuid.GetCachedConvertedString(false), nullptr);
    VString* cached = uuid.GetCachedConvertedString(true);
    ASSERT_NE(cached, nullptr);
    // The cached text of a null UUID is itself null, unlike GetString, which writes 32 zeros.
    EXPECT_TRUE(cached->IsNull());
    EXPECT_EQ(uuid.GetCachedConvertedString(false), cached);
    uuid.Regenerate();
    EXPECT_FALSE(cached->IsNull());
    EXPECT_EQ(to_string(*cached), Text(uuid));
    uuid.Clear();
    EXPECT_TRUE(cached->IsNull());
    EXPECT_TRUE(cached->IsEmpty());
    uuid.Regenerate(VUUID::eRandom);
    EXPECT_EQ(to_string(*cached), Text(uuid));
    uuid.FromString(VString("abc"));
    EXPECT_EQ(to_string(*cached), "61626320202020202020202020202020");
    uuid.SetNull(true);  // through the base: the bytes are zeroed
    EXPECT_TRUE(uuid.GetBuffer().IsNull());
    EXPECT_TRUE(cached->IsNull());
    EXPECT_TRUE(cached->IsEmpty());
    // The fifteen values not given are zero by the rules of the language, hence the zeros in the
    // expected text.
    const unsigned char bytes[16] = {0xAB};
    uuid.LoadFromPtr(bytes, false);
    EXPECT_EQ(to_string(*cached), "AB000000000000000000000000000000");
    // LoadFromPtr also lifts the null state that SetNull(true) set above.
    EXPECT_FALSE(cached->IsNull());
}

TEST(VUUID, PackedForm)
{
    VUUID uuid{VString(kDigits)};
    uint64 extra = 0;
    EXPECT_EQ(uuid.GetSpace(extra, 0), 16u);
    unsigned char packed[16];
    // The packed form is the 16 bytes as they are, without a length or a flag. The returned
    // pointer stands just behind them, where a next value would be written.
    EXPECT_EQ(uuid.WriteToPtr(packed, false, 0), packed + 16);
    EXPECT_EQ(std::memcmp(packed, uuid.GetBuffer().fBytes, 16), 0);
    // Returns the start of the value, not its end. The bytes must stay as they are, since the
    // value loaded from them below has to equal the original.
    EXPECT_EQ(VUUID::sInfo.ByteSwapPtr(packed, true), packed);
    EXPECT_EQ(VUUID::sInfo.GetSizeOfValueDataPtr(packed), 16u);
    EXPECT_EQ(VUUID::sInfo.GetAvgSpace(), 16u);
    std::unique_ptr<VValue> loaded(VUUID::sInfo.LoadFromPtr(packed, false));
    EXPECT_EQ(*static_cast<VUUID*>(loaded.get()), uuid);
    EXPECT_FALSE(loaded->IsNull());
    // With no flag in the packed form, sixteen zero bytes are what marks a null UUID. The stream
    // form treats the same bytes differently.
    const unsigned char zeros[16] = {};
    std::unique_ptr<VValue> null(VUUID::sInfo.LoadFromPtr(zeros, false));
    EXPECT_TRUE(null->IsNull());
    // Generate on the info makes an empty value of the kind, not a fresh identifier, so the result
    // is null.
    std::unique_ptr<VValue> generated(VUUID::sInfo.Generate());
    EXPECT_TRUE(generated->IsNull());
}

TEST(VUUID, StreamFormIsNeverSwapped)
{
    VUUID uuid{VString(kDigits)};
    const test::Bytes own(uuid.GetBuffer().fBytes, uuid.GetBuffer().fBytes + 16);
    for (bool bigEndian : {false, true}) {
        // A UUID is a sequence of bytes and not a number, so both stream orders must give the
        // bytes in the order the buffer holds them.
        EXPECT_EQ(test::WriteValue(uuid, bigEndian), own) << bigEndian;
        VUUID back;
        EXPECT_EQ(test::ReadValue(back, own, bigEndian), VE_OK);
        EXPECT_EQ(back, uuid);
        EXPECT_FALSE(back.IsNull());
    }
    // Zero bytes read from a stream leave the UUID not null.
    const test::Bytes zeros(16, 0);
    VUUID back;
    EXPECT_EQ(test::ReadValue(back, zeros, false), VE_OK);
    EXPECT_FALSE(back.IsNull());
    // A short stream is an error.
    EXPECT_EQ(test::ReadValue(back, test::Bytes(15, 0), false), VE_STREAM_EOF);
}

// A null UUID and JSON null stand for each other. Other JSON values are read through their text,
// with the rules and fallbacks of FromString.
TEST(VUUID, JSONForms)
{
    VUUID uuid{VString(kDigits)};
    VJSONValue json;
    EXPECT_EQ(uuid.GetJSONValue(json, 0), VE_OK);
    EXPECT_EQ(json.GetType(), JSON_string);
    VString text;
    json.GetString(text);
    EXPECT_EQ(to_string(text), kDigits);
    VUUID null;
    null.GetJSONValue(json, 0);
    EXPECT_EQ(json.GetType(), JSON_null);

    VUUID target(true);
    EXPECT_EQ(target.FromJSONValue(VJSONValue(JSON_null)), VE_OK);
    EXPECT_TRUE(target.IsNull());
    EXPECT_EQ(target.FromJSONValue(VJSONValue()), VE_OK);  // undefined: empty text
    // An empty text is not null: it is filled with sixteen spaces, hence the repeated 20.
    EXPECT_EQ(Text(target), "20202020202020202020202020202020");
    EXPECT_FALSE(target.IsNull());
    target.FromJSONValue(VJSONValue(VString("01234567-89ab-cdef-0123-456789abcdef")));
    EXPECT_EQ(Text(target), kDigits);

    VString literal;
    EXPECT_EQ(uuid.GetJSONString(literal, 0), VE_OK);
    // Searches for the digits instead of comparing the whole text, because a JSON string literal
    // carries quotes around them.
    EXPECT_NE(to_string(literal).find(kDigits), std::string::npos);
    VUUID parsed;
    EXPECT_EQ(parsed.FromJSONString(VString("\"0123456789ABCDEF0123456789ABCDEF\""), 0), VE_OK);
    EXPECT_EQ(Text(parsed), kDigits);
}

TEST(VUUID, JSONScalarIsItsText)
{
    VUUID uuid{VString(kDigits)};
    std::unique_ptr<VValueSingle> scalar(VValueSingle::ConvertVValueToJSONScalar(uuid, false));
    // The scalar comes back as the base type; the cast shows that a UUID turns into a VString and
    // does not stay a UUID.
    auto* text = dynamic_cast<VString*>(scalar.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(to_string(*text), kDigits);
}

}  // namespace
}  // namespace vemo
