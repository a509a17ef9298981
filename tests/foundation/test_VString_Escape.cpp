// VString XML, JSON and Base64 text forms, splitting, joining, trimming and
// shape tests; XML output is read back by an XML 1.0 parser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "toolbox/foundation/Base64Coder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

using Units = std::u16string;

// The length is passed explicitly, so a NUL or a lone surrogate in the row reaches the string; a
// constructor that takes just a pointer would have to stop at the first zero unit. The cast relies
// on UniChar being a 16-bit unit like char16_t.
VString Make(const Units& units)
{
    return VString(reinterpret_cast<const UniChar*>(units.data()), static_cast<int32>(units.size()));
}

// Reads by length as well, so the comparisons below see units behind an embedded NUL and compare
// raw UTF-16 instead of a converted form in which a lone surrogate could get lost.
Units UnitsOf(const VString& s)
{
    return Units(reinterpret_cast<const char16_t*>(s.GetCPointer()), static_cast<size_t>(s.GetLength()));
}

// The text of the document's root element as an XML 1.0 parser reads it, or
// nothing when it refuses the document.
bool ParseXML(const VString& escaped, Units& text)
{
    // A function-local static runs its initializer once, on the first call, and Xerces must be
    // initialized before the first parser object is built.
    static const bool initialized = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)initialized;
    // The escaped text goes both into an attribute and into element content, so one parse tests
    // both places: a quote left unescaped would end the attribute early, and a bare "<" is refused
    // in either.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"" + to_string(escaped) + "\">" + to_string(escaped) + "</r>";
    xercesc::XercesDOMParser parser;
    // HandlerBase throws on a fatal error but ignores recoverable ones, which is why the code
    // below needs both the catch and the error count.
    xercesc::HandlerBase errors;
    parser.setErrorHandler(&errors);
    // The source refers to the bytes of the document string without copying them, so that string
    // has to outlive the parse.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(), "test");
    try {
        parser.parse(source);
    } catch (...) {
        return false;
    }
    if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr)
        return false;
    const xercesc::DOMElement* root = parser.getDocument()->getDocumentElement();
    const XMLCh* content = root->getTextContent();
    // The content is copied out here because the parser owns the DOM and frees it when this
    // function returns.
    text.assign(reinterpret_cast<const char16_t*>(content));
    const Units attribute(reinterpret_cast<const char16_t*>(root->getAttribute(u"a")));
    // Attribute and content are compared by length, not by text: a parser turns a literal tab or
    // line break in an attribute value into a space, so the two may differ there although the
    // escaping is right.
    return attribute.size() == text.size() || attribute.find(u'\t') != Units::npos ||
           attribute.find(u'\n') != Units::npos || attribute.find(u'\r') != Units::npos;
}

// A parser reads CR LF and a lone CR as LF.
Units XMLLineEnds(Units text)
{
    Units out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            // A CR LF pair gives one LF, so the LF of the pair is skipped. The bound keeps a CR at
            // the very end from looking past the text: "a\r\nb\r" becomes "a\nb\n".
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Units that XML 1.0 cannot carry, such as U+0001, U+FFFE or half a surrogate pair, become U+FFFD
// whatever the flag says. In these rows the flag matters for U+007F, which is written as "&#x7F;"
// when it is true and kept when it is false.
TEST(VStringEscape, ToXMLTable)
{
    struct Row {
        // Rows with a NUL inside give their unit count, since building from the bare literal would
        // cut the text at the NUL.
        Units text;
        bool controls;
        Units expected;
    } rows[] = {
        {u"a<b & \"c\"", false, u"a&lt;b &amp; &quot;c&quot;"},
        {u"it's", false, u"it&apos;s"},
        {u"plain", true, u"plain"},
        {u"\t\n\r", true, u"\t\n\r"},
        {Units(u"a\u0001b\u001Fc", 5), true, u"a\uFFFDb\uFFFDc"},
        {Units(u"a\u0001b", 3), false, u"a\uFFFDb"},
        {u"d\u007Fe", true, u"d&#x7F;e"},
        {u"d\u007Fe", false, u"d\u007Fe"},
        {Units(u"x\0<y", 4), false, u"x\uFFFD&lt;y"},
        {u"\U0001F600<", true, u"\U0001F600&lt;"},
        {Units(u"\xD800z", 2), true, u"\uFFFDz"},
        {Units(u"z\xDC00", 2), true, u"z\uFFFD"},
        {Units(u"\xFFFE\xFFFF", 2), true, u"\uFFFD\uFFFD"},
        {u"\u00e9\u0080", true, u"\u00e9\u0080"},
    };
    for (const Row& row : rows) {
        VString s = Make(row.text);
        s.TranscodeToXML(row.controls);
        EXPECT_EQ(UnitsOf(s), row.expected);
        Units parsed;
        EXPECT_TRUE(ParseXML(s, parsed));
        // What the parser reads back is what TranscodeFromXML gives.
        VString back(s);
        // The decoded text is the reference here, not the row's source: a replaced unit such as
        // U+0001 cannot come back. Line ends are folded because the parser turns the CR of
        // "\t\n\r" into LF while TranscodeFromXML keeps it.
        back.TranscodeFromXML();
        EXPECT_EQ(parsed, XMLLineEnds(UnitsOf(back)));
    }
}

TEST(VStringEscape, ToXMLKeepsTheBufferWhenNothingChanges)
{
    VString s(std::string(100, 'a').c_str());
    // Equal pointers before and after show that text without anything to escape or decode is left
    // in place and not rebuilt in a new block.
    const UniChar* before = s.GetCPointer();
    s.TranscodeToXML(true);
    EXPECT_EQ(s.GetCPointer(), before);
    s.TranscodeFromXML();
    EXPECT_EQ(s.GetCPointer(), before);
}

// The table decodes the five named entities and hexadecimal references with a lowercase "x";
// everything else, such as "&#65;", "&#X41;" or a reference without its semicolon, stays as
// literal text. Decoding is a single pass: "&amp;lt;" gives "&lt;" and not "<".
TEST(VStringEscape, FromXMLTable)
{
    struct Row {
        // Leading zeros do not count against a reference, so "&#x0000000000041;" is "A", but a
        // number above 0x10FFFF stays as text and must not wrap round to a small one. "&#x1F600;"
        // yields two units, the pair D83D DE00.
        Units text;
        Units expected;
    } rows[] = {
        {u"&apos;", u"'"},
        {u"&#x41;", u"A"},
        {u"&#x41;&#x42;", u"AB"},
        {u"&#X41;", u"&#X41;"},
        {u"&#65;", u"&#65;"},
        {u"&#x;", u"&#x;"},
        {u"&#x0;", u"&#x0;"},
        {u"&#x4G;", u"&#x4G;"},
        {u"&#x41", u"&#x41"},
        {u"&amp;lt;", u"&lt;"},
        {u"&lt;&gt;&quot;&amp;", u"<>\"&"},
        {u"&am", u"&am"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#x10000;", u"\U00010000"},
        {u"&#x10FFFF;", u"\U0010FFFF"},
        {u"&#x110000;", u"&#x110000;"},
        // References to surrogate code points stay as they stand.
        {u"&#xD800;", u"&#xD800;"},
        {u"&#xDFFF;", u"&#xDFFF;"},
        {u"&#xDBFF;&#xDC00;", u"&#xDBFF;&#xDC00;"},
        {u"&#xD7FF;&#xE000;", u"\uD7FF\uE000"},
        {u"&#x0000000000041;", u"A"},
        {u"&#xFFFFFFFFFFFF41;", u"&#xFFFFFFFFFFFF41;"},
        {Units(u"a\0&amp;b", 8), Units(u"a\0&b", 4)},
    };
    for (const Row& row : rows) {
        VString s = Make(row.text);
        s.TranscodeFromXML();
        // The message is built from the row again because s has been decoded in place by now.
        EXPECT_EQ(UnitsOf(s), row.expected) << to_string(Make(row.text));
    }
}

TEST(VStringEscape, XMLRoundTrips)
{
    const Units texts[] = {u"<tag attr=\"v\">it's & done</tag>", u"\U0001F600 astral \u00e9", u"tab\tline\nret\r",
                           u"del\u007F"};
    for (const Units& text : texts) {
        const VString source = Make(text);
        VString xml;
        source.GetXMLString(xml, 0);
        VString back;
        // Decoding must restore the source unit for unit, the CR included.
        EXPECT_TRUE(back.FromXMLString(xml));
        EXPECT_EQ(UnitsOf(back), text);
        Units parsed;
        EXPECT_TRUE(ParseXML(xml, parsed));
        // The parser's reading differs from the source in its line ends alone: "ret\r" is read as
        // "ret\n".
        EXPECT_EQ(parsed, XMLLineEnds(text));
    }
}

TEST(VStringEscape, ToJSONTable)
{
    struct Row {
        Units text;
        uint32 options;
        Units expected;
    } rows[] = {
        {u"a\"b\\c\nd", 0x01, u"\"a\\\"b\\\\c\\nd\""},
        {u"\u001F", 0, u"\\u001F"},
        {u"\b\t\f\r", 0, u"\\b\\t\\f\\r"},
        {u"a&b'c", 0x400, u"a\\u0026b\\u0027c"},
        {u"a&b'c", 0, u"a&b'c"},
        {u"a\"\n", 0x11, u"\"a\"\n\""},
        {u"a\"\n", 0x10, u"a\"\n"},
        {u"/\u00e9\U0001F600", 0, u"/\u00e9\U0001F600"},
        {u"\u007F", 0, u"\\u007F"},
        {Units(u"\0", 1), 0, u"\\u0000"},
        {u"", 0x01, u"\"\""},
    };
    for (const Row& row : rows) {
        // The old content shows that the result replaces the output string and is not appended to
        // it.
        VString out("old");
        EXPECT_EQ(Make(row.text).GetJSONString(out, row.options), VE_OK);
        EXPECT_EQ(UnitsOf(out), row.expected);
        if ((row.options & 0x10) == 0 && (row.options & 0x01) == 0) {
            VString back;
            EXPECT_EQ(back.FromJSONString(out, 0), VE_OK);
            EXPECT_EQ(UnitsOf(back), row.text);
        }
    }
    VString self(u"a\"b");
    // Source and output are the same object, so the three source units must be read before the six
    // units of the result overwrite them.
    self.GetJSONString(self, 0x01);
    EXPECT_EQ(UnitsOf(self), u"\"a\\\"b\"");
}

// Decoding is lenient about simple escapes: an unknown one loses its backslash ("\x" gives "x")
// and a lone backslash at the end is dropped. Option 0x10 turns decoding off. An escaped surrogate
// pair gives the two units of one character.
TEST(VStringEscape, FromJSONTable)
{
    struct Row {
        Units text;
        uint32 options;
        Units expected;
    } rows[] = {
        {u"\\u00e9", 0, u"\u00e9"},
        {u"\\x", 0, u"x"},
        {u"ab\\", 0, u"ab"},
        {u"\\\"\\\\\\/", 0, u"\"\\/"},
        {u"\\b\\f\\n\\r\\t", 0, u"\b\f\n\r\t"},
        {u"\\uD83D\\uDE00", 0, u"\U0001F600"},
        {u"\\u00E9\\u00e9", 0, u"\u00e9\u00e9"},
        {u"\"q\"", 0, u"\"q\""},
        {u"\\n", 0x10, u"\\n"},
    };
    for (const Row& row : rows) {
        VString s;
        EXPECT_EQ(s.FromJSONString(Make(row.text), row.options), VE_OK);
        EXPECT_EQ(UnitsOf(s), row.expected);
    }
    // An escape with "u" needs four hexadecimal digits. These rows have none, too few, or a wrong
    // one among them.
    const Units bad[] = {u"\\uZZZZ", u"a\\u12", u"\\u12G4", u"\\u"};
    for (const Units& text : bad) {
        VString s("kept");
        EXPECT_EQ(s.FromJSONString(Make(text), 0), VE_INVALID_PARAMETER);
        EXPECT_EQ(to_string(s), "kept");
        // Clears the current task's errors so that nothing from a refused row reaches a later
        // check of the last error.
        VTask::FlushErrors();
    }
}

TEST(VStringEscape, JSONValues)
{
    VJSONValue value;
    VString("txt").GetJSONValue(value, 0);
    EXPECT_TRUE(value.IsString());
    // VString(true) builds a null string and not the text "true", so the value must become JSON
    // null, replacing the string left in it by the lines above.
    VString(true).GetJSONValue(value, 0);
    EXPECT_TRUE(value.IsNull());
    VString s("x");
    s.FromJSONValue(VJSONValue(JSON_null));
    EXPECT_TRUE(s.IsNull());
    // s is null at this point; taking a number must both store its text and end the null state.
    s.FromJSONValue(VJSONValue(2.5));
    EXPECT_EQ(to_string(s), "2.5");
    EXPECT_FALSE(s.IsNull());
}

// A leading digit gets an underscore in front of it, and characters that do not fit are dropped,
// not replaced: "2nd-item" becomes "_2nditem". "$" and "_" stay, while the accented letters go.
TEST(VStringEscape, CleanJSName)
{
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {{"2nd-item", "_2nditem"}, {"", ""}, {"$a_b c", "$a_bc"}, {"\xC3\xA9t\xC3\xA9", "t"}};
    for (const Row& row : rows) {
        VString out("old");
        VString(row.text).GetCleanJSName(out);
        EXPECT_EQ(to_string(out), row.expected);
    }
}

TEST(VStringEscape, Base64)
{
    VString s;
    ASSERT_TRUE(s.EncodeBase64("hello", 5, false));
    EXPECT_EQ(to_string(s), "aGVsbG8=");
    // The last argument selects the URL alphabet and leaves out padding. FB FF splits into the
    // six-bit values 62, 63 and 60, hence "-", "_" and "8".
    ASSERT_TRUE(s.EncodeBase64("\xFB\xFF", 2, true));
    EXPECT_EQ(to_string(s), "-_8");
    VString text("h\u00e9");
    // The in-place form first converts the text to the given character set: "h" and the accented
    // letter are the three bytes 68 C3 A9, which fill one group of four characters without
    // padding.
    ASSERT_TRUE(text.EncodeBase64(VTC_UTF_8, false));
    EXPECT_EQ(to_string(text), "aMOp");
    ASSERT_TRUE(text.DecodeBase64(VTC_UTF_8, false));
    EXPECT_EQ(to_string(text), "h\u00e9");
    VString empty;
    // Empty text counts as success in both directions and not as a failure to produce output.
    EXPECT_TRUE(empty.EncodeBase64(VTC_UTF_8));
    EXPECT_TRUE(empty.DecodeBase64(VTC_UTF_8));
    EXPECT_TRUE(empty.IsEmpty());

    VString bad("aGV\u00e9");
    VMemoryBuffer<> out;
    // The accented letter lies outside the Base64 alphabet. The buffer overload returns false and
    // also leaves an error on the task, which is checked before the flush removes it.
    EXPECT_FALSE(bad.DecodeBase64(out));
    EXPECT_EQ(VTask::GetLastError(), MakeVError(kSIGNATURE_VEMO, 210));
    VTask::FlushErrors();
    VString broken("a*b=");
    EXPECT_FALSE(broken.DecodeBase64(VTC_UTF_8));
    // When in-place decoding fails, the string still holds its encoded text.
    EXPECT_EQ(to_string(broken), "a*b=");

    const uint8 bytes[] = {0x00, 0xAF, 0x10};
    // Each byte gives two lowercase digits, so the zero byte is kept as "00" and the result is
    // twice as long as the input.
    Base64Coder::DO_EncodeChecksumHexa(bytes, 3, s);
    EXPECT_EQ(to_string(s), "00af10");
    Base64Coder::DO_EncodeChecksumBase64(bytes, 3, s);
    EXPECT_EQ(to_string(s), "AK8Q");
    // s still holds "AK8Q" here, so a zero byte count must clear the output and not just leave it
    // alone.
    Base64Coder::DO_EncodeChecksumHexa(bytes, 0, s);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(VStringEscape, SplitByUnit)
{
    struct Row {
        const char* text;
        bool keepEmpty;
        // Trimming comes before the test for empty pieces: " , " with trimming on and empty pieces
        // off yields nothing at all.
        bool trim;
        std::vector<std::string> pieces;
        // Tells whether the separator occurred, not whether there are pieces: " , " finds it and
        // gives none, while "abc" does not find it and gives one.
        bool found;
    } rows[] = {
        {",a,,b,", false, false, {"a", "b"}, true},
        {",a,,b,", true, false, {"", "a", "", "b", ""}, true},
        {"a , b", false, true, {"a", "b"}, true},
        {"abc", true, false, {"abc"}, false},
        {"", true, false, {""}, false},
        {"", false, false, {}, false},
        {",", true, false, {"", ""}, true},
        {" , ", false, true, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The stale entry proves that the vector is emptied before the pieces go in.
        std::vector<VString> out{VString("stale")};
        EXPECT_EQ(VString(row.text).GetSubStrings(u',', out, row.keepEmpty, row.trim), row.found);
        std::vector<std::string> pieces;
        for (const VString& piece : out)
            pieces.push_back(to_string(piece));
        EXPECT_EQ(pieces, row.pieces);
        // The same pieces into a string array, emptied first.
        VArrayString array;
        array.AppendString(VString("stale"));
        array.AppendString(VString("older"));
        EXPECT_EQ(VString(row.text).GetSubStrings(u',', array, row.keepEmpty, row.trim), row.found);
        std::vector<std::string> elements;
        // VArrayString counts its elements from 1, so the loop includes GetCount() itself.
        for (int32 i = 1; i <= array.GetCount(); ++i) {
            VString element;
            array.GetString(element, i);
            elements.push_back(to_string(element));
        }
        EXPECT_EQ(elements, row.pieces);
    }
}

// An empty separator leaves the text whole. Empty text gives no pieces even when empty ones are
// kept, unlike the split by unit above, which gives one.
TEST(VStringEscape, SplitByText)
{
    struct Row {
        const char* text;
        const char* separator;
        bool keepEmpty;
        std::vector<std::string> pieces;
    } rows[] = {
        {"a::b::c", "::", false, {"a", "b", "c"}},
        {"::a::::b::", "::", true, {"", "a", "", "b", ""}},
        {"::a::::b::", "::", false, {"a", "b"}},
        {"abc", "", true, {"abc"}},
        {"", "::", true, {}},
        {"aXbxc", "x", false, {"a", "b", "c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<VString> out;
        // With these arguments the separator is matched without regard to case: "aXbxc" is cut at
        // both "X" and "x".
        VString(row.text).GetSubStrings(VString(row.separator), out, row.keepEmpty, false, false);
        std::vector<std::string> pieces;
        for (const VString& piece : out)
            pieces.push_back(to_string(piece));
        EXPECT_EQ(pieces, row.pieces);
    }
}

TEST(VStringEscape, Join)
{
    VString s("old");
    // Joining nothing succeeds and clears the old text.
    EXPECT_TRUE(s.Join({}, VString(", ")));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.Join({VString("one")}, VString(", ")));
    EXPECT_EQ(to_string(s), "one");
    // An empty item still gets its separators, which gives the double slash.
    EXPECT_TRUE(s.Join({VString("a"), VString(""), VString("c")}, u'/'));
    EXPECT_EQ(to_string(s), "a//c");
    // An item may be the string itself.
    EXPECT_TRUE(s.Join({s, VString("z"), s}, VString("+")));
    EXPECT_EQ(to_string(s), "a//c+z+a//c");
    std::vector<VString> pieces;
    // Splitting with empty pieces kept and no trimming is the exact inverse of joining with the
    // same unit, so the text must survive both.
    s.GetSubStrings(u'+', pieces, true, false);
    VString joined;
    joined.Join(pieces, u'+');
    EXPECT_EQ(to_string(joined), to_string(s));
}

TEST(VStringEscape, TrimAndWhiteSpace)
{
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {{"xxaxbxx", "axb"}, {"xxx", ""}, {"", ""}, {"abc", "abc"}, {"xa", "a"}};
    for (const Row& row : rows) {
        VString s(row.text);
        // Trimming works from both ends and stops at the first other unit, so the "x" inside "axb"
        // stays.
        s.TrimUniChar(u'x');
        EXPECT_EQ(to_string(s), row.expected);
    }
    VString s("\tab  ");
    int32 leading = -1;
    int32 trailing = -1;
    // The two counters report what was removed at each end: one tab in front and two spaces
    // behind.
    s.RemoveWhiteSpaces(true, true, &leading, &trailing, nullptr, false);
    EXPECT_EQ(leading, 1);
    EXPECT_EQ(trailing, 2);
    EXPECT_EQ(to_string(s), "ab");
    VString only("   ");
    // Just the leading side is trimmed here, yet a string made of spaces is emptied, and the three
    // spaces count as leading.
    only.RemoveWhiteSpaces(true, false, &leading, nullptr);
    EXPECT_EQ(leading, 3);
    EXPECT_TRUE(only.IsEmpty());
    VString cased("Abc\u00e9");
    // The accented letter shows that the case mapping goes beyond ASCII in both directions.
    cased.ToUpperCase();
    EXPECT_EQ(to_string(cased), "ABC\u00c9");
    cased.ToLowerCase();
    EXPECT_EQ(to_string(cased), "abc\u00e9");
}

TEST(VStringEscape, Shapes)
{
    EXPECT_TRUE(VString("2024-01-31").IsISODate());
    // Month and day need two digits, so a short month fails although it reads as a date.
    EXPECT_FALSE(VString("2024-1-31").IsISODate());
    EXPECT_FALSE(VString("2024/01/31").IsISODate());
    EXPECT_TRUE(VString("!!2024-01-31!!").IsNonAmbigousDate());
    // This has as many units as the accepted form, but its marks are split one and three instead
    // of two and two, so checking the length alone would let it through.
    EXPECT_FALSE(VString("!2024-01-31!!!").IsNonAmbigousDate());
    EXPECT_TRUE(VString("").IsStringValid());
    EXPECT_TRUE(VString(std::string(300, 'q').c_str()).IsStringValid());
    char buffer[8];
    int size = sizeof buffer;
    // The size goes in as the capacity in bytes and comes back as the bytes used. Six units need
    // 12 bytes and 8 fit, so the dump stops after "abcd"; "c" is at offset 4 because each unit
    // takes two bytes, low byte first.
    EXPECT_EQ(VString("abcdef").DebugDump(buffer, size), VTC_UTF_16);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[4], 'c');
}

}  // namespace
}  // namespace vemo
