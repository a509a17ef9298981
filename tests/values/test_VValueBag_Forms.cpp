// The XML and JSON text forms of bags and the typed reading of XML texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

// Adopt takes over the reference a new bag starts with instead of adding one, so the bag is freed
// with its last VRefPtr.
VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

std::string XML(const VValueBag& bag, const char* name, bool indent)
{
    VString text;
    bag.DumpXML(text, name, indent);
    return to_string(text);
}

std::string JSON(const VValueBag& bag, uint32 options = 0)
{
    VString text;
    EXPECT_EQ(bag.GetJSONString(text, options), VE_OK);
    return to_string(text);
}

VRefPtr<VValueBag> RootWithItems()
{
    VRefPtr<VValueBag> root = NewBag();
    root->SetLong("a", 1);
    for (int32 b : {2, 3}) {
        VRefPtr<VValueBag> item = NewBag();
        item->SetLong("b", b);
        root->AddElement("item", item.Get());
    }
    return root;
}

TEST(VValueBagXML, EmptyAndNested)
{
    EXPECT_EQ(XML(*NewBag(), "a", false), "<a/>");
    EXPECT_EQ(XML(*NewBag(), "a", true), "<a/>");
    VRefPtr<VValueBag> root = RootWithItems();
    EXPECT_EQ(XML(*root, "root", true), "<root a=\"1\">\n\t<item b=\"2\"/>\n\t<item b=\"3\"/>\n</root>");
    // Turning indent off drops the tabs and the break before the closing tag, but the break before
    // each child stays.
    EXPECT_EQ(XML(*root, "root", false), "<root a=\"1\">\n<item b=\"2\"/>\n<item b=\"3\"/></root>");
}

TEST(VValueBagXML, TextContent)
{
    // Markup characters or a line break between letters put the text into a CDATA section. A
    // section cannot contain "]]>", so it is closed before that sequence, "]]" goes out as plain
    // text and a new section starts with ">". Control characters such as \x01 are dropped before
    // that search, so the last row turns into "<]]>" and has to be split too.
    const struct {
        const char* content;
        bool indent;
        const char* xml;
    } rows[] = {
        {"letters", false, "<a>letters</a>"},
        {"x<y", false, "<a><![CDATA[x<y]]></a>"},
        {"x]]>y", false, "<a><![CDATA[x]]>]]<![CDATA[>y]]></a>"},
        {"a]]>]]>b", false, "<a><![CDATA[a]]>]]<![CDATA[>]]>]]<![CDATA[>b]]></a>"},
        {"\n\t", true, "<a>\n</a>"},
        {"two\nlines", false, "<a><![CDATA[two\nlines]]></a>"},
        {"  ", false, "<a>  </a>"},
        {"bell\x07here", false, "<a>bellhere</a>"},
        {"<\x01]]\x02>", false, "<a><![CDATA[<]]>]]<![CDATA[>]]></a>"},
    };
    for (const auto& row : rows) {
        VRefPtr<VValueBag> bag = NewBag();
        bag->SetString("<>", row.content);
        EXPECT_EQ(XML(*bag, "a", row.indent), row.xml) << row.content;
    }
    // A special character after a zero character still gets its section.
    const UniChar zeroFirst[] = {u'a', 0, u'<', u'b'};
    VRefPtr<VValueBag> zero = NewBag();
    zero->SetString("<>", VString(zeroFirst, 4));
    EXPECT_EQ(XML(*zero, "a", false), "<a><![CDATA[a<b]]></a>");

    VRefPtr<VValueBag> bag = RootWithItems();
    bag->SetString("<>", "t");
    // The bag's text follows the child elements. No line break is put before the closing tag, as
    // it would become part of the text.
    EXPECT_EQ(XML(*bag, "root", true), "<root a=\"1\">\n\t<item b=\"2\"/>\n\t<item b=\"3\"/>t</root>");
}

TEST(VValueBagXML, MarkersNamesAndValuesStayWellFormed)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetBool("____objectunic", true);
    bag->SetString("____property_name_in_jsarray", "p");
    // An XML parser turns literal tabs and line breaks in attribute values into spaces, so they
    // are written as character references. \x01 is not allowed in XML and becomes U+FFFD here,
    // while element text drops it.
    bag->SetString("q", "say \"<&>\"\ttab\nline\rret\x01");
    // An element may not have two attributes of one name. This one and the next both come out as
    // bad_x0020_name, so only the first, with the value 1, is written.
    bag->SetString("bad name", "1");
    bag->SetString("bad_x0020_name", "2");  // the escaped form of the one before
    // An empty name becomes "_". A name may not start with a digit either, so "1st" becomes
    // _x0031_st, 0x31 being the code of "1".
    bag->SetString("", "3");
    bag->SetString("1st", "4");
    bag->SetAttribute("blob", VBlobWithPtr("<&", 2));
    VRefPtr<VValueBag> child = NewBag();
    bag->AddElement("a/b", child.Get());
    const std::string xml = XML(*bag, "r<", false);
    EXPECT_EQ(
        xml,
        "<r_x003C_ q=\"say &quot;&lt;&amp;&gt;&quot;&#9;tab&#10;line&#13;ret\xef\xbf\xbd\" bad_x0020_name=\"1\" "
        "_=\"3\" _x0031_st=\"4\" blob=\"" +
            [&] {
                // The expected text comes from the blob itself and is then escaped, so the test
                // does not depend on how a blob is written as text.
                VString text;
                VBlobWithPtr("<&", 2).GetString(text);
                text.TranscodeToXML(false);
                return to_string(text);
            }() +
            "\">\n<a_x002F_b/></r_x003C_>");
}

TEST(VValueBagXML, NameWithoutListIsSkipped)
{
    VRefPtr<VValueBag> bag = NewBag();
    // This leaves a name with no list behind it. No element is written for it, but the bag no
    // longer counts as empty, so an opening and a closing tag appear instead of the short form.
    bag->SetElements("gone", nullptr);
    EXPECT_EQ(XML(*bag, "a", true), "<a>\n</a>");
}

TEST(VValueBagXML, NeedsEscapeSequence)
{
    static constexpr UniChar specials[] = {u'&', u'<'};
    // A tab needs escaping although it is not among the specials, unless the text is nothing but
    // white space: "a\tb" gives true, "\t\n " gives false.
    const struct {
        const char16_t* text;
        bool needed;
    } rows[] = {{u"plain", false}, {u"a&b", true}, {u"\t\n ", false}, {u"a\tb", true}, {u"x", false}};
    for (const auto& row : rows)
        EXPECT_EQ(
            VValueBag::NeedsEscapeSequence(VString(reinterpret_cast<const UniChar*>(row.text)), specials, specials + 2),
            row.needed);
    // The scan stops at a zero character.
    const UniChar withZero[] = {u'a', 0, u'&'};
    EXPECT_FALSE(VValueBag::NeedsEscapeSequence(VString(withZero, 3), specials, specials + 2));
}

TEST(VValueBagJSON, EmptyCompactAndPretty)
{
    EXPECT_EQ(JSON(*NewBag()), "{}");
    EXPECT_EQ(JSON(*NewBag(), 8), "\n{\n}");
}

TEST(VValueBagJSON, ElementsAsArraysOrObjects)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 1);
    VRefPtr<VValueBag> child = NewBag();
    child->SetLong("b", 2);
    bag->AddElement("x", child.Get());
    // A single child is written as an array by default. Option 0x20 or the ____objectunic marker
    // on the child makes it a plain object, and the marker itself is not written.
    EXPECT_EQ(JSON(*bag), "{\"a\":1,\"x\":[{\"b\":2}]}");
    EXPECT_EQ(JSON(*bag, 0x20), "{\"a\":1,\"x\":{\"b\":2}}");
    child->SetBool("____objectunic", true);
    EXPECT_EQ(JSON(*bag), "{\"a\":1,\"x\":{\"b\":2}}");
    EXPECT_EQ(JSON(*bag, 8), "\n{\n\t\"a\" : 1,\n\t\"x\" : \n\t{\n\t\t\"b\" : 2\n\t}\n}");
    child->RemoveAttribute("____objectunic");
    EXPECT_EQ(JSON(*bag, 8), "\n{\n\t\"a\" : 1,\n\t\"x\" : \n\t[\n\t\t{\n\t\t\t\"b\" : 2\n\t\t}\n\t]\n}");
}

TEST(VValueBagJSON, FakeArrayElementsCDataAndNull)
{
    VRefPtr<VValueBag> bag = NewBag();
    for (int32 v : {3, 4}) {
        VRefPtr<VValueBag> item = NewBag();
        // A child with this attribute stands for a bare array item: it is written as 3, not as an
        // object.
        item->SetLong("____FakeArrayElement", v);
        bag->AddElement("e", item.Get());
    }
    bag->SetString("<>", "text");
    // Packed values carry no null flag: only a value object can be null.
    bag->SetLong("n", 0);
    // Positions start at 1 and count attributes only, so "<>" is 1 and "n" is 2. The cast is
    // needed because the getter returns a const pointer.
    const_cast<VValueSingle*>(bag->GetNthAttribute(2, nullptr))->SetNull(true);
    bag->SetString("____property_name_in_jsarray", "hidden");
    // Attributes come before elements, so "e" is last although it was added first.
    EXPECT_EQ(JSON(*bag), "{\"__CDATA\":\"text\",\"n\":null,\"e\":[3,4]}");
}

TEST(VValueBagJSON, EveryKindGivesValidJSON)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetAttribute("blob", VBlobWithPtr("a\"b\\", 4));
    bag->SetString("s", "q\"\n");
    bag->SetReal("r", 1.5);
    bag->SetBool("t", true);
    VUUIDBuffer bytes;
    bag->SetAttribute("u", VUUID(bytes));
    const std::string text = JSON(*bag);
    VJSONValue parsed;
    // Parsing the text back checks that it is valid without fixing how blobs and UUIDs look. An
    // unescaped quote or backslash would fail here.
    EXPECT_EQ(VJSONImporter::ParseString(VString(text.c_str()), parsed, 0x3), VE_OK) << text;
    ASSERT_TRUE(parsed.IsObject());
    EXPECT_EQ(parsed.GetObject()->GetInternalProperties().size(), 5u);
    EXPECT_TRUE(parsed.GetProperty("blob").IsString());
}

TEST(VValueBagJSON, FromJSONStringAndValues)
{
    VRefPtr<VValueBag> bag = NewBag();
    EXPECT_EQ(bag->FromJSONString("{\"a\":1,\"r\":1.5,\"s\":\"t\",\"b\":true,\"o\":{\"c\":2},\"l\":[1,{\"d\":3}],"
                                  "\"__CDATA\":\"x\",\"z\":null}",
                                  0),
              VE_OK);
    int64 a = 0;
    EXPECT_TRUE(bag->GetLong8("a", a));
    // Positions follow the order in the text: a, r, s, b, __CDATA and z are 1 to 6, while o and l
    // become elements and take none. A whole number is read as VK_LONG8 even when it is small.
    EXPECT_EQ(bag->GetNthAttribute(1, nullptr)->GetValueInfo()->GetKind(), VK_LONG8);
    EXPECT_EQ(bag->GetNthAttribute(2, nullptr)->GetValueInfo()->GetKind(), VK_REAL);
    EXPECT_EQ(bag->GetNthAttribute(4, nullptr)->GetValueInfo()->GetKind(), VK_BOOLEAN);
    VString cdata;
    EXPECT_TRUE(bag->GetString("<>", cdata));
    EXPECT_EQ(to_string(cdata), "x");
    // A bare null is kept as a (null) string attribute.
    ASSERT_TRUE(bag->AttributeExists("z"));
    EXPECT_EQ(bag->GetNthAttribute(6, nullptr)->GetValueInfo()->GetKind(), VK_STRING);
    ASSERT_NE(bag->GetElements("o"), nullptr);
    // The marker records that "o" was an object and not an array, so that it is written back as
    // {"c":2} instead of [{"c":2}].
    EXPECT_TRUE(bag->GetElements("o")->GetNth(1)->AttributeExists("____objectunic"));
    EXPECT_EQ(
        JSON(*bag),
        "{\"a\":1,\"r\":1.5,\"s\":\"t\",\"b\":true,\"__CDATA\":\"x\",\"z\":\"\",\"o\":{\"c\":2},\"l\":[1,{\"d\":3}]}");

    VRefPtr<VValueBag> other = NewBag();
    EXPECT_NE(other->FromJSONString("[1,2]", 0), VE_OK);
    EXPECT_NE(other->FromJSONString("{oops", 0), VE_OK);
    EXPECT_TRUE(other->IsEmpty());

    VJSONValue value;
    EXPECT_EQ(bag->GetJSONValue(value, 0), VE_OK);
    ASSERT_TRUE(value.IsObject());
    EXPECT_EQ(value.GetProperty("s").IsString(), true);
    VRefPtr<VValueBag> back = NewBag();
    EXPECT_EQ(back->FromJSONValue(value), VE_OK);
    EXPECT_EQ(JSON(*back), JSON(*bag));

    VRefPtr<VValueBag> cyclic = NewBag();
    // The bag now holds a reference to itself. It has to be taken out again at the end, or the bag
    // would never be freed.
    cyclic->AddElement("self", cyclic.Get());
    EXPECT_NE(cyclic->GetJSONValue(value, 0), VE_OK);
    // The value still held the object from the earlier call; a failed conversion resets it.
    EXPECT_TRUE(value.IsUndefined());
    cyclic->RemoveElements("self");
}

TEST(VValueBag, ParseXMLValue)
{
    // 2147483647 is the largest VK_LONG, one more becomes VK_LONG8, and 9223372036854775808 is one
    // too many for 64 bits and stays a string. -2147483648 is read as VK_LONG8 although it would
    // fit into 32 bits. "0012" is a number, but the longer "0012345678901" keeps its zeros as a
    // string. The bytes e2 88 92 are the Unicode minus sign; the literal is split there so that
    // the 7 is not read as part of the hex escape. A null string means that only the kind is
    // checked.
    const struct {
        const char* text;
        ValueKind kind;
        const char* string;
    } rows[] = {
        {" 12 ", VK_LONG, "12"},
        {"1.5e3", VK_REAL, "1500"},
        {"2147483648", VK_LONG8, "2147483648"},
        {"2147483647", VK_LONG, "2147483647"},
        {"-2147483648", VK_LONG8, "-2147483648"},
        {"\xe2\x88\x92"
         "7",
         VK_LONG, "-7"},
        {"0012345678901", VK_STRING, "0012345678901"},
        {"0012", VK_LONG, "12"},
        {"9223372036854775807", VK_LONG8, "9223372036854775807"},
        {"9223372036854775808", VK_STRING, "9223372036854775808"},
        {"1.", VK_STRING, "1."},
        {"1e", VK_STRING, "1e"},
        {"1e+2", VK_REAL, "100"},
        {"TRUE", VK_STRING, "TRUE"},
        {"true", VK_BOOLEAN, nullptr},
        {"false", VK_BOOLEAN, nullptr},
        {"-true", VK_STRING, "-true"},
        {"INF", VK_REAL, nullptr},
        {"+INF", VK_STRING, "+INF"},
        {"NaN", VK_REAL, nullptr},
        {"-NaN", VK_STRING, "-NaN"},
        {"f0000000-0000-0000-0000-000000000001", VK_UUID, nullptr},
        {"{01234567-89ab-cdef-0123-456789ABCDEF}", VK_UUID, nullptr},
        {"{01234567-89ab-cdef-0123-456789ABCDEF", VK_STRING, nullptr},
        {"a1234567-89ab-cdef-0123-456789abcdef", VK_STRING, nullptr},
        {"0123456789abcdef0123456789abcdef0", VK_STRING, nullptr},
        {"-0123456789abcdef0123456789abcdef", VK_STRING, nullptr},
        {"", VK_STRING, ""},
    };
    for (const auto& row : rows) {
        std::unique_ptr<VValueSingle> value(VValueBag::ParseXMLValue(VString(row.text)));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetValueInfo()->GetKind(), row.kind) << row.text;
        if (row.string != nullptr) {
            VString text;
            value->GetString(text);
            EXPECT_EQ(to_string(text), row.string) << row.text;
        }
    }
    std::unique_ptr<VValueSingle> inf(VValueBag::ParseXMLValue("-INF"));
    EXPECT_EQ(inf->GetReal(), -INFINITY);
    std::unique_ptr<VValueSingle> nan(VValueBag::ParseXMLValue("NaN"));
    const double n = nan->GetReal();
    uint64 bits = 0;
    // NaN compares unequal to itself, so its bits are compared instead: sign and quiet bit set,
    // the rest of the mantissa zero.
    std::memcpy(&bits, &n, 8);
    EXPECT_EQ(bits, 0xFFF8000000000000ull);
    std::unique_ptr<VValueSingle> uuid(VValueBag::ParseXMLValue("{01234567-89ab-cdef-0123-456789ABCDEF}"));
    VUUID expected;
    uuid->GetVUUID(expected);
    EXPECT_EQ(expected.GetBuffer().fBytes[0], 0x01);
    EXPECT_EQ(expected.GetBuffer().fBytes[15], 0xEF);
}

}  // namespace
}  // namespace vemo
