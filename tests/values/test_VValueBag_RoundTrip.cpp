// Round trips of generated bags with awkward names and values: the stream
// form, the XML form (read back by Xerces-C) and the JSON form.

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

namespace xc = XERCES_CPP_NAMESPACE;

// Builds random nested bags from fixed seeds, writes each in one of three forms and checks what
// comes back. Generator makes the bags. The XML test parses the dump with Xerces-C, and ExpectSame
// walks the DOM tree and the bag side by side, turning names back with Unescape. The JSON and
// stream tests read into a fresh bag and compare the JSON text of both bags, so their verdict
// rests on GetJSONString. Xerces-C must be initialised before the first parser is made; a static
// object in the XML test sees to that.
VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

// Fragments of names and values that XML and JSON must carry through.
const char16_t* const kNameFragments[] = {u"a",  u"Z", u"_", u"-",      u".",      u"1",          u" ", u"<",  u"&",
                                          u"\"", u"'", u"/", u"\u00e9", u"\u4e2d", u"\U0001F600", u"=", u"\t", u"x"};
// Pieces may meet across a join: "]]" followed by ">" makes the end mark of a CDATA section, and
// "\r" followed by "\n" makes a single line end. "&amp;" is meant literally and must not come back
// as "&".
const char16_t* const kTextFragments[] = {u"a",          u" ",      u"\t", u"\n",  u"\r",    u"<",  u">",
                                          u"&",          u"\"",     u"'",  u"]]>", u"]]",    u"\\", u"\u00e9",
                                          u"\U0001F600", u"\u4e2d", u"{",  u"}",   u"&amp;", u"0"};

// The same seed gives the same bags on each run, so a failing round can be repeated. Numbers come
// straight from the engine, whose output the C++ standard fixes; a standard distribution may give
// different values in another library.
class Generator {
public:
    explicit Generator(uint32 seed) : fRandom(seed) {}

    // Gives 0 to count - 1. The count must be above 0, as zero would divide by zero.
    int Pick(int count) { return static_cast<int>(fRandom() % static_cast<uint32>(count)); }

    VString Join(const char16_t* const* fragments, int count, int most)
    {
        VString text;
        // At least one fragment, so the text is not empty: with most = 4, Pick gives 0 to 3 and n
        // is 1 to 4.
        const int n = 1 + Pick(most);
        for (int i = 0; i < n; ++i)
            text.AppendString(VString(reinterpret_cast<const UniChar*>(fragments[Pick(count)])));
        return text;
    }

    // A name that no other name of the bag has, never one of the JSON
    // markers and never written like an escape.
    VString Name(std::set<std::string>& used)
    {
        // Draws until a name passes. One bag asks for at most 4 + 2 names, few against the
        // combinations of 18 fragments, so the loop ends soon.
        for (;;) {
            VString name = Join(kNameFragments, std::size(kNameFragments), 4);
            const std::string utf8 = to_string(name);
            // Left in, a name such as "_xa_" written as it stands would be read by Unescape as the
            // single character 0x0A. The rfind at position 0 looks at the start of the name only.
            if (utf8.rfind("__", 0) == 0 || utf8.find("_x") != std::string::npos || utf8 == "_")
                continue;
            if (used.insert(utf8).second)
                return name;
        }
    }

    // The depth is the number of levels allowed below this bag; at 0 the recursion stops. A bag
    // has at most 2 element names with 2 children each, so Bag(3) makes no more than 1 + 4 + 16 +
    // 64 = 85 bags.
    VRefPtr<VValueBag> Bag(int depth)
    {
        VRefPtr<VValueBag> bag = NewBag();
        // Shared by attributes and elements: in JSON both are keys of one object, where equal
        // names would clash.
        std::set<std::string> used;
        const int attributes = Pick(5);
        for (int i = 0; i < attributes; ++i) {
            const StPackedDictionaryKey key(Name(used));
            switch (Pick(5)) {
                case 0: bag->SetLong(key, static_cast<int32>(fRandom()) / 7); break;
                // Zero or negative and often beyond 32 bits, yet below 2^53 in size, so the number
                // stays exact even if it passes through a double.
                case 1: bag->SetLong8(key, -static_cast<int64>(fRandom()) * 1000003); break;
                // From -999.75 to 999.25. Quarters are exact in binary, so a short decimal text
                // loses nothing.
                case 2: bag->SetReal(key, (static_cast<int32>(Pick(2000)) - 1000) + 0.25); break;
                case 3: bag->SetBool(key, Pick(2) == 1); break;
                default: bag->SetString(key, Join(kTextFragments, std::size(kTextFragments), 8)); break;
            }
        }
        if (Pick(3) == 0) {
            // Text content with something other than white space in it.
            VString text = Join(kTextFragments, std::size(kTextFragments), 6);
            text.AppendUniChar(u'k');
            // This name holds the text content. Name cannot return it by chance, since no name
            // fragment contains ">".
            bag->SetString("<>", text);
        }
        if (depth > 0) {
            const int names = Pick(3);
            for (int i = 0; i < names; ++i) {
                const StPackedDictionaryKey key(Name(used));
                const int children = 1 + Pick(2);
                // The reference returned by Bag ends with the statement; from then on the child
                // lives by the one its list holds.
                for (int c = 0; c < children; ++c)
                    bag->AddElement(key, Bag(depth - 1).Get());
            }
        }
        return bag;
    }

private:
    std::mt19937 fRandom;
};

std::string JSON(const VValueBag& bag)
{
    VString text;
    EXPECT_EQ(bag.GetJSONString(text, 0), VE_OK);
    return to_string(text);
}

// --- XML read back

class XercesOnce {
public:
    XercesOnce() { xc::XMLPlatformUtils::Initialize(); }
    ~XercesOnce() { xc::XMLPlatformUtils::Terminate(); }
};

VString FromXMLCh(const XMLCh* text)
{
    VString out;
    // A null pointer gives an empty string. The length counts 16-bit units, so a surrogate pair
    // counts as two.
    if (text != nullptr)
        out.AppendUniChars(reinterpret_cast<const UniChar*>(text), static_cast<int32>(xc::XMLString::stringLen(text)));
    return out;
}

// Undoes the _xHHHH_ escapes of names.
VString Unescape(const VString& name)
{
    VString out;
    const std::u16string units(reinterpret_cast<const char16_t*>(name.GetCPointer()),
                               static_cast<size_t>(name.GetLength()));
    for (size_t i = 0; i < units.size(); ++i) {
        // An escape needs "_x" and a later underscore; without the second one the text is copied
        // as it stands.
        if (units[i] == u'_' && i + 2 < units.size() && units[i + 1] == u'x') {
            const size_t end = units.find(u'_', i + 2);
            if (end != std::u16string::npos) {
                std::string hex;
                for (size_t k = i + 2; k < end; ++k)
                    hex.push_back(static_cast<char>(units[k]));
                const uint32 c = static_cast<uint32>(std::strtoul(hex.c_str(), nullptr, 16));
                // Beyond 16 bits a surrogate pair is needed. For "_x1F600_", 0x1F600 less 0x10000
                // is 0xF600; its upper part 0x3D gives 0xD83D and its lower ten bits 0x200 give
                // 0xDE00.
                if (c >= 0x10000) {
                    out.AppendUniChar(static_cast<UniChar>(0xD800 + ((c - 0x10000) >> 10)));
                    out.AppendUniChar(static_cast<UniChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    out.AppendUniChar(static_cast<UniChar>(c));
                }
                // Stops on the closing underscore; the ++i of the loop then steps past it.
                i = end;
                continue;
            }
        }
        out.AppendUniChar(units[i]);
    }
    return out;
}

// Compares the element read back with the bag it was written from.
void ExpectSame(const xc::DOMElement* element, const VValueBag& bag, const std::string& where)
{
    EXPECT_EQ(to_string(Unescape(FromXMLCh(element->getTagName()))).empty(), false) << where;
    const xc::DOMNamedNodeMap* attributes = element->getAttributes();
    size_t expectedAttributes = 0;
    for (int32 n = 1; n <= static_cast<int32>(bag.GetAttributesCount()); ++n) {
        VString name;
        const VValueSingle* value = bag.GetNthAttribute(n, &name);
        if (to_string(name) == "<>")
            continue;
        ++expectedAttributes;
        const xc::DOMAttr* found = nullptr;
        // Searched by name, because a DOMNamedNodeMap promises no order.
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            const auto* attribute = static_cast<const xc::DOMAttr*>(attributes->item(i));
            if (Unescape(FromXMLCh(attribute->getName())).EqualToStringRaw(name))
                found = attribute;
        }
        // Leaves this function before a null attribute is used; the caller goes on with its next
        // check.
        ASSERT_NE(found, nullptr) << where << " attribute " << to_string(name);
        VString expected;
        value->GetXMLString(expected, 1);
        if (value->GetValueInfo()->GetKind() == VK_STRING)
            value->GetString(expected);  // the parser undoes the escapes
        // XML reads a literal tab or line end in an attribute as a space, so equality needs them
        // written as character references.
        EXPECT_EQ(to_string(FromXMLCh(found->getValue())), to_string(expected)) << where << " " << to_string(name);
    }
    EXPECT_EQ(attributes->getLength(), expectedAttributes) << where;

    // Children in order, then the text after the last child.
    std::vector<const xc::DOMElement*> children;
    VString text;
    for (const xc::DOMNode* node = element->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
        if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE) {
            children.push_back(static_cast<const xc::DOMElement*>(node));
            text.Clear();
        } else if (node->getNodeType() == xc::DOMNode::TEXT_NODE ||
                   node->getNodeType() == xc::DOMNode::CDATA_SECTION_NODE) {
            // One text can arrive as several nodes, since "]]>" cannot stand inside a single CDATA
            // section, so the pieces are joined.
            text.AppendString(FromXMLCh(node->getNodeValue()));
        }
    }
    VString cdata;
    if (bag.GetString("<>", cdata)) {
        // Text content keeps its carriage returns raw, and XML reads every
        // line end as a line feed.
        std::string expected = to_string(cdata);
        for (size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n"))
            expected.erase(at, 1);
        // Must come after the pairs are dealt with: done first, it would turn "a\r\nb" into two
        // line feeds instead of one.
        for (char& c : expected)
            c = c == '\r' ? '\n' : c;
        EXPECT_EQ(to_string(text), expected) << where;
    }
    // Runs on over all names, as the document has one flat row of children: two under the first
    // name and one under the second are children 0, 1 and 2.
    size_t next = 0;
    for (int32 n = 1; n <= static_cast<int32>(bag.GetElementNamesCount()); ++n) {
        VString name;
        const VBagArray* list = bag.GetNthElementName(n, &name);
        for (int32 i = 1; i <= list->GetCount(); ++i) {
            // Guards the index below when the document has too few children; a surplus shows after
            // the loops.
            ASSERT_LT(next, children.size()) << where;
            EXPECT_TRUE(Unescape(FromXMLCh(children[next]->getTagName())).EqualToStringRaw(name)) << where;
            ExpectSame(children[next], *list->GetNth(i), where + "/" + to_string(name));
            ++next;
        }
    }
    EXPECT_EQ(next, children.size()) << where;
}

TEST(VValueBagRoundTrip, XMLIsReadBackByAnXMLParser)
{
    // Static, so that Terminate runs at program exit, after the parsers of the loop are gone.
    static XercesOnce xerces;
    Generator generator(20261221);
    for (int round = 0; round < 60; ++round) {
        VRefPtr<VValueBag> bag = generator.Bag(3);
        VString xml;
        bag->DumpXML(xml, "root", false);
        const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + to_string(xml);
        xc::XercesDOMParser parser;
        parser.setDoNamespaces(false);
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        // HandlerBase throws on a fatal error and ignores lesser ones, so the test needs both the
        // catch and the error count.
        xc::HandlerBase handler;
        parser.setErrorHandler(&handler);
        // Reads the bytes of document in place, so the string must outlive the parse.
        xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(), "bag");
        try {
            parser.parse(source);
        } catch (const xc::SAXParseException& e) {
            FAIL() << "round " << round << ": " << to_string(FromXMLCh(e.getMessage())) << "\n" << document;
        }
        ASSERT_EQ(parser.getErrorCount(), 0u) << document;
        // The parser owns the DOM tree, so the comparison has to run while the parser is alive.
        ExpectSame(parser.getDocument()->getDocumentElement(), *bag, "round " + std::to_string(round));

        // The indented form is as well formed.
        xml.Clear();
        bag->DumpXML(xml, "root", true);
        const std::string indented = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + to_string(xml);
        xc::MemBufInputSource again(reinterpret_cast<const XMLByte*>(indented.data()), indented.size(), "bag");
        xc::XercesDOMParser second;
        second.setErrorHandler(&handler);
        EXPECT_NO_THROW(second.parse(again)) << indented;
        EXPECT_EQ(second.getErrorCount(), 0u);
    }
}

TEST(VValueBagRoundTrip, JSONGivesTheSameBag)
{
    Generator generator(7);
    for (int round = 0; round < 60; ++round) {
        VRefPtr<VValueBag> bag = generator.Bag(3);
        const std::string text = JSON(*bag);
        VRefPtr<VValueBag> back = NewBag();
        ASSERT_EQ(back->FromJSONString(VString(text.c_str()), 0), VE_OK) << text;
        // Equal text also means that the names kept their order.
        EXPECT_EQ(JSON(*back), text);
        VString pretty;
        bag->GetJSONString(pretty, 8);
        VRefPtr<VValueBag> fromPretty = NewBag();
        ASSERT_EQ(fromPretty->FromJSONString(pretty, 0), VE_OK) << to_string(pretty);
        EXPECT_EQ(JSON(*fromPretty), text);
    }
}

TEST(VValueBagRoundTrip, StreamGivesTheSameBagInBothOrders)
{
    Generator generator(99);
    for (int round = 0; round < 60; ++round) {
        VRefPtr<VValueBag> bag = generator.Bag(3);
        for (bool bigEndian : {false, true}) {
            VPtrStream out;
            bigEndian ? out.SetBigEndian() : out.SetLittleEndian();
            ASSERT_EQ(out.OpenWriting(), VE_OK);
            ASSERT_EQ(bag->WriteToStream(&out, 0), VE_OK);
            out.CloseWriting();
            VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
            bigEndian ? in.SetBigEndian() : in.SetLittleEndian();
            ASSERT_EQ(in.OpenReading(), VE_OK);
            VRefPtr<VValueBag> back = NewBag();
            ASSERT_EQ(back->ReadFromStream(&in, 0), VE_OK);
            // The whole stream must be used up; bytes left over would be taken for the start of
            // whatever is read next.
            EXPECT_EQ(in.GetPos(), static_cast<int64>(out.GetDataSize()));
            EXPECT_EQ(JSON(*back), JSON(*bag));
            VRefPtr<VValueBag> clone;
            // Cloned from the bag that was read, so a copy of storage filled from a stream is
            // checked too.
            clone.Adopt(back->Clone());
            EXPECT_EQ(JSON(*clone), JSON(*bag));
        }
    }
}

}  // namespace
}  // namespace vemo
