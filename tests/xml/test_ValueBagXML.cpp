// Value bags in XML: the stream and file forms both ways, awkward values,
// the server link file's bytes, writes that fail, and hostile documents.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ValueStreams.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLDomWrapper.h"
#include "toolbox/xml/ValueBagXML.h"
#include "toolbox/xml/VXMLBagHandler_UniqueElement.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::UTF8;

// The anonymous namespace gives this constant internal linkage, so it does not clash with a
// constant of the same name in another test file.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

// The reference that comes with new goes straight to the smart pointer, so tests let their bags go
// out of scope and never release them by hand.
VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

// The text is taken as it stands, so a closing slash in the argument decides whether the result is
// a folder path. One of the write tests below depends on that.
VFilePath PosixPath(const std::filesystem::path& path)
{
    return VFilePath(FromUTF8(path.string()), FPS_POSIX);
}

// A missing attribute is recorded as a failure under its name, but the check does not stop the
// test, and the caller goes on with the text it gets.
std::string StringAttribute(const VValueBag& bag, const char* name)
{
    VString text;
    EXPECT_TRUE(bag.GetString(VValueBag::StKey(name), text)) << name;
    return UTF8(text);
}

// Unlike StringAttribute this does not check that the text was found, because a bag without text
// is a normal case, for instance after a refused document.
std::string CData(const VValueBag& bag)
{
    VString text;
    bag.GetString(VValueBag::CDataAttributeName(), text);
    return UTF8(text);
}

TEST(ValueBagXML, TheServerLinkFileHasItsExactBytes)
{
    test::TempFolder folder;
    auto bag = NewBag();
    bag->SetBool("is_remote", true);
    bag->SetString("server_database_name", VString("Base Pr\xC3\xA9vue"));
    bag->SetString("server_path", VString("10.0.0.5:19813"));
    bag->SetString("cache_folder_name", VString("Cache & co"));
    bag->SetBool("remote_shared_resources", false);
    const std::filesystem::path path = folder.Path() / "ZorivazAdodud.Oreriduzi";
    // The target exists beforehand, so the write has to replace a file and not just create one.
    folder.Write("ZorivazAdodud.Oreriduzi", "an older and longer link file that must be replaced whole");
    ASSERT_EQ(WriteBagToFileInXML(*bag, VString("database_shortcut"), PosixPath(path), false), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><database_shortcut is_remote=\"true\" "
              "server_database_name=\"Base Pr\xC3\xA9vue\" server_path=\"10.0.0.5:19813\" "
              "cache_folder_name=\"Cache &amp; co\" remote_shared_resources=\"false\"/>");
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// XML has no value types, so the number 1 and the boolean true come back as the strings "1" and
// "true". The root is written as "root" and asked for as "ROOT", which must still match.
TEST(ValueBagXML, AFileReadsBackWithStringAttributesAndChildLists)
{
    test::TempFolder folder;
    auto bag = NewBag();
    bag->SetLong("a", 1);
    bag->SetBool("b", true);
    // Two children added under the same name end up in one list, in the order they were added.
    // List positions count from 1, so GetNth(2) below is "two".
    for (const char* name : {"one", "two"}) {
        auto child = NewBag();
        child->SetString("n", VString(name));
        bag->AddElement("c", child.Get());
    }
    // Both passes use one path, so the second also overwrites the first. Indented, the root's text
    // is "\n\t" for each of the two children and "\n" before the end tag, joined into a single
    // string.
    for (const bool indent : {false, true}) {
        const std::filesystem::path path = folder.Path() / "bag.xml";
        ASSERT_EQ(WriteBagToFileInXML(*bag, VString("root"), PosixPath(path), indent), VE_OK);
        // Finding the text at position 0 means that the file starts with it. Even with indentation
        // no line break separates the declaration from the root.
        EXPECT_EQ(test::ReadWholeFile(path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root ", 0), 0u) << indent;
        auto read = NewBag();
        ASSERT_EQ(LoadBagFromXML(PosixPath(path), VString("ROOT"), *read, 0), VE_OK) << indent;
        EXPECT_EQ(read->GetNthAttribute(1, nullptr)->GetValueInfo()->GetKind(), VK_STRING);
        EXPECT_EQ(StringAttribute(*read, "a"), "1");
        EXPECT_EQ(StringAttribute(*read, "b"), "true");
        VBagArray* list = read->GetElements("c");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(StringAttribute(*list->GetNth(2), "n"), "two");
        // The line breaks (and tabs) between the children are the root's text.
        EXPECT_EQ(CData(*read), indent ? "\n\t\n\t\n" : "\n\n") << indent;
    }
}

// Each value travels twice in one bag, as the attribute v and as the text of a child, since the
// two are escaped differently. XML turns a literal tab or line break inside an attribute value
// into a space, so these survive there only as character references. Each bag then goes through
// the stream form in both byte orders and the file form with and without indentation.
TEST(ValueBagXML, AwkwardValuesSurviveTheStreamAndFileForms)
{
    // The two expectations differ where a carriage return or a control character is involved.
    // U+0001 becomes U+FFFD in an attribute but vanishes from text. The markup row also ends in
    // "]]>", which would close a CDATA section early if it were written unchanged.
    const struct Row {
        const char* what;
        std::u16string value;
        std::u16string expected;      // as an attribute
        std::u16string expectedText;  // as an element's text
    } rows[] = {
        {"markup characters", u"<a href=\"x\">&amp;'</a>]]>", u"<a href=\"x\">&amp;'</a>]]>",
         u"<a href=\"x\">&amp;'</a>]]>"},
        // Text goes into a CDATA section, where XML reads a carriage return as
        // a line feed.
        {"tab, line feed, carriage return", u"a\tb\nc\rd", u"a\tb\nc\rd", u"a\tb\nc\nd"},
        {"the same with markup", u"<\tb\nc\rd", u"<\tb\nc\rd", u"<\tb\nc\nd"},
        {"controls XML cannot hold", u"a\u0001b\u001Fc", u"a\uFFFDb\uFFFDc", u"abc"},
        {"non-ASCII and a surrogate pair", u"\u00e9\u4e2d\U0001F600", u"\u00e9\u4e2d\U0001F600",
         u"\u00e9\u4e2d\U0001F600"},
        {"leading and trailing spaces", u"  x  ", u"  x  ", u"  x  "},
        {"empty", u"", u"", u""},
    };
    for (const Row& row : rows) {
        auto bag = NewBag();
        // The length is passed in UTF-16 units, so the surrogate pair counts as two.
        const VString value(row.value.data(), static_cast<int32>(row.value.size()));
        bag->SetString("v", value);
        auto child = NewBag();
        child->AppendToCData(value);
        bag->AddElement("child", child.Get());

        // The writer and the reader must be given the same swap setting. The stream carries no
        // mark of its byte order that this test could rely on, so it sets the flag on both sides
        // before opening.
        for (const bool swap : {false, true}) {
            VPtrStream stream;
            stream.SetNeedSwap(swap);
            ASSERT_EQ(stream.OpenWriting(), VE_OK);
            ASSERT_EQ(WriteBagToStreamInXML(*bag, &stream), VE_OK) << row.what;
            stream.CloseWriting();
            // The reader works on the bytes of the first stream, which stays in scope until the
            // end of the pass.
            VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
            in.SetNeedSwap(swap);
            ASSERT_EQ(in.OpenReading(), VE_OK);
            auto read = NewBag();
            ASSERT_EQ(ReadBagFromStreamInXML(*read, &in), VE_OK) << row.what;
            VString got;
            EXPECT_TRUE(read->GetString("v", got)) << row.what;
            EXPECT_EQ(std::u16string(got.GetCPointer(), got.GetLength()), row.expected) << row.what;
            VBagArray* list = read->GetElements("child");
            ASSERT_NE(list, nullptr) << row.what;
            VString text;
            // The child's text is stored under the reserved attribute name, so the ordinary
            // attribute getter fetches it.
            list->GetNth(1)->GetString(VValueBag::CDataAttributeName(), text);
            // Text loses what XML cannot hold on its way into the dump.
            EXPECT_EQ(std::u16string(text.GetCPointer(), text.GetLength()), row.expectedText) << row.what;
        }

        // And the file form, indented or not.
        test::TempFolder folder;
        for (const bool indent : {false, true}) {
            const VFilePath path = PosixPath(folder.Path() / "awkward.xml");
            ASSERT_EQ(WriteBagToFileInXML(*bag, VString("awkward"), path, indent), VE_OK) << row.what;
            auto read = NewBag();
            ASSERT_EQ(LoadBagFromXML(path, VString("awkward"), *read, 0), VE_OK) << row.what;
            VString got;
            EXPECT_TRUE(read->GetString("v", got)) << row.what;
            EXPECT_EQ(std::u16string(got.GetCPointer(), got.GetLength()), row.expected) << row.what << indent;
            VBagArray* list = read->GetElements("child");
            ASSERT_NE(list, nullptr) << row.what;
            // Indented, the text also gets the indentation before the end tag.
            if (!indent) {
                VString text;
                list->GetNth(1)->GetString(VValueBag::CDataAttributeName(), text);
                EXPECT_EQ(std::u16string(text.GetCPointer(), text.GetLength()), row.expectedText) << row.what;
            }
        }
    }
}

// The stream form is a 32-bit version number followed by a stored string holding the XML. The
// declaration in that string says UTF-16, where the file form says UTF-8, and the root is always
// named "bag" here because the caller passes no name.
TEST(ValueBagXML, TheStreamFormHasItsVersionAndDeclaration)
{
    auto bag = NewBag();
    bag->SetString("k", VString("v"));
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    ASSERT_EQ(WriteBagToStreamInXML(*bag, &stream), VE_OK);
    stream.CloseWriting();
    const auto* bytes = static_cast<const unsigned char*>(stream.GetDataPtr());
    // Keeps the byte accesses below within the data; it has to be a fatal check, since the test
    // would otherwise read past a short stream.
    ASSERT_GE(stream.GetDataSize(), 8u);
    EXPECT_EQ(bytes[0], 1);
    // The OR of the three bytes is zero only if each of them is, so the version is 1 with its low
    // byte first.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
    ASSERT_EQ(in.OpenReading(), VE_OK);
    int32 version = 0;
    // Reading the version moves the stream to the start of the string, so it has to come before
    // ReadFromStream.
    in.GetLong(version);
    VString text;
    ASSERT_EQ(text.ReadFromStream(&in), VE_OK);
    EXPECT_EQ(UTF8(text), "<?xml version=\"1.0\" encoding=\"UTF-16\"?><bag k=\"v\"/>");
}

// The version is checked before the bag is touched: the attribute set earlier is still there, and
// it is still the only one.
TEST(ValueBagXML, AnotherVersionIsRefusedAndLeavesTheBag)
{
    // The first four bytes are the version, 2 with its low byte first.
    const unsigned char bytes[] = {2, 0, 0, 0, 0, 0, 0, 0};
    VConstPtrStream in(bytes, sizeof bytes);
    ASSERT_EQ(in.OpenReading(), VE_OK);
    auto bag = NewBag();
    bag->SetString("kept", VString("yes"));
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(ReadBagFromStreamInXML(*bag, &in), VE_STREAM_BAD_VERSION);
    EXPECT_EQ(StringAttribute(*bag, "kept"), "yes");
    EXPECT_EQ(bag->GetAttributesCount(), 1u);
}

// The outer context has an error in it before the read starts. If the reader answered with the
// last error of the surrounding context, this successful read would return VE_UNKNOWN_ERROR
// instead of VE_OK.
TEST(ValueBagXML, TheResultIsTheReadsOwn)
{
    // An error that the caller's context already holds is not this read's.
    StErrorContextInstaller outer(true, true);
    _ThrowError(VE_UNKNOWN_ERROR);
    auto bag = NewBag();
    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    ASSERT_EQ(WriteBagToStreamInXML(*bag, &stream), VE_OK);
    stream.CloseWriting();
    VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
    ASSERT_EQ(in.OpenReading(), VE_OK);
    EXPECT_EQ(ReadBagFromStreamInXML(*bag, &in), VE_OK);
}

// The root name is compared without regard to case, and an empty expected name accepts any root. A
// wrong name gives code 2 and broken XML gives code 3, so callers can tell a foreign document from
// a damaged one.
TEST(ValueBagXML, LoadingTakesTheExpectedRootOnly)
{
    const struct Row {
        const char* what;
        const char* xml;
        const char* root;
        VError error;
        const char* attribute;  // the value of "a" read, or null
    } rows[] = {
        {"matching name", "<r a=\"1\"/>", "r", VE_OK, "1"},
        {"matching up to case", "<Root a=\"2\"/>", "rOOT", VE_OK, "2"},
        {"any name", "<whatever a=\"3\"/>", "", VE_OK, "3"},
        {"another name", "<other a=\"4\"/>", "r", MakeVError(kSIGNATURE_XMLC, 2), nullptr},
        {"not XML", "<r a=\"5\">", "r", MakeVError(kSIGNATURE_XMLC, 3), nullptr},
    };
    for (const Row& row : rows) {
        StErrorContextInstaller errors(false, true);
        auto bag = NewBag();
        EXPECT_EQ(LoadBagFromXML(VString(row.xml), VString(row.root), *bag, 0), row.error) << row.what;
        VString value;
        const bool found = bag->GetString("a", value);
        if (row.error == VE_OK) {
            EXPECT_TRUE(found) << row.what;
            EXPECT_EQ(UTF8(value), row.attribute) << row.what;
        } else if (row.attribute == nullptr && row.error == MakeVError(kSIGNATURE_XMLC, 2)) {
            // Reached only for the wrong root name, where nothing may enter the bag. Nothing is
            // asserted for the malformed row, because attributes read before a syntax error may
            // stay in the bag.
            EXPECT_FALSE(found) << row.what;
        }
    }
}

// Children that share a name are gathered in one list. The element with the over-long name does
// not make the load fail, but its own name is lost.
TEST(ValueBagXML, RepeatedChildrenAndLongNames)
{
    const std::string longName(300, 'n');
    auto bag = NewBag();
    ASSERT_EQ(LoadBagFromXML(FromUTF8("<r><c i=\"1\"/><c i=\"2\"/><" + longName + "/></r>"), VString("r"), *bag, 0),
              VE_OK);
    ASSERT_NE(bag->GetElements("c"), nullptr);
    EXPECT_EQ(bag->GetElements("c")->GetCount(), 2);
    // A name longer than a key may be becomes the empty list name.
    EXPECT_NE(bag->GetElements(""), nullptr);
}

// The new content goes to a second file beside the target, so a failure leaves the old file whole.
// File names are commonly limited to 255 bytes: 250 is valid for the target, but only five are
// left for a longer name next to it.
TEST(ValueBagXML, AFailedWriteKeepsTheFileThatWasThere)
{
    test::TempFolder folder;
    // The name leaves no room for the name of the file written beside it.
    const std::string name(250, 'f');
    const std::filesystem::path path = folder.Write(name, "the good old content");
    auto bag = NewBag();
    bag->SetString("a", VString("new"));
    StErrorContextInstaller errors(true, true);
    const VError error = WriteBagToFileInXML(*bag, VString("root"), PosixPath(path), false);
    EXPECT_NE(error, VE_OK);
    // The failure is both returned and pushed to the caller's context, and the two must agree.
    EXPECT_EQ(errors.GetLastError(), error);
    EXPECT_EQ(test::ReadWholeFile(path), "the good old content");
    // A count of one shows that the failed attempt left no second file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // A folder path or no path at all is no file to write.
    EXPECT_NE(WriteBagToFileInXML(*bag, VString("root"), PosixPath(folder.Path().string() + "/"), false), VE_OK);
    EXPECT_NE(WriteBagToFileInXML(*bag, VString("root"), VFilePath(), false), VE_OK);
    // Nor is a file in a folder that does not exist.
    EXPECT_NE(WriteBagToFileInXML(*bag, VString("root"), PosixPath(folder.Path() / "no" / "file.xml"), false), VE_OK);
}

// Each entity is ten references to the one before: l1 is ten times "lol", l2 a hundred times, and
// l9 a thousand million times. Fully expanded, a document of a few hundred characters would give
// 3,000 million.
std::string BillionLaughs()
{
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]><r>&l9;</r>";
}

// Few expansions of a large entity.
std::string QuadraticBlowUp()
{
    // 9,000 references to 50,000 characters make 450 million characters out of a document of about
    // 77 KB. The references do not nest and their number is modest, so a limit on the count of
    // expansions alone might not stop it.
    std::string xml = "<!DOCTYPE r [<!ENTITY a \"" + std::string(50000, 'x') + "\">]><r>";
    for (int i = 0; i < 9000; ++i)
        xml += "&a;";
    return xml + "</r>";
}

// Writes depth start tags and then as many end tags, so the result is well-formed at any depth.
// The tests use it with 10,000 levels, which must be refused, and with 500, which must load.
std::string DeepNesting(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<r>";
    for (int i = 0; i < depth; ++i)
        xml += "</r>";
    return xml;
}

// Each document has to fail with an error in the context; returning an empty or shortened bag as a
// success would not do. The first round feeds the bag handler directly from bytes, and the second
// goes through LoadBagFromXML with a decoded string.
TEST(ValueBagXML, HostileDocumentsGiveErrorsNeverTheirContent)
{
    const struct Row {
        const char* what;
        std::string xml;
        uint32 options;
        // Rows that leave this out keep false and are run both ways. The others hold byte
        // sequences that are not UTF-8, such as C3 followed by 28, where a continuation byte would
        // be needed.
        bool bytesOnly = false;  // the text form has no bytes to get wrong
    } rows[] = {
        {"external entity to /etc/passwd", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>", 0},
        {"external entity by plain path", "<!DOCTYPE r [<!ENTITY x SYSTEM \"/etc/passwd\">]><r>&x;</r>", 0},
        {"external entity in an attribute default", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"/etc/passwd\"> %p;]><r/>", 0},
        {"external DTD over the network", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>", XML_LoadExternalDTD},
        {"schema over the network",
         "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"http://127.0.0.1:9/s.xsd\"/>",
         XML_ProcessSchema | XML_ValidateAlways},
        {"entity expansion bomb", BillionLaughs(), 0},
        {"quadratic entity blow-up", QuadraticBlowUp(), 0},
        {"10,000-deep nesting", DeepNesting(10000), 0},
        {"malformed UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC3\x28\xFF\xFE\">\xE2\x82</r>", 0,
         true},
        {"overlong UTF-8", "<r>\xC0\xAF</r>", 0, true},
    };
    for (const Row& row : rows) {
        StErrorContextInstaller errors(true, true);
        auto bag = NewBag();
        // As bytes (the file and memory path) and as text.
        VXMLParser parser;
        auto* handler = new VXMLBagHandler_UniqueElement(bag.Get(), VString());
        EXPECT_FALSE(parser.Parse(row.xml.data(), row.xml.size(), handler, row.options)) << row.what;
        handler->Release();
        EXPECT_NE(errors.GetLastError(), VE_OK) << row.what;
        // "root:" is how the entry of the root user in /etc/passwd begins, so finding it in the
        // bag would mean that the file had been read.
        EXPECT_EQ(CData(*bag).find("root:"), std::string::npos) << row.what;
        // A failed parse may leave text in the bag, so only its size is bounded. The limit is far
        // below the 450 million characters of the repeated-entity document.
        EXPECT_LT(CData(*bag).size(), 40000000u) << row.what;

        if (row.bytesOnly)
            continue;
        // A new bag, so that text left by the first round cannot be taken for a result of the
        // second.
        auto again = NewBag();
        const VString text(row.xml.data(), row.xml.size(), VTC_UTF_8);
        EXPECT_NE(LoadBagFromXML(text, VString(), *again, row.options), VE_OK) << row.what;
        EXPECT_EQ(CData(*again).find("root:"), std::string::npos) << row.what;
    }
}

// A 100,000-unit entity named 9,000 times in attribute values (127 KB of
// XML, under the limit on expansions), which would make 900 M code units: in
// one value, in 90 values of one element, or in one value of each of 9,000
// elements.
std::string EntityTextInAttributes(int layout)
{
    // The root's start tag is left open here, because the first two layouts still add attributes
    // to it.
    std::string xml = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r";
    const auto references = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "&a;";
        return text;
    };
    if (layout == 0)
        return xml + " v=\"" + references(9000) + "\"/>";
    if (layout == 1) {
        // The names v0 to v89 must differ, since an element with a repeated attribute is not
        // well-formed. With 100 references in each of 90 values the total is again 9,000.
        for (int i = 0; i < 90; ++i)
            xml += " v" + std::to_string(i) + "=\"" + references(100) + "\"";
        return xml + "/>";
    }
    // Closes the root's start tag, so that the references sit in child elements. Each value is
    // then only 100,000 units long, and a limit applied per value or per element would not notice
    // the total.
    xml += ">";
    for (int i = 0; i < 9000; ++i)
        xml += "<e v=\"&a;\"/>";
    return xml + "</r>";
}

// The total is what has to be bounded, however it is spread over values and elements. Every layout
// must be refused for that very reason, and the refusal must come before the memory has been
// spent.
TEST(ValueBagXML, EntityTextInAttributeValuesIsBounded)
{
    test::TempFolder folder;
    const char* layouts[] = {"one value", "many values of one element", "one value in many elements"};
    for (int layout = 0; layout < 3; ++layout) {
        const std::string xml = EntityTextInAttributes(layout);
        const std::filesystem::path path = folder.Write("entities.xml", xml);
        // The bag loader on the file, and the parser on the bytes, in a
        // child whose peak memory tells what the refusal cost.
        const test::ChildOutcome outcome = test::RunInChildProcess([&]() -> std::string {
            // Stays empty when both ways refuse as expected. Otherwise it collects what went
            // wrong, and this text is what the parent process checks.
            std::string answer;
            for (int way = 0; way < 2; ++way) {
                // Each way gets its own context, so an error from the file round cannot pass for
                // one from the bytes round.
                StErrorContextInstaller errors(true, true);
                auto bag = NewBag();
                bool refused = false;
                if (way == 0) {
                    refused = LoadBagFromXML(PosixPath(path), VString(), *bag, 0) != VE_OK;
                } else {
                    VXMLParser parser;
                    auto* handler = new VXMLBagHandler_UniqueElement(bag.Get(), VString());
                    refused = !parser.Parse(xml.data(), xml.size(), handler, 0);
                    handler->Release();
                }
                VString message;
                // If no fatal error is found the message stays empty, and the comparison below
                // then reports this way as wrong.
                if (VErrorBase* fatal = errors.GetContext()->Find(MakeVError(kSIGNATURE_XMLC, 3)))
                    fatal->GetParameters()->GetProperty(VString("message")).GetString(message);
                // Being refused is not enough. The message must be the one for too much entity
                // text, so a failure for some other cause is reported too.
                if (!refused || UTF8(message) != VXMLParser::kTooMuchEntityText)
                    answer += (way == 0 ? "file: " : "bytes: ") + UTF8(message) + "; ";
            }
            return answer;
        });
        // Checked apart from the answer, because a child that did not run to its end could also
        // leave an empty answer.
        EXPECT_TRUE(outcome.ended) << layouts[layout] << ": " << outcome.answer;
        EXPECT_EQ(outcome.answer, "") << layouts[layout];
        // 512 shifted left by 20 is 536,870,912 bytes. The full expansion would need 1,800 million
        // bytes at two bytes per unit, so the child stays below this only if it stops early.
        EXPECT_LT(outcome.peakBytes, int64{512} << 20) << layouts[layout];
    }
    // Within the bound, the same entity in an attribute value is kept whole.
    const std::string xml = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r v=\"&a;&a;\"/>";
    auto bag = NewBag();
    ASSERT_EQ(LoadBagFromXML(FromUTF8(xml), VString(), *bag, XML_ValidateNever), VE_OK);
    // Two references to 100,000 characters give 200,000, so the limit must neither refuse nor
    // shorten an ordinary large value.
    EXPECT_EQ(StringAttribute(*bag, "v"), std::string(200000, 'x'));
}

// A bag as text: its attributes in order, then each element list with its
// bags, e.g. {a=1 <>=t c:[{} {k=v}]}.
std::string Describe(const VValueBag& bag)
{
    std::string text = "{";
    VString name;
    // Attribute positions count from 1, and the name is filled in by the same call that returns
    // the value. The order is kept in the text, so comparing two descriptions also compares the
    // order of the attributes.
    for (int32 n = 1; static_cast<size_t>(n) <= bag.GetAttributesCount(); ++n) {
        const VValueSingle* value = bag.GetNthAttribute(n, &name);
        VString valueText;
        if (value != nullptr)
            value->GetString(valueText);
        text += (n > 1 ? " " : "") + UTF8(name) + "=" + UTF8(valueText);
    }
    for (int32 n = 1; static_cast<size_t>(n) <= bag.GetElementNamesCount(); ++n) {
        const VBagArray* list = bag.GetNthElementName(n, &name);
        // The text is longer than its opening brace only if something was written before, so the
        // first list after no attributes gets no leading space.
        text += (text.size() > 1 ? " " : "") + UTF8(name) + ":[";
        // Calls itself for each bag of the list, so children are described to any depth. A missing
        // list is written as empty brackets.
        for (int32 i = 1; list != nullptr && i <= list->GetCount(); ++i)
            text += (i > 1 ? " " : "") + Describe(*list->GetNth(i));
        text += "]";
    }
    return text + "}";
}

// The text of an element is one attribute named <>, placed after the real attributes because those
// arrive first. In the first row t1 and t2 stand on either side of c and still become the single
// value t1t2, so the position of a child within the text is lost.
TEST(ValueBagXML, AttributesTextAndChildrenLandInOrder)
{
    struct Row {
        const char* xml;
        const char* bag;
    };
    const Row rows[] = {
        {"<r a=\"1\" b=\"2\">t1<c x=\"y\"/>t2</r>", "{a=1 b=2 <>=t1t2 c:[{x=y}]}"},
        {"<r><c/><c k=\"v\">in</c></r>", "{c:[{} {k=v <>=in}]}"},
        {"<r><c a=\"1\" b=\"2\"/>tail</r>", "{<>=tail c:[{a=1 b=2}]}"},
        {"<r a=\"1\">x&amp;y<![CDATA[<z>]]></r>", "{a=1 <>=x&y<z>}"},
        {"<r \xC3\xA9=\"\xC3\xBC\"><\xC3\xB1 n=\"1\"/></r>", "{\xC3\xA9=\xC3\xBC \xC3\xB1:[{n=1}]}"},
        {"<r><c><d a=\"1\"/></c><c/></r>", "{c:[{d:[{a=1}]} {}]}"},
    };
    for (const Row& row : rows) {
        auto bag = NewBag();
        ASSERT_EQ(LoadBagFromXML(FromUTF8(row.xml), VString("r"), *bag, 0), VE_OK) << row.xml;
        EXPECT_EQ(Describe(*bag), row.bag) << row.xml;

        // A walk of the same document's tree hands the bag handler strings
        // instead of the parser's code units: the same bag.
        const std::string xml(row.xml);
        // The caller owns this document and has to release it. The nodes taken from it below
        // belong to it, so the release comes after the walk.
        VXMLDOMNode_opaque document = IXMLDomWrapper::CreateNodeDocumentFromBuffer(xml.data(), xml.size());
        ASSERT_NE(document, nullptr) << row.xml;
        auto walked = NewBag();
        auto* handler = new VXMLBagHandler_UniqueElement(walked.Get(), VString("r"));
        EXPECT_TRUE(IXMLDomWrapper::Parse(
            IXMLDomWrapper::GetNodeFromNodeElement(IXMLDomWrapper::GetRootNodeElement(document)), handler))
            << row.xml;
        handler->Release();
        IXMLDomWrapper::ReleaseNode(document);
        EXPECT_EQ(Describe(*walked), row.bag) << row.xml;
    }
}

// Loading merges into the bag and does not clear it. The value of a changes from the number 7 to
// "new" but keeps first place, z is left alone, and b and the text are added behind them.
TEST(ValueBagXML, ReadingIntoAFilledBagReplacesValuesInPlace)
{
    auto bag = NewBag();
    bag->SetLong("a", 7);
    bag->SetString("z", VString("kept"));
    ASSERT_EQ(LoadBagFromXML(FromUTF8("<r a=\"new\" b=\"2\">t</r>"), VString("r"), *bag, 0), VE_OK);
    EXPECT_EQ(Describe(*bag), "{a=new z=kept b=2 <>=t}");
}

// The document stops while d and r are still open. Even so d is in the bag with its attribute, so
// a child does not wait for its end tag to be attached. A caller that needs all or nothing has to
// load into a new bag.
TEST(ValueBagXML, AParseThatFailsKeepsWhatWasRead)
{
    auto bag = NewBag();
    StErrorContextInstaller errors(false, true);
    EXPECT_NE(LoadBagFromXML(FromUTF8("<r a=\"1\"><c b=\"2\"/><d e=\"3\">"), VString("r"), *bag, 0), VE_OK);
    EXPECT_EQ(Describe(*bag), "{a=1 c:[{b=2}] d:[{e=3}]}");
}

TEST(ValueBagXML, ModerateNestingIsRead)
{
    auto bag = NewBag();
    ASSERT_EQ(LoadBagFromXML(FromUTF8(DeepNesting(500)), VString("r"), *bag, 0), VE_OK);
    int depth = 0;
    // The outermost r is the bag itself and is not counted, so 500 nested elements give 499 steps
    // down. The walk ends at the innermost bag, which has no list named r.
    for (VValueBag* b = bag.Get(); b != nullptr && b->GetElements("r") != nullptr; b = b->GetElements("r")->GetNth(1))
        ++depth;
    EXPECT_EQ(depth, 499);
}


// A bag read from XML is the bag the setters make from the same names,
// values and text, down to its stream bytes (keys, records, index).
TEST(ValueBagXML, ReadBagsAreTheBagsTheSettersMake)
{
    struct Row {
        std::string xml;
        std::vector<std::pair<std::string, std::string>> attributes;
        // A marker is needed because bags are built differently with and without text: with "-"
        // the setter is not called at all.
        std::string text;  // "-" for none
        bool child;        // one empty child "c"
    };
    // Forty attributes make a much larger bag than the other rows do. The values are 0 to 6
    // characters long, by i % 7, so k0, k7 and so on are empty.
    std::string many = "<r";
    std::vector<std::pair<std::string, std::string>> manyAttributes;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "k" + std::to_string(i);
        const std::string value = std::string(static_cast<size_t>(i % 7), 'v');
        many += " " + name + "=\"" + value + "\"";
        // Filled in the same order as the XML, because the bags are compared byte by byte.
        manyAttributes.emplace_back(name, value);
    }
    many += ">x</r>";
    const Row rows[] = {
        {"<r a=\"1\" b=\"\" c=\"\xC3\xA9\xF0\x9F\x98\x80\"/>", {{"a", "1"}, {"b", ""}, {"c", "\xC3\xA9\xF0\x9F\x98\x80"}}, "-",
         false},
        {"<r k1=\"1\" k2=\"22\" k3=\"333\" k4=\"4\" k5=\"5\" k6=\"6\" k7=\"7\">t</r>",
         {{"k1", "1"}, {"k2", "22"}, {"k3", "333"}, {"k4", "4"}, {"k5", "5"}, {"k6", "6"}, {"k7", "7"}},
         "t",
         false},
        {"<r>only text</r>", {}, "only text", false},
        {"<r a=\"x\">t1<c/>t2</r>", {{"a", "x"}}, "t1t2", true},
        {"<r a=\"x\"><c/></r>", {{"a", "x"}}, "-", true},
        {"<r a=\"x\">\n<c/>\n</r>", {{"a", "x"}}, "\n\n", true},
        {"<r " + std::string(300, 'n') + "=\"long\" b=\"2\"/>", {{std::string(300, 'n'), "long"}, {"b", "2"}}, "-", false},
        {many, manyAttributes, "x", false},
    };
    for (const Row& row : rows) {
        auto read = NewBag();
        ASSERT_EQ(LoadBagFromXML(FromUTF8(row.xml), VString("r"), *read, 0), VE_OK) << row.xml;
        auto made = NewBag();
        // Attributes, then text, then the child: the made bag follows the order in which the read
        // bag is filled. The 300-character name goes through the same key type, so whatever
        // happens to a name of that length must happen on both sides.
        for (const auto& [name, value] : row.attributes)
            made->SetString(StPackedDictionaryKey(FromUTF8(name)), FromUTF8(value));
        if (row.text != "-")
            made->AppendToCData(FromUTF8(row.text));
        if (row.child)
            made->AddElement("c", NewBag().Get());
        // The strict check, on the serialized bytes. The comparison of descriptions after it is
        // weaker, but shows in readable form which attribute or child differs.
        EXPECT_EQ(test::WriteValue(*read, false), test::WriteValue(*made, false)) << row.xml;
        EXPECT_EQ(Describe(*read), Describe(*made)) << row.xml;
    }
}

}  // namespace
}  // namespace vemo
