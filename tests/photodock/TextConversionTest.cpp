// The plug-in's own UTF-8 and UTF-16 conversions.
#include <gtest/gtest.h>

#include <string>

#include "photodock/TextConversion.h"

namespace {

using photodock::Utf16ToUtf8;
using photodock::Utf8ToUtf16;

TEST(TextConversion, Utf8ToUtf16)
{
    // The bytes are a std::string so that a zero can sit inside: the five bytes of "ab\0cd" must
    // convert to "ab". The overlong rows spell a short character with too many bytes, as C0 AF
    // does for 0x2F, and F4 90 80 80 would be 0x110000, one past the last code point.
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
        std::u16string text;
    } rows[] = {
        {"ASCII", "title", true, u"title"},
        {"two, three and four bytes", "\xC3\xA9t\xE2\x82\xAC \xF0\x9F\x98\x80", true, u"\u00e9t\u20ac \U0001F600"},
        {"cut at the first zero", std::string("ab\0cd", 5), true, u"ab"},
        {"empty", "", true, u""},
        {"a continuation byte first", "\x80", false, u""},
        {"an overlong pair", "\xC0\xAF", false, u""},
        {"an overlong triple", "\xE0\x80\xAF", false, u""},
        {"an overlong quadruple", "\xF0\x80\x80\xAF", false, u""},
        {"a surrogate", "\xED\xA0\x80", false, u""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"a lead byte F5", "\xF5\x80\x80\x80", false, u""},
        {"cut short", "\xE2\x82", false, u""},
        {"no continuation", "\xE2(\xAC", false, u""},
    };
    for (const auto& row : rows) {
        // The preset text tells a refusal, which leaves it alone, from the valid empty row, which
        // must overwrite it with nothing.
        std::u16string out = u"kept";
        EXPECT_EQ(Utf8ToUtf16(row.bytes, out), row.valid) << row.what;
        EXPECT_EQ(out, row.valid ? row.text : u"kept") << row.what;
    }
}

TEST(TextConversion, Utf16ToUtf8)
{
    // In this direction a zero unit does not end the text: three units give three bytes.
    // Surrogates convert only as a high one followed directly by a low one.
    const struct {
        const char* what;
        std::u16string units;
        bool valid;
        std::string bytes;
    } rows[] = {
        {"ASCII and more", u"\u00e9t\u20ac \U0001F600", true, "\xC3\xA9t\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a zero unit is kept", std::u16string(u"a\0b", 3), true, std::string("a\0b", 3)},
        {"a lone high surrogate at the end", u"a\xD83D", false, ""},
        {"a high surrogate before a letter", u"\xD83Dx", false, ""},
        {"a lone low surrogate", u"\xDE00", false, ""},
    };
    for (const auto& row : rows) {
        std::string out = "kept";
        EXPECT_EQ(Utf16ToUtf8(row.units, out), row.valid) << row.what;
        EXPECT_EQ(out, row.valid ? row.bytes : "kept") << row.what;
    }
}

}  // namespace
