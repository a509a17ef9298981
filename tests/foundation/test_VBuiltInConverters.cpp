// The converters the toolbox does itself: UTF-8, UTF-16 and UTF-32 in both
// byte orders, raw 32-bit units and wchar_t text, with malformed input and
// limited room.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbox/foundation/VBuiltInConverters.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;
using Units = std::u16string;

Units UnitsOf(const VString& text)
{
    // Takes the length from the string instead of looking for a terminator. The cast lets the
    // result be compared with u"" literals.
    return Units(reinterpret_cast<const char16_t*>(text.GetCPointer()), static_cast<size_t>(text.GetLength()));
}

struct DecodeRow {
    const char* name;
    Bytes bytes;
    // Counted in UTF-16 units, not bytes, so a character outside the BMP needs 2.
    int32 room;
    Units units;
    // Bytes consumed. Those after this point are left for the caller to offer again.
    size_t read;
    // False only when malformed input was replaced. Input cut at the end or a full output buffer
    // still gives true.
    bool result;
};

void CheckDecoding(VToUnicodeConverter& converter, const DecodeRow& row)
{
    UniChar out[64] = {};
    // The starting values 99 and -1 are ones no row expects, so an output the converter fails to
    // set is noticed.
    size_t read = 99;
    int32 written = -1;
    EXPECT_EQ(converter.Convert(row.bytes.data(), row.bytes.size(), &read, out, row.room, &written), row.result)
        << row.name;
    EXPECT_EQ(read, row.read) << row.name;
    EXPECT_EQ(Units(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(written)), row.units) << row.name;
}

TEST(VBuiltInConverters, UTF8Decoding)
{
    // A sequence that breaks off at the end may still be completed, so E2 82 alone is left unread
    // and is no error. Once a wrong byte follows, the valid start counts as one bad sequence: E2
    // 82 41 gives one U+FFFD and then 'A'. In E0 80 AF the 80 cannot follow E0 at all, so each of
    // the three bytes is replaced separately.
    const DecodeRow rows[] = {
        {"euro", {0xE2, 0x82, 0xAC}, 8, u"\u20AC", 3, true},
        {"cut at the end stays unread", {0xE2, 0x82}, 8, u"", 0, true},
        {"cut after text", {'a', 0xF0, 0x9F, 0x98}, 8, u"a", 1, true},
        {"pair", {0xF0, 0x9F, 0x98, 0x80}, 8, u"\U0001F600", 4, true},
        {"pair without room for both units", {0xF0, 0x9F, 0x98, 0x80}, 1, u"", 0, true},
        {"room for part", {'a', 'b', 'c'}, 2, u"ab", 2, true},
        {"no room", {'a'}, 0, u"", 0, true},
        {"no input", {}, 8, u"", 0, true},
        {"long ASCII", Bytes(40, 'x'), 64, Units(40, u'x'), 40, true},
        // Malformed input: U+FFFD per bad sequence, and false.
        {"stray trailing byte", {0xA9}, 8, u"\uFFFD", 1, false},
        {"overlong slash is not a slash", {0xC0, 0xAF}, 8, u"\uFFFD\uFFFD", 2, false},
        {"overlong three bytes", {0xE0, 0x80, 0xAF}, 8, u"\uFFFD\uFFFD\uFFFD", 3, false},
        {"overlong four bytes", {0xF0, 0x80, 0x80, 0xAF}, 8, u"\uFFFD\uFFFD\uFFFD\uFFFD", 4, false},
        {"surrogate code point", {0xED, 0xA0, 0x80}, 8, u"\uFFFD\uFFFD\uFFFD", 3, false},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 8, u"\uFFFD\uFFFD\uFFFD\uFFFD", 4, false},
        {"five-byte lead", {0xF8, 0x88, 0x80, 0x80, 0x80}, 8, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5, false},
        {"ASCII after a stray lead is kept", {0xE2, 'A', 'B'}, 8, u"\uFFFDAB", 3, false},
        {"ASCII inside a sequence is kept", {0xF0, 0x9F, '(', 0x80}, 8, u"\uFFFD(\uFFFD", 4, false},
        {"bad second trailing byte", {0xE2, 0x82, 0x41}, 8, u"\uFFFDA", 3, false},
        {"FF", {0xFF, 'a'}, 8, u"\uFFFDa", 2, false},
    };
    VToUnicodeConverter_UTF8 converter;
    for (const DecodeRow& row : rows)
        CheckDecoding(converter, row);
}

TEST(VBuiltInConverters, UTF8ConvertStringLeavesACutCharacterUnread)
{
    VToUnicodeConverter_UTF8 converter;
    VString text("x");
    size_t read = 0;
    // 'a' and C3 A9 are complete, which makes 3 bytes read; E2 82 is only the start of a
    // character. The result is appended to the "x" already in the string.
    const uint8 bytes[] = {'a', 0xC3, 0xA9, 0xE2, 0x82};
    EXPECT_TRUE(converter.ConvertString(bytes, sizeof(bytes), &read, text));
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(UnitsOf(text), u"xa\u00E9");
    // The rest comes with the next bytes.
    const uint8 more[] = {0xE2, 0x82, 0xAC, 'z'};
    // The caller has to pass the two unread bytes again in front of the new ones, as the converter
    // is given the whole sequence E2 82 AC here.
    EXPECT_TRUE(converter.ConvertString(more, sizeof(more), &read, text));
    EXPECT_EQ(UnitsOf(text), u"xa\u00E9\u20ACz");
}

TEST(VBuiltInConverters, UTF32Decoding)
{
    const DecodeRow littleEndian[] = {
        {"BMP", {0xAC, 0x20, 0, 0}, 8, u"\u20AC", 4, true},
        {"pair", {0x00, 0xF6, 0x01, 0x00}, 8, u"\U0001F600", 4, true},
        {"pair without room", {0x00, 0xF6, 0x01, 0x00}, 1, u"", 0, true},
        {"cut unit unread", {'a', 0, 0, 0, 'b', 0}, 8, u"a", 4, true},
        {"surrogate", {0x00, 0xD8, 0, 0, 'a', 0, 0, 0}, 8, u"\uFFFDa", 8, false},
        {"above U+10FFFF", {0x00, 0x00, 0x11, 0x00, 'x', 0, 0, 0}, 8, u"\uFFFDx", 8, false},
        {"no room", {'a', 0, 0, 0}, 0, u"", 0, true},
    };
    // The flag asks for bytes to be swapped relative to the machine. Pairing false with the
    // little-endian rows means these expectations hold on a little-endian host.
    VToUnicodeConverter_UTF32 native(false);
    for (const DecodeRow& row : littleEndian)
        CheckDecoding(native, row);
    // A bad unit is replaced as a whole, so four FF bytes give one U+FFFD, not four.
    const DecodeRow bigEndian[] = {
        {"BMP", {0, 0, 0x20, 0xAC}, 8, u"\u20AC", 4, true},
        {"pair", {0x00, 0x01, 0xF6, 0x00}, 8, u"\U0001F600", 4, true},
        {"surrogate", {0, 0, 0xDC, 0x00}, 8, u"\uFFFD", 4, false},
        {"far above", {0xFF, 0xFF, 0xFF, 0xFF}, 8, u"\uFFFD", 4, false},
    };
    VToUnicodeConverter_UTF32 swapped(true);
    for (const DecodeRow& row : bigEndian)
        CheckDecoding(swapped, row);
}

TEST(VBuiltInConverters, UTF16AndRawDecoding)
{
    VToUnicodeConverter_Null null;
    // Units are copied without checking surrogates, so the lone D83D passes through with a true
    // result. The odd fifth byte is half a unit and stays unread.
    CheckDecoding(null, {"native", {'a', 0, 0x3D, 0xD8, 'b'}, 8, u"a\xD83D", 4, true});
    CheckDecoding(null, {"room", {'a', 0, 'b', 0}, 1, u"a", 2, true});
    VToUnicodeConverter_Swap swap;
    CheckDecoding(swap, {"swapped", {0, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0}, 8, u"a\U0001F600", 6, true});
    VToUnicodeConverter_UTF32_Raw raw(false);
    // The raw converter drops the upper half of each unit: 0x000120AC becomes 20AC, where the
    // checking UTF-32 converter would make a surrogate pair. The ninth byte is an incomplete unit.
    CheckDecoding(raw, {"low 16 bits", {0xAC, 0x20, 0x01, 0x00, 'a', 0, 0, 0, 1}, 8, u"\u20ACa", 8, true});
    VToUnicodeConverter_UTF32_Raw rawSwapped(true);
    CheckDecoding(rawSwapped, {"big-endian", {0, 0, 0x20, 0xAC}, 8, u"\u20AC", 4, true});

    VString text("x");
    size_t read = 0;
    const uint8 bytes[] = {'a', 0, 'b', 0, 'c'};
    EXPECT_TRUE(null.ConvertString(bytes, sizeof(bytes), &read, text));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(UnitsOf(text), u"xab");
    // Read with swapped bytes, 'a' followed by 0 is the unit 0x6100. The text keeps growing
    // because each call appends.
    EXPECT_TRUE(swap.ConvertString(bytes, 4, &read, text));
    EXPECT_EQ(UnitsOf(text), u"xab\u6100\u6200");
    // The same four bytes form the single unit 0x00620061, whose low 16 bits are 'a'.
    EXPECT_TRUE(raw.ConvertString(bytes, 4, &read, text));
    EXPECT_EQ(UnitsOf(text), u"xab\u6100\u6200a");
}

struct EncodeRow {
    const char* name;
    Units units;
    // Counted in bytes here, while read below counts UTF-16 units, the reverse of DecodeRow.
    size_t room;
    Bytes bytes;
    int32 read;
};

void CheckEncoding(VFromUnicodeConverter& converter, const EncodeRow& row, bool result = true)
{
    uint8 out[64] = {};
    int32 read = -1;
    size_t written = 99;
    EXPECT_EQ(converter.Convert(reinterpret_cast<const UniChar*>(row.units.data()),
                                static_cast<int32>(row.units.size()), &read, out, row.room, &written),
              result)
        << row.name;
    EXPECT_EQ(read, row.read) << row.name;
    EXPECT_EQ(Bytes(out, out + written), row.bytes) << row.name;
}

TEST(VBuiltInConverters, UTF8Encoding)
{
    // A lone surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, and the result is still true,
    // unlike malformed input when decoding. Characters are written whole or not at all: with room
    // for 4 bytes, 'a' leaves 3, the pair needs 4, and so only one unit is read.
    const EncodeRow rows[] = {
        {"all lengths", u"a\u00E9\u20AC\U0001F600", 64, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, 5},
        {"lone high surrogate keeps the next character", Units{0xD800, u'A'}, 64, {0xEF, 0xBF, 0xBD, 'A'}, 2},
        {"lone high surrogate before a high one",
         Units{0xD800, 0xD83D, 0xDE00},
         64,
         {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80},
         3},
        {"lone low surrogate", Units{0xDC00, u'A'}, 64, {0xEF, 0xBF, 0xBD, 'A'}, 2},
        {"high surrogate at the end", Units{u'A', 0xD800}, 64, {'A', 0xEF, 0xBF, 0xBD}, 2},
        {"no half character", u"a\u20AC", 3, {'a'}, 1},
        {"no half pair", u"a\U0001F600", 4, {'a'}, 1},
        {"ASCII cut by the room", Units(20, u'q'), 9, Bytes(9, 'q'), 9},
        {"no room", u"abc", 0, {}, 0},
    };
    VFromUnicodeConverter_UTF8 converter;
    for (const EncodeRow& row : rows)
        CheckEncoding(converter, row);
    // A null destination counts without a limit.
    const Units text = u"a\u20AC\U0001F600";
    int32 read = 0;
    size_t written = 0;
    // The room of 0 is ignored when there is no destination. The lengths 1 + 3 + 4 add up to 8
    // bytes from 4 units, so a caller can size its buffer this way.
    EXPECT_TRUE(converter.Convert(reinterpret_cast<const UniChar*>(text.data()), 4, &read, nullptr, 0, &written));
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(read, 4);
}

TEST(VBuiltInConverters, UTF32AndUTF16Encoding)
{
    VFromUnicodeConverter_UTF32 native(false);
    CheckEncoding(native, {"pair", u"A\U0001F600", 64, {'A', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}, 3});
    CheckEncoding(native, {"lone surrogate", Units{0xDC00, u'A'}, 64, {0xFD, 0xFF, 0, 0, 'A', 0, 0, 0}, 2});
    // Seven bytes hold one 4-byte unit. This encoder reports the shortage as false, whereas the
    // UTF-8 and UTF-16 encoders stop early and return true.
    CheckEncoding(native, {"room", u"AB", 7, {'A', 0, 0, 0}, 1}, false);
    VFromUnicodeConverter_UTF32 swapped(true);
    CheckEncoding(swapped, {"big-endian", u"A\U0001F600", 64, {0, 0, 0, 'A', 0x00, 0x01, 0xF6, 0x00}, 3});
    VFromUnicodeConverter_Null null;
    CheckEncoding(null, {"native", u"A\u20AC", 3, {'A', 0}, 1});
    VFromUnicodeConverter_Swap swap;
    CheckEncoding(swap, {"swapped", u"A\u20AC", 64, {0, 'A', 0x20, 0xAC}, 2});
    VFromUnicodeConverter_UTF32_Raw raw(true);
    // Each unit is widened to 32 bits as it stands, so the lone D800 is kept and not replaced by
    // U+FFFD.
    CheckEncoding(raw, {"raw big-endian", Units{0xD800, u'A'}, 64, {0, 0, 0xD8, 0x00, 0, 0, 0, 'A'}, 2});
}

TEST(VBuiltInConverters, WideTextToUTF8)
{
    struct Row {
        const char* name;
        // The values 0x1F600 and 0x110000 need a 32-bit wchar_t, and the row with -1 is negative
        // only where the type is signed.
        std::vector<wchar_t> units;
        Bytes bytes;
        int32 read;
        bool result;
    };
    // Surrogate pairs are joined even though a wide unit could hold the code point directly. A
    // value above U+10FFFF is replaced and conversion goes on, but a negative one ends it: 'a' is
    // kept, one unit counts as read, and the result is false.
    const Row rows[] = {
        {"code points", {L'a', 0x20AC, 0x1F600}, {'a', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, 3, true},
        {"surrogate pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}, 2, true},
        {"lone surrogate keeps the next unit", {0xD800, L'a'}, {0xEF, 0xBF, 0xBD, 'a'}, 2, true},
        {"above U+10FFFF", {0x110000, L'a'}, {0xEF, 0xBF, 0xBD, 'a'}, 2, true},
        {"negative stops", {L'a', static_cast<wchar_t>(-1), L'b'}, {'a'}, 1, false},
    };
    VFromUnicodeConverter_UTF8 converter;
    for (const Row& row : rows) {
        uint8 out[32];
        int32 read = 0;
        size_t written = 0;
        EXPECT_EQ(converter.ConvertFrom_wchar(row.units.data(), static_cast<int32>(row.units.size()), &read, out,
                                              sizeof(out), &written),
                  row.result)
            << row.name;
        EXPECT_EQ(read, row.read) << row.name;
        EXPECT_EQ(Bytes(out, out + written), row.bytes) << row.name;
    }
}

TEST(VBuiltInConverters, SizesAndValidity)
{
    EXPECT_EQ(VFromUnicodeConverter_Null().GetCharSize(), 2);
    EXPECT_EQ(VFromUnicodeConverter_Swap().GetCharSize(), 2);
    EXPECT_EQ(VFromUnicodeConverter_UTF32(false).GetCharSize(), 4);
    EXPECT_EQ(VFromUnicodeConverter_UTF32_Raw(false).GetCharSize(), 4);
    EXPECT_EQ(VFromUnicodeConverter_UTF8().GetCharSize(), 1);
    // The Void converters report a size as well, although IsValid is false for them, so a size
    // does not show that a converter can be used.
    EXPECT_EQ(VFromUnicodeConverter_Void().GetCharSize(), 2);
    EXPECT_EQ(VToUnicodeConverter_Void().GetCharSize(), 1);
    EXPECT_EQ(VToUnicodeConverter_UTF8().GetCharSize(), 2);
    EXPECT_FALSE(VToUnicodeConverter_Void().IsValid());
    EXPECT_FALSE(VFromUnicodeConverter_Void().IsValid());
    EXPECT_TRUE(VToUnicodeConverter_UTF8().IsValid());
    // Made with one reference, freed by the last release.
    auto* converter = new VToUnicodeConverter_UTF8();
    EXPECT_EQ(converter->GetRefCount(), 1);
    EXPECT_EQ(converter->Retain(), 2);
    EXPECT_EQ(converter->Release(), 1);
    EXPECT_EQ(converter->Release(), 0);
}

}  // namespace
}  // namespace vemo
