/*
 * Tests the Base64 coder in its standard and URL forms, and its hexadecimal digits. Expected texts
 * come from fixed tables and from ReferenceEncode, which shares no code or alphabet with the
 * coder, so a wrong table cannot confirm itself. Most tests fill the output buffer with garbage
 * first, which shows that a call replaces old contents on success and on failure alike. Several
 * also pin the size of the allocated block, so a change to how the coder reserves room shows up
 * here even when the text stays right.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "toolbox/foundation/Base64Coder.h"

namespace vemo {
namespace {

using Buffer = Base64Coder::Buffer;

// The tests keep their own copies of the alphabets. The two differ in the last two characters
// alone, the values 62 and 63.
constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Contents(const Buffer& buffer)
{
    // The data pointer of an empty buffer can be null, so it is not read in that case.
    if (buffer.GetDataSize() == 0)
        return {};
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

// Leaves bytes in the buffer that no result of the coder may keep.
void FillWithGarbage(Buffer& buffer)
{
    // Clearing first makes the contents exactly the 40 garbage bytes. The assertion below returns
    // from this helper alone; the calling test runs on, marked as failed.
    buffer.Clear();
    const std::string garbage(40, '#');
    ASSERT_TRUE(buffer.AddData(garbage.data(), garbage.size()));
}

// An encoder written differently from the coder's (a bit accumulator), with
// a line break after every `lineLength` groups except the last.
std::string ReferenceEncode(const std::string& bytes, bool urlSafe, int lineLength = 0)
{
    const char* alphabet = urlSafe ? kURL : kStandard;
    std::string text;
    uint32 accumulator = 0;
    int bits = 0;
    for (unsigned char byte : bytes) {
        accumulator = (accumulator << 8) | byte;
        bits += 8;
        // Emits a character for every 6 bits at hand. For "f", 0x66, the top six bits give 25,
        // "Z", and two bits, 10, stay behind.
        while (bits >= 6) {
            bits -= 6;
            text += alphabet[(accumulator >> bits) & 0x3F];
        }
        // Drops the bits already written. At most 4 remain, so the next shift by 8 cannot push
        // anything out of the 32 bits.
        accumulator &= (1u << bits) - 1;
    }
    // Left-over bits are filled with zeros on the right: the 10 left from "f" becomes 100000,
    // which is 32 or "g". With padding the text is "Zg==".
    if (bits > 0)
        text += alphabet[(accumulator << (6 - bits)) & 0x3F];
    if (!urlSafe) {
        while (text.size() % 4 != 0)
            text += '=';
    }
    if (urlSafe || lineLength <= 0)
        return text;
    // The line length counts groups of four characters, so 19 gives lines of 76.
    const size_t lineChars = 4 * static_cast<size_t>(lineLength);
    std::string wrapped;
    for (size_t start = 0; start < text.size(); start += lineChars) {
        // The break goes before each line but the first, so a text that ends with a full line gets
        // none after it.
        if (start != 0)
            wrapped += "\r\n";
        wrapped += text.substr(start, lineChars);
    }
    return wrapped;
}

std::string Printable(const std::string& text)
{
    std::string shown;
    // Bytes are taken as unsigned; a negative char would be widened and print as more than two
    // hexadecimal digits.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    return '"' + shown + '"';
}

TEST(Base64Coder, InverseTablesMatchTheAlphabets)
{
    ASSERT_EQ(std::strlen(Base64Coder::sBase64Alphabet), 64u);
    ASSERT_EQ(std::strlen(Base64Coder::sBase64URLAlphabet), 64u);
    EXPECT_STREQ(Base64Coder::sBase64Alphabet, kStandard);
    EXPECT_STREQ(Base64Coder::sBase64URLAlphabet, kURL);
    for (int c = 0; c < 256; ++c) {
        // strchr also finds the terminator, so byte 0 would seem to be in the alphabet at index
        // 64. It is singled out because its entry must be 255, the mark of a byte outside the
        // alphabet.
        const char* inStandard = c == 0 ? nullptr : std::strchr(kStandard, c);
        const char* inURL = c == 0 ? nullptr : std::strchr(kURL, c);
        const int standard = inStandard == nullptr ? 255 : static_cast<int>(inStandard - kStandard);
        const int url = inURL == nullptr ? 255 : static_cast<int>(inURL - kURL);
        EXPECT_EQ(Base64Coder::sBase64Inverse[static_cast<size_t>(c)], standard) << "byte " << c;
        EXPECT_EQ(Base64Coder::sBase64URLInverse[static_cast<size_t>(c)], url) << "byte " << c;
    }
    // Padding has no value of its own in either table, so a decoder must deal with it before it
    // looks characters up.
    EXPECT_EQ(Base64Coder::sBase64Inverse['='], 255);
    EXPECT_EQ(Base64Coder::sBase64URLInverse['='], 255);
}

// One input with its text in each form. The bytes are a std::string built with a length where they
// contain zeros, which a plain literal would cut short.
struct VectorRow {
    std::string bytes;
    std::string standard;
    std::string url;
};

TEST(Base64Coder, TestVectorsInBothForms)
{
    // RFC 4648, section 10, and the bytes whose text uses the two characters
    // where the alphabets differ.
    const VectorRow rows[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/", "-_-_"},
        {"\xFB\xFF", "+/8=", "-_8"},
        {"\xFF", "/w==", "_w"},
        {std::string("\0\0\0", 3), "AAAA", "AAAA"},
        {std::string("\0", 1), "AA==", "AA"},
    };
    for (const VectorRow& row : rows) {
        SCOPED_TRACE("bytes " + Printable(row.bytes));
        for (bool urlSafe : {false, true}) {
            SCOPED_TRACE(urlSafe ? "URL form" : "standard form");
            const std::string& text = urlSafe ? row.url : row.standard;
            Buffer out;
            FillWithGarbage(out);
            // The unpadded URL text can be shorter than its block: "foob" makes 6 characters, but
            // (4 + 2) / 3 * 4 reserves 8.
            ASSERT_TRUE(Base64Coder::_Encode(row.bytes.data(), row.bytes.size(), out, 0, urlSafe));
            EXPECT_EQ(Contents(out), text);
            // The block holds four characters a group, padding included.
            EXPECT_EQ(out.GetAllocatedSize(), (row.bytes.size() + 2) / 3 * 4);

            for (bool keepPartial : {false, true}) {
                FillWithGarbage(out);
                ASSERT_TRUE(Base64Coder::Decode(text.data(), text.size(), out, urlSafe, keepPartial));
                EXPECT_EQ(Contents(out), row.bytes);
            }
        }
    }
}

// The lengths are valid for the form under test, three characters being fine in the URL form, so
// the characters alone cause the failures.
TEST(Base64Coder, AnAlphabetRejectsTheOthersCharacters)
{
    Buffer out;
    EXPECT_FALSE(Base64Coder::Decode("-_-_", 4, out, false, false));
    EXPECT_FALSE(Base64Coder::Decode("+/+/", 4, out, true, false));
    EXPECT_FALSE(Base64Coder::Decode("-_8=", 4, out, false, false));
    EXPECT_FALSE(Base64Coder::Decode("+/8", 3, out, true, false));
}

struct InvalidRow {
    std::string text;
    bool urlSafe;
    // The bytes of the whole groups decoded before the failure.
    std::string kept;
};

// Runs each bad text three ways: without keepPartial, which must leave the buffer empty and
// without a block, with it, and through the form's own decoder, which must keep the same bytes as
// keepPartial does. A wrong length in the standard form is refused before anything is decoded, so
// "Zm9vY" keeps nothing, while the URL form decodes "Zm9vZ" as far as "foo".
TEST(Base64Coder, InvalidTextFailsAndKeepsOnlyWholeGroupsWhenAsked)
{
    // The rows on unused bits work on the last character's value: "h" is 33, or 100001, whose low
    // four bits are not 0 before "==", and "F" is 5, or 000101, whose low two bits are not 0
    // before "=".
    const InvalidRow rows[] = {
        // Standard form: the length without spaces must be a multiple of 4.
        {"Z", false, ""},
        {"Zm9", false, ""},
        {"Zm9vY", false, ""},
        {"Zm9vYg=", false, ""},
        {"Zm9 vY", false, ""},
        // Padding only at the end, and only "=" or "==".
        {"====", false, ""},
        {"=Zg=", false, ""},
        {"Z===", false, ""},
        {"Zm=v", false, ""},
        {"Zg==Zm9v", false, ""},
        {"Zm9vZ===", false, "foo"},
        {"Zm9v=g==", false, "foo"},
        {"Zm9vYm=y", false, "foo"},
        // Unused bits of a padded last group must be 0.
        {"Zm9vYh==", false, "foo"},
        {"Zm9vYmF=", false, "foo"},
        // Characters outside the alphabet, in a middle group or the last one.
        {"Zm9v!m9vYmFy", false, "foo"},
        {"Zm9vYmFy!m9v", false, "foobar"},
        {"Zm9vYm!y", false, "foo"},
        {std::string("Zm9v\0m9v", 8), false, "foo"},
        {"Zm9v\xC3\xA9m9", false, "foo"},
        {"Zm9vYmF\x80", false, "foo"},
        // Only space, tab, CR and LF are skipped.
        {"Zm9v\vYmF", false, "foo"},
        {"Zm9v\fYmF", false, "foo"},
        {"Zm9v\xA0YmF", false, "foo"},

        // URL form: one character left over cannot hold a byte.
        {"Z", true, ""},
        {"Zm9vZ", true, "foo"},
        // Padding is not in the alphabet.
        {"Zg==", true, ""},
        {"Zm8=", true, ""},
        {"Zm9vYg==", true, "foo"},
        // Unused bits of the last group must be 0.
        {"Zh", true, ""},
        {"Zm9vZh", true, "foo"},
        {"Zm9vYmF", true, "foo"},
        {"Zm9vYmFyYmF", true, "foobar"},
        // Characters outside the alphabet; nothing is skipped.
        {"Zm 9v", true, ""},
        {"Zm9v\n", true, "foo"},
        {"Zm9vYmFy\r\n", true, "foobar"},
        {"Zm9v+/8", true, "foo"},
        {"Zm9v!", true, "foo"},
        {"Zm9v!m", true, "foo"},
        {"Zm9vY!m", true, "foo"},
    };
    for (const InvalidRow& row : rows) {
        SCOPED_TRACE(Printable(row.text) + (row.urlSafe ? " URL form" : " standard form"));
        Buffer out;
        FillWithGarbage(out);
        EXPECT_FALSE(Base64Coder::Decode(row.text.data(), row.text.size(), out, row.urlSafe, false));
        EXPECT_EQ(out.GetDataSize(), 0u);
        EXPECT_EQ(out.GetAllocatedSize(), 0u);
        EXPECT_EQ(out.GetDataPtr(), nullptr);

        FillWithGarbage(out);
        EXPECT_FALSE(Base64Coder::Decode(row.text.data(), row.text.size(), out, row.urlSafe, true));
        EXPECT_EQ(Contents(out), row.kept);

        FillWithGarbage(out);
        // These two take no keepPartial argument and leave the whole groups in the buffer when
        // they fail.
        const bool decoded = row.urlSafe ? Base64Coder::_DecodeBase64URL(row.text.data(), row.text.size(), out)
                                         : Base64Coder::_DecodeBase64(row.text.data(), row.text.size(), out);
        EXPECT_FALSE(decoded);
        EXPECT_EQ(Contents(out), row.kept);
    }
}

struct SpacedRow {
    std::string text;
    std::string bytes;
};

// Skipped characters may stand anywhere, even between two padding characters, and do not count
// towards the length. A text made of nothing else decodes to no bytes and is a success.
TEST(Base64Coder, StandardDecodingSkipsSpacesTabsAndLineEnds)
{
    const SpacedRow rows[] = {
        {"Zm9v YmFy", "foobar"},
        {" Zm9v\tYmFy\r\n", "foobar"},
        {"Z m 9 v", "foo"},
        {"Zm9v\r\nYg==\r\n", "foob"},
        {"Zg= =", "f"},
        {"\n\n\nZm8=", "fo"},
        {"Zm9vYmE\t=", "fooba"},
        {"   ", ""},
        {"\r\n", ""},
        {" \t\r\n", ""},
    };
    for (const SpacedRow& row : rows) {
        SCOPED_TRACE(Printable(row.text));
        for (bool keepPartial : {false, true}) {
            Buffer out;
            FillWithGarbage(out);
            ASSERT_TRUE(Base64Coder::Decode(row.text.data(), row.text.size(), out, false, keepPartial));
            EXPECT_EQ(Contents(out), row.bytes);
        }
    }
}

// Long texts decode group by group straight from the text until a space or
// a character outside the alphabet comes; what follows must give the same
// result as the text without its spaces, wherever they lie.
TEST(Base64Coder, LongTextsDecodeTheSameWhereverTheirSpacesLie)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(38);
    std::string bytes(600, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    // 600 bytes are 200 whole groups, hence 800 characters and no padding.
    const std::string plain = ReferenceEncode(bytes, false);
    ASSERT_EQ(plain.size(), 800u);
    // Each full line takes 76 characters and a two-character break, so line n, counted from 0,
    // starts at 78 * n.
    const std::string lines = ReferenceEncode(bytes, false, 19);
    // Both helpers take the text by value, so plain and lines stay unchanged for the other rows.
    auto inserted = [&](std::string text, size_t at, const char* what) { return text.insert(at, what); };
    auto replaced = [&](std::string text, size_t at, char c) {
        text[at] = c;
        return text;
    };
    // The kept sizes follow from the position of the bad character. Index 400 lies in group 100,
    // after 100 groups of 3 bytes, so 300 remain. In the lines, index 4 * 78 + 10 comes after four
    // lines of 57 bytes and two more groups, 234 in all. Where an added "A" makes 801 characters
    // without the spaces, the length check fails first and nothing is kept, whatever else is
    // wrong.
    const struct {
        const char* name;
        std::string text;
        bool decoded;
        size_t kept;  // bytes kept on failure
    } rows[] = {
        {"no spaces", plain, true, 600},
        {"lines of 19 groups", lines, true, 600},
        {"a space between groups far from the start", inserted(plain, 700, " "), true, 600},
        {"a tab inside a group far from the start", inserted(plain, 701, "\t"), true, 600},
        {"spaces inside the last group", inserted(inserted(plain, 799, " "), 797, "\n"), true, 600},
        {"a space in the first line only", inserted(plain, 3, " "), true, 600},
        {"an outside character in group 100", replaced(plain, 400, '!'), false, 300},
        {"an outside character, then a space", inserted(replaced(plain, 400, '!'), 700, " "), false, 300},
        {"an outside character, then spaces and a length that is not whole",
         inserted(replaced(plain, 400, '!') + "A", 700, " "), false, 0},
        {"a text whose spaces leave a length that is not whole", inserted(plain, 700, " A"), false, 0},
        {"an outside character in the fifth line", replaced(lines, 4 * 78 + 10, '*'), false, 4 * 57 + 6},
        {"padding in the middle of the lines", replaced(lines, 78 + 3, '='), false, 57},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Buffer out;
        FillWithGarbage(out);
        const bool decoded = Base64Coder::Decode(row.text.data(), row.text.size(), out, false, true);
        EXPECT_EQ(decoded, row.decoded);
        // On success kept is 600, so the same comparison covers the complete result.
        EXPECT_EQ(Contents(out), bytes.substr(0, row.kept));
        if (decoded) {
            // Three bytes a group of the text without spaces, and one more.
            EXPECT_EQ(out.GetAllocatedSize(), 601u);
        }
    }
}

TEST(Base64Coder, KeepPartialDoesNotChangeASuccess)
{
    const std::string text = "Zm9vYmFyZm9vYg==";
    Buffer kept;
    Buffer plain;
    ASSERT_TRUE(Base64Coder::Decode(text.data(), text.size(), kept, false, true));
    ASSERT_TRUE(Base64Coder::Decode(text.data(), text.size(), plain, false, false));
    EXPECT_EQ(Contents(kept), "foobarfoob");
    EXPECT_EQ(Contents(plain), "foobarfoob");
}

// Lengths are in bytes and lineLength in groups. The text size includes the breaks written, and
// allocated is the room reserved, which can be larger.
struct WrapRow {
    size_t length;
    int32 lineLength;
    bool urlSafe;
    size_t textSize;
    size_t allocated;
};

TEST(Base64Coder, LineBreaksComeAfterFullLinesButNotAtTheEnd)
{
    // The room is 4 characters a group plus 2 for every full line. For 115 bytes that is 39
    // groups, 156 characters, and two full lines, 4 more: 160. A text that ends on a full line
    // leaves the last 2 unused, as 57 bytes do with 76 of 78.
    const WrapRow rows[] = {
        // 19 groups make one full line: no break, but its room is reserved.
        {57, 19, false, 76, 78},
        {60, 19, false, 76 + 2 + 4, 82},
        {114, 19, false, 152 + 2, 156},
        {115, 19, false, 152 + 2 + 2 + 4, 160},
        {3, 1, false, 4, 6},
        {6, 1, false, 10, 12},
        {4, 1, false, 10, 12},
        {1, 1, false, 4, 6},
        {7, 2, false, 12 + 2, 14},
        // 0 or less: one line.
        {60, 0, false, 80, 80},
        {60, -5, false, 80, 80},
        // The URL form never wraps.
        {60, 19, true, 80, 80},
        {61, 1, true, 82, 84},
    };
    std::mt19937 random(57);
    for (const WrapRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.length) + " bytes, " + std::to_string(row.lineLength) + " groups a line" +
                     (row.urlSafe ? ", URL form" : ""));
        std::string bytes(row.length, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        Buffer out;
        FillWithGarbage(out);
        ASSERT_TRUE(Base64Coder::_Encode(bytes.data(), bytes.size(), out, row.lineLength, row.urlSafe));
        const std::string text = Contents(out);
        EXPECT_EQ(text.size(), row.textSize);
        EXPECT_EQ(out.GetAllocatedSize(), row.allocated);
        EXPECT_EQ(text, ReferenceEncode(bytes, row.urlSafe, row.lineLength));
        if (!row.urlSafe) {
            Buffer decoded;
            // Wrapped texts are decoded as they are, so this also checks that the decoder passes
            // over the coder's own line breaks.
            ASSERT_TRUE(Base64Coder::Decode(text.data(), text.size(), decoded, false, false));
            EXPECT_EQ(Contents(decoded), bytes);
        }
    }
}

// Spells out one case without the reference encoder. 60 bytes are 20 groups, so the break sits at
// 76 and one group follows it. Three bytes of 0xA5 split into the values 41, 26, 22 and 37, which
// are "paWl".
TEST(Base64Coder, SixtyBytesAtNineteenGroupsALine)
{
    const std::string bytes(60, '\xA5');
    Buffer out;
    ASSERT_TRUE(Base64Coder::_Encode(bytes.data(), bytes.size(), out, 19, false));
    const std::string text = Contents(out);
    ASSERT_EQ(text.size(), 82u);
    EXPECT_EQ(text.find_first_of("\r\n"), 76u);
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_EQ(text.substr(78), "paWl");
}

// The decoded bytes, or "failed".
std::string DecodedOrFailed(const std::string& text, bool urlSafe)
{
    Buffer out;
    // The word cannot be mistaken for a result here, since the callers decode at most three bytes.
    if (!Base64Coder::Decode(text.data(), text.size(), out, urlSafe, false))
        return "failed";
    return Contents(out);
}

TEST(Base64Coder, UnusedBitsOfTheLastGroupMustBeZero)
{
    // Every value of the last significant character, in both forms.
    for (uint8 value = 0; value < 64; ++value) {
        SCOPED_TRACE("value " + std::to_string(value));
        // After an "A", which is 0, the character gives its top two bits to the byte and the low
        // four go unused. Value 16 decodes to the byte 1, but 17 must fail.
        const std::string oneByte = (value & 0x0F) == 0 ? std::string(1, static_cast<char>(value >> 4)) : "failed";
        EXPECT_EQ(DecodedOrFailed(std::string("A") + kStandard[value] + "==", false), oneByte);
        EXPECT_EQ(DecodedOrFailed(std::string("A") + kURL[value], true), oneByte);

        // With two characters before it, the last one gives four bits to the second byte and
        // leaves two unused: value 4 makes the bytes 0 and 1, and 5 must fail.
        const std::string twoBytes = (value & 0x03) == 0 ? std::string{'\0', static_cast<char>(value >> 2)} : "failed";
        EXPECT_EQ(DecodedOrFailed(std::string("AA") + kStandard[value] + "=", false), twoBytes);
        EXPECT_EQ(DecodedOrFailed(std::string("AA") + kURL[value], true), twoBytes);

        // A whole last group has no unused bits.
        const std::string threeBytes = {'\0', '\0', static_cast<char>(value)};
        EXPECT_EQ(DecodedOrFailed(std::string("AAA") + kStandard[value], false), threeBytes);
        EXPECT_EQ(DecodedOrFailed(std::string("AAA") + kURL[value], true), threeBytes);
    }
}

TEST(Base64Coder, EmptyInput)
{
    const char bytes[] = "x";
    for (bool urlSafe : {false, true}) {
        SCOPED_TRACE(urlSafe ? "URL form" : "standard form");
        // With a length of 0 the pointer must not matter, so null and a real address give the same
        // empty success.
        for (const char* data : {static_cast<const char*>(nullptr), bytes}) {
            Buffer out;
            FillWithGarbage(out);
            EXPECT_TRUE(Base64Coder::_Encode(data, 0, out, 19, urlSafe));
            EXPECT_EQ(out.GetDataSize(), 0u);
            EXPECT_EQ(out.GetDataPtr(), nullptr);

            for (bool keepPartial : {false, true}) {
                FillWithGarbage(out);
                EXPECT_TRUE(Base64Coder::Decode(data, 0, out, urlSafe, keepPartial));
                EXPECT_EQ(out.GetDataSize(), 0u);
                EXPECT_EQ(out.GetDataPtr(), nullptr);
            }
        }
    }
}

// A null pointer is accepted for length 0 alone. The 8 passed to Decode is a whole number of
// groups, so the length itself gives no reason to fail, and keepPartial has nothing to keep.
TEST(Base64Coder, NullDataWithALengthFails)
{
    for (bool urlSafe : {false, true}) {
        SCOPED_TRACE(urlSafe ? "URL form" : "standard form");
        Buffer out;
        FillWithGarbage(out);
        EXPECT_FALSE(Base64Coder::_Encode(nullptr, 3, out, 0, urlSafe));
        EXPECT_EQ(out.GetDataSize(), 0u);
        EXPECT_EQ(out.GetDataPtr(), nullptr);

        for (bool keepPartial : {false, true}) {
            FillWithGarbage(out);
            EXPECT_FALSE(Base64Coder::Decode(nullptr, 8, out, urlSafe, keepPartial));
            EXPECT_EQ(out.GetDataSize(), 0u);
        }
    }
}

TEST(Base64Coder, LengthsWhoseTextCannotBeAddressedFail)
{
    constexpr size_t kLargest = std::numeric_limits<size_t>::max();
    // Neither call may read the data: the size check comes first.
    const char bytes[] = "abc";
    Buffer out;
    for (bool urlSafe : {false, true}) {
        FillWithGarbage(out);
        // Four characters for every three bytes would exceed the largest size, so the
        // multiplication must be caught rather than wrap to a small block.
        EXPECT_FALSE(Base64Coder::_Encode(bytes, kLargest, out, 0, urlSafe));
        EXPECT_EQ(out.GetDataSize(), 0u);
        EXPECT_EQ(out.GetDataPtr(), nullptr);
    }
    // The groups alone fit in a size; their line breaks do not.
    FillWithGarbage(out);
    // This length makes kLargest / 4 groups, whose four characters each still fit. At one group a
    // line every group also needs two characters for its break, and that sum overflows.
    EXPECT_FALSE(Base64Coder::_Encode(bytes, kLargest / 4 * 3, out, 1, false));
    EXPECT_EQ(out.GetDataPtr(), nullptr);
}

TEST(Base64Coder, AFailedAllocationFailsCleanly)
{
    // A buffer without a memory manager gets no block.
    Buffer out(nullptr);
    // The input is valid, so the failure comes from the missing block.
    EXPECT_FALSE(Base64Coder::_Encode("foo", 3, out, 0, false));
    EXPECT_EQ(out.GetDataPtr(), nullptr);
    for (bool urlSafe : {false, true}) {
        for (bool keepPartial : {false, true}) {
            EXPECT_FALSE(Base64Coder::Decode("Zm9v", 4, out, urlSafe, keepPartial));
            EXPECT_EQ(out.GetDataSize(), 0u);
            EXPECT_EQ(out.GetDataPtr(), nullptr);
        }
    }
}

TEST(Base64Coder, DecodingReplacesThePreviousContents)
{
    Buffer out;
    FillWithGarbage(out);
    ASSERT_TRUE(Base64Coder::Decode("Zg==", 4, out, false, false));
    EXPECT_EQ(Contents(out), "f");
    // The block holds three bytes a group and one more.
    EXPECT_EQ(out.GetAllocatedSize(), 4u);

    FillWithGarbage(out);
    // Six characters are one whole group and two left over, which count as a second group: 2 * 3 +
    // 1 makes the 7 below.
    ASSERT_TRUE(Base64Coder::Decode("Zm9vYg", 6, out, true, false));
    EXPECT_EQ(Contents(out), "foob");
    // The URL form keeps room for a last group of up to four characters.
    EXPECT_EQ(out.GetAllocatedSize(), 7u);
}

// Calls the inner loop directly. The dots are outside the alphabet, so success shows that reading
// starts at textPosition, and the output starts at 2 to show that outputPosition is respected too.
// Both positions are updated in place and carry over from one call to the next.
TEST(Base64Coder, DecodeQuadsMovesBothPositions)
{
    const char text[] = "....Zm9vYm!yZm9v";
    uint8 output[16] = {};

    size_t textPosition = 4;
    size_t outputPosition = 2;
    // Zero groups is a success that moves neither position.
    EXPECT_TRUE(Base64Coder::_DecodeQuads(Base64Coder::sBase64Inverse, text, 0, output, textPosition, outputPosition));
    EXPECT_EQ(textPosition, 4u);
    EXPECT_EQ(outputPosition, 2u);

    EXPECT_TRUE(Base64Coder::_DecodeQuads(Base64Coder::sBase64Inverse, text, 1, output, textPosition, outputPosition));
    EXPECT_EQ(textPosition, 8u);
    EXPECT_EQ(outputPosition, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output + 2), 3), "foo");

    // Stops just past the "!", after the last whole group.
    EXPECT_FALSE(Base64Coder::_DecodeQuads(Base64Coder::sBase64Inverse, text, 2, output, textPosition, outputPosition));
    // The "!" is at index 10, so the text position ends at 11, inside the group. The output
    // position stays at 5 because the unfinished group does not count.
    EXPECT_EQ(textPosition, 11u);
    EXPECT_EQ(outputPosition, 5u);

    textPosition = 12;
    outputPosition = 0;
    EXPECT_TRUE(
        Base64Coder::_DecodeQuads(Base64Coder::sBase64URLInverse, text, 1, output, textPosition, outputPosition));
    EXPECT_EQ(textPosition, 16u);
    EXPECT_EQ(outputPosition, 3u);
}

// Lengths from 0 to 300 cover every remainder of a division by 3 and, at 19 groups a line, texts
// that end exactly on a full line, such as 57 and 114 bytes.
TEST(Base64Coder, RandomBytesOfEveryLengthMakeTheRoundTrip)
{
    std::mt19937 random(4648);
    for (size_t length = 0; length <= 300; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string bytes(length, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        struct Form {
            bool urlSafe;
            int32 lineLength;
        };
        for (const Form form : {Form{false, 0}, Form{false, 19}, Form{false, 1}, Form{true, 0}}) {
            SCOPED_TRACE(form.urlSafe ? "URL form" : "standard form, " + std::to_string(form.lineLength));
            Buffer text;
            ASSERT_TRUE(Base64Coder::_Encode(bytes.data(), bytes.size(), text, form.lineLength, form.urlSafe));
            EXPECT_EQ(Contents(text), ReferenceEncode(bytes, form.urlSafe, form.lineLength));
            Buffer decoded;
            // Decodes the coder's own text, line breaks included, in the form that wrote it.
            ASSERT_TRUE(Base64Coder::Decode(static_cast<const char*>(text.GetDataPtr()), text.GetDataSize(), decoded,
                                            form.urlSafe, false));
            EXPECT_EQ(Contents(decoded), bytes);
        }
    }
}

TEST(Base64Coder, HexadecimalDigits)
{
    const unsigned char bytes[] = {0x00, 0xAF, 0x10};
    char text[6];
    // Two lowercase digits per byte, the high one first, and no terminator, so 3 bytes fill the 6
    // characters exactly and the string is built with its length.
    Base64Coder::_EncodeHexa(bytes, sizeof bytes, text);
    EXPECT_EQ(std::string(text, sizeof text), "00af10");

    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        // The third character is a guard: it must still be "?" after the two digits are written.
        char digits[3] = {'?', '?', '?'};
        Base64Coder::_EncodeHexa(&value, 1, digits);
        // snprintf adds a terminator, so this needs a third character although two are compared.
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02x", byte);
        EXPECT_EQ(std::string(digits, 2), std::string(expected, 2)) << "byte " << byte;
        EXPECT_EQ(digits[2], '?');
    }

    char untouched = '?';
    // No bytes means no writes, not even a terminator.
    Base64Coder::_EncodeHexa(bytes, 0, &untouched);
    EXPECT_EQ(untouched, '?');
}

}  // namespace
}  // namespace vemo
