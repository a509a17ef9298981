// The DOM wrapper: documents, navigation, values, attributes and IDs,
// serialization, walks into handlers and bags in a DOM tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLDomWrapper.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::Join;
using test::RecordingHandler;
using test::UTF8;

// Drives the DOM wrapper with small documents parsed from memory and compares the result as
// handles, values or serialized text. Document keeps a parsed tree alive for one test; node and
// element handles belong to that tree and must not be used after it is released. Later tests walk
// a tree into RecordingHandler, whose log shows the order of events, and move bags into a tree and
// back. The variable itself registers the Xerces-C set-up before main runs, so it is ready before
// the first test; googletest owns and deletes the environment object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

using W = IXMLDomWrapper;

// A document parsed from text, released at the end.
class Document {
public:
    // Text that does not parse gives a null node, so tests can check Node() first.
    explicit Document(const std::string& xml) : fNode(W::CreateNodeDocumentFromBuffer(xml.data(), xml.size())) {}
    ~Document() { W::ReleaseNode(fNode); }
    // A copy would release the same tree a second time.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    VXMLDOMNode_opaque Node() const { return fNode; }
    VXMLDOMElement_opaque Root() const { return W::GetRootNodeElement(fNode); }

private:
    VXMLDOMNode_opaque fNode;
};

std::string Serialize(VXMLDOMNode_opaque node, bool pretty)
{
    VBlobWithPtr blob;
    size_t size = 0;
    EXPECT_TRUE(W::SerializeToBlob(node, &blob, 0, size, pretty));
    // The size handed back and the size of the blob are two separate results and must agree.
    EXPECT_EQ(size, blob.GetSize());
    // Built with a length, since the blob need not end in a zero byte.
    return std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize());
}

VXMLDOMElement_opaque Child(VXMLDOMNode_opaque node, size_t index)
{
    return W::GetNodeElement(W::GetChildNode(node, index));
}

TEST(IXMLDomWrapper, NavigatesAndReadsValues)
{
    Document doc("<r a=\"1\"><n>42</n><b>true</b><x>2.5</x><c><!--note-->text</c><d><![CDATA[<raw>]]></d></r>");
    ASSERT_NE(doc.Node(), nullptr);
    VXMLDOMNode_opaque root = W::GetNodeFromNodeElement(doc.Root());
    ASSERT_EQ(W::GetNumberOfChildrenNodes(root), 5u);
    // Indexes run from 0, so with five children 4 is the last one and 5 gives null.
    EXPECT_EQ(W::GetChildNode(root, 5), nullptr);
    EXPECT_EQ(W::GetNodeDocument(root), doc.Node());
    VString text;
    W::GetNodeElementName(doc.Root(), text);
    EXPECT_EQ(UTF8(text), "r");
    EXPECT_EQ(W::GetNodeElementValueLong(Child(root, 0)), 42);
    EXPECT_TRUE(W::GetNodeElementValueBoolean(Child(root, 1)));
    EXPECT_DOUBLE_EQ(W::GetNodeElementValueReal(Child(root, 2)), 2.5);
    // Old content shows that the call empties the string when it finds no text.
    text = VString("stale");
    W::GetNodeElementValueString(Child(root, 3), text);
    EXPECT_TRUE(text.IsEmpty());  // the first child is a comment
    W::GetNodeElementCDATA(Child(root, 4), text);
    EXPECT_EQ(UTF8(text), "<raw>");
    // The string still holds the raw text from the call before. An element with plain text has no
    // CDATA section, so it must come back empty.
    W::GetNodeElementCDATA(Child(root, 0), text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(W::GetNodeElementAttribute(doc.Root(), VString("a"), text));
    EXPECT_EQ(UTF8(text), "1");
    EXPECT_FALSE(W::GetNodeElementAttribute(doc.Root(), VString("b"), text));
}

TEST(IXMLDomWrapper, BuildsAndSetsValues)
{
    // The inner element is there to be replaced: setting a value has to remove existing children,
    // not add text beside them.
    Document doc("<r xmlns:p=\"urn:p\"><e><inner/></e></r>");
    VXMLDOMElement_opaque root = doc.Root();
    W::AddNodeElement(root, VString("s"), VString("a<b"));
    W::AddNodeElement(root, VString("i"), 7);
    // The cast picks the overload that writes a boolean, hence "false" in the result; a plain 0
    // would be written as a number, like the 7 above.
    W::AddNodeElement(root, VString("f"), static_cast<uint8>(0));
    W::AddNodeElement(root, VString("p:q"), 1.5);
    // A space is not allowed in an XML name. The call gives null and adds nothing, as the text
    // compared below confirms.
    EXPECT_EQ(W::AddNodeElement(root, VString("bad name")), nullptr);
    VXMLDOMElement_opaque e = Child(W::GetNodeFromNodeElement(root), 0);
    W::SetNodeElementValue(e, VString("replaced"));
    // The source has no XML declaration; the serializer adds one.
    EXPECT_EQ(Serialize(doc.Node(), false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><r xmlns:p=\"urn:p\"><e>replaced</e>"
              "<s>a&lt;b</s><i>7</i><f>false</f><p:q>1.5</p:q></r>");
    W::SetNodeElementValue(e, true);
    VString text;
    W::GetNodeElementValueString(e, text);
    EXPECT_EQ(UTF8(text), "true");
}

TEST(IXMLDomWrapper, AttributesAndIDs)
{
    Document doc("<r><a id=\"one\"/><b/><c xml:id=\"three\"/></r>");
    ASSERT_NE(doc.Node(), nullptr);
    VXMLDOMNode_opaque root = W::GetNodeFromNodeElement(doc.Root());
    // A prefix without namespace: the attribute goes by its whole name.
    bool unboundIsID = true;
    // The flag starts as true, so the check after it proves that the call wrote false.
    EXPECT_TRUE(W::SetNodeElementAttribute(Child(root, 1), VString("x:id"), VString("two"), false, &unboundIsID));
    EXPECT_FALSE(unboundIsID);
    // Without a DTD no attribute counts as an ID by itself, so the tree has to be registered
    // before elements can be found by ID.
    W::RegisterNodeIDs(doc.Node());
    EXPECT_EQ(W::FindNodeElementByID(doc.Node(), VString("one")), Child(root, 0));
    EXPECT_EQ(W::FindNodeElementByID(doc.Node(), VString("two")), nullptr);  // x has no namespace
    EXPECT_EQ(W::FindNodeElementByID(doc.Node(), VString("three")), Child(root, 2));

    VXMLDOMElement_opaque a = Child(root, 0);
    bool isID = false;
    // An empty value without the fourth argument set makes an attribute that exists and is empty.
    EXPECT_TRUE(W::SetNodeElementAttribute(a, VString("k"), VString(""), false, &isID));
    VString value("x");
    EXPECT_TRUE(W::GetNodeElementAttribute(a, VString("k"), value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(isID);
    // With the fourth argument true, an empty value takes the attribute away: the lookup that
    // follows finds none, though the call reports an ID.
    EXPECT_TRUE(W::SetNodeElementAttribute(a, VString("id"), VString(""), true, &isID));
    EXPECT_TRUE(isID);
    EXPECT_FALSE(W::GetNodeElementAttribute(a, VString("id"), value));
    EXPECT_FALSE(W::SetNodeElementAttribute(a, VString("no good"), VString("v"), false, &isID));
}

TEST(IXMLDomWrapper, SerializesWithCarriageReturnsInUTF8Only)
{
    const struct Row {
        const char* xml;
        const char* expected;
    } rows[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a/></r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r<r>\r\r  <a/>\r\r</r>\r"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a/></r>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?>\n<r>\n\n  <a/>\n\n</r>\n"},
    };
    for (const Row& row : rows) {
        Document doc(row.xml);
        ASSERT_NE(doc.Node(), nullptr) << row.xml;
        const std::string bytes = Serialize(doc.Node(), true);
        // Of each expected text two things are compared: here whether it holds a carriage return
        // at all, and next the XML declaration. The layout of the elements is not.
        EXPECT_EQ(bytes.find('\r') != std::string::npos, std::string(row.expected).find('\r') != std::string::npos)
            << row.xml;
        // Both texts are cut at the length of the declaration that was written, up to and
        // including its first ">".
        EXPECT_EQ(bytes.substr(0, bytes.find('>') + 1), std::string(row.expected).substr(0, bytes.find('>') + 1));
    }
}

TEST(IXMLDomWrapper, WritesAFileAndAStream)
{
    test::TempFolder folder;
    Document doc("<r a=\"1\"/>");
    // The file exists with other content, so writing must replace it and not append.
    const std::filesystem::path path = folder.Write("out.xml", "old");
    ASSERT_TRUE(W::WriteToFile(doc.Node(), VFilePath(FromUTF8(path.string()), FPS_POSIX), false));
    EXPECT_EQ(test::ReadWholeFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><r a=\"1\"/>");
    StErrorContextInstaller errors(false, true);
    // The folder "no" does not exist, so the file cannot be created.
    EXPECT_FALSE(
        W::WriteToFile(doc.Node(), VFilePath(FromUTF8(folder.Path().string() + "/no/x.xml"), FPS_POSIX), false));

    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    size_t size = 0;
    ASSERT_TRUE(W::SerializeToFile(doc.Node(), stream, size, false));
    stream.CloseWriting();
    // The reported size must match what reached the stream.
    EXPECT_EQ(stream.GetDataSize(), size);
}

TEST(IXMLDomWrapper, WalksIntoHandlersWithPrefixes)
{
    Document doc("<x:r xmlns:x=\"urn:x\" x:a=\"1\"><skip/>t<k/><?pi d?></x:r>");
    auto log = std::make_shared<RecordingHandler::Log>();
    // The handler answers null for this name, so the walk leaves the element out: it gets no end
    // event and uses up no handler number.
    log->refused = {"skip"};
    auto* root = new RecordingHandler(log);
    EXPECT_TRUE(W::Parse(W::GetNodeFromNodeElement(doc.Root()), root));
    root->Release();
    // The handler passed in is h0; the others are numbered as they are made. The namespace
    // declaration arrives as an attribute, after x:a although it stands first in the source, and
    // the processing instruction gives no event.
    EXPECT_EQ(Join(log->events),
              "h0.start(x:r)->h1 h1.attr(x:a=1) h1.attr(xmlns:x=urn:x) h1.start(skip)->null h1.text(t) "
              "h1.start(k)->h2 h2.end(k) h1.end(x:r)");

    // The result of a node walk is that of its last element child.
    auto log2 = std::make_shared<RecordingHandler::Log>();
    // One child is refused again, but the walk is still expected to give true, because the last
    // element child, k, is accepted.
    log2->refused = {"skip"};
    auto* handler = new RecordingHandler(log2);
    EXPECT_TRUE(DOMParseNode(W::GetNodeFromNodeElement(doc.Root()), handler));
    handler->Release();
}

TEST(IXMLDomWrapper, BagsGoIntoTheTreeAndBack)
{
    Document doc("<shortcut/>");
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    bag->SetBool("is_remote", true);
    bag->SetString("server_path", VString("10.0.0.5:19813"));
    bag->SetReal("ratio", 0.5);
    bag->AppendToCData(VString("text that does not reach the DOM"));
    VRefPtr<VValueBag> child;
    child.Adopt(new VValueBag());
    child->SetString("name", VString("\xC3\xA9 & <"));
    bag->AddElement("item", child.Get());
    std::vector<VXMLDOMNode_opaque> created;
    ASSERT_EQ(WriteBagToDomXML(*bag, W::GetNodeFromNodeElement(doc.Root()), &created), VE_OK);
    // The attributes went to the element that was there already, so the one new node is the item
    // child.
    EXPECT_EQ(created.size(), 1u);
    // Attributes come out in order of name, not in the order they were set: ratio was set last and
    // stands second.
    EXPECT_EQ(Serialize(doc.Node(), false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><shortcut is_remote=\"true\" "
              "ratio=\"0.5\" server_path=\"10.0.0.5:19813\"><item name=\"\xC3\xA9 &amp; &lt;\"/></shortcut>");

    VRefPtr<VValueBag> read;
    read.Adopt(new VValueBag());
    ASSERT_EQ(ReadBagFromDomXML(W::GetNodeFromNodeElement(doc.Root()), *read), VE_OK);
    VString text;
    // Read as a string, because an XML attribute has no type: the boolean comes back as the text
    // "true".
    EXPECT_TRUE(read->GetString("is_remote", text));
    EXPECT_EQ(UTF8(text), "true");
    ASSERT_NE(read->GetElements("item"), nullptr);
    EXPECT_TRUE(read->GetElements("item")->GetNth(1)->GetString("name", text));
    EXPECT_EQ(UTF8(text), "\xC3\xA9 & <");
    // Both directions need an element; the document node above the root is refused, each time with
    // its own error.
    EXPECT_EQ(ReadBagFromDomXML(doc.Node(), *read), MakeVError(kSIGNATURE_XMLC, 2));  // not an element
    EXPECT_EQ(WriteBagToDomXML(*bag, doc.Node()), VE_INVALID_PARAMETER);
}

TEST(IXMLDomWrapper, HostileBuffersGiveNoDocument)
{
    std::string bomb = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    // Each of nine levels refers ten times to the level below, so l9 stands for 10^9 copies of a
    // 3-character text: 3 billion characters from well under 1 KB.
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bomb += "&l" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r>&l9;</r>";
    // Few expansions of a large entity.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY a \"" + std::string(50000, 'x') + "\">]><r>";
    // No nesting here: 9,000 references to 50,000 characters make 450 million from about 77 KB, so
    // a limit on depth of entities alone would not stop it.
    for (int i = 0; i < 9000; ++i)
        quadratic += "&a;";
    quadratic += "</r>";
    std::string deep;
    // Ten thousand elements inside one another, well formed, so the refusal has to come from the
    // depth.
    for (int i = 0; i < 10000; ++i)
        deep += "<r>";
    for (int i = 0; i < 10000; ++i)
        deep += "</r>";
    // Besides the three built above: an external entity, an external parameter entity, the nested
    // entities, a byte 0xC3 without its continuation byte, and an end tag that does not match.
    const std::string rows[] = {
        quadratic,
        deep,
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x.dtd\"> %p;]><r/>",
        bomb,
        "<r>\xC3\x28</r>",
        "<r><a></r>",
    };
    for (const std::string& xml : rows) {
        // A new context for each text, so an error left by an earlier one cannot pass for this
        // one's.
        StErrorContextInstaller errors(true, true);
        const VXMLDOMNode_opaque node = W::CreateNodeDocumentFromBuffer(xml.data(), xml.size());
        EXPECT_EQ(node, nullptr) << xml.substr(0, 60);
        EXPECT_NE(errors.GetLastError(), VE_OK) << xml.substr(0, 60);
        // The handle is null when all goes well, so the call must accept null; if a document was
        // made after all, it is released here.
        W::ReleaseNode(node);
    }
}

TEST(IXMLDomWrapper, ClonesADocument)
{
    const VString uri("file:///tmp/doc.xml");
    const std::string xml = "<r><a/></r>";
    const VXMLDOMNode_opaque node = W::CreateNodeDocumentFromBuffer(xml.data(), xml.size(), &uri);
    ASSERT_NE(node, nullptr);
    // The copy is a document of its own, so it and the original are released once each.
    const VXMLDOMNode_opaque copy = W::CloneNodeDocument(node);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Serialize(copy, false), Serialize(node, false));
    W::ReleaseNode(copy);
    W::ReleaseNode(node);
}

}  // namespace
}  // namespace vemo
