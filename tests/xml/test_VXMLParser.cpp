// The SAX layer: what the handlers hear, the options, the style-sheet
// instruction, entity resolution from a folder and the errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/xml/VNullXMLHandler.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::Join;
using test::RecordingHandler;
using test::UTF8;

// Built during static initialization, so the environment is registered before RUN_ALL_TESTS starts
// and its set-up runs ahead of every test. GoogleTest takes ownership of the object, which is why
// nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

// What one parse left behind: ok is the parser's own return value and log is the recorded calls
// joined into one string. The two are kept apart because a parse can return false and still have
// delivered events.
struct Events {
    bool ok = false;
    std::string log;
};

// Parses bytes with a fresh recording handler and returns what it heard. The handler and this
// function share the log through a shared_ptr, so the log can still be read once the handler has
// been released. The refused names have to be in the log before the parse begins, since they
// decide which start calls are answered with null.
Events ParseBytes(const std::string& xml, uint32 options, std::set<std::string> refused = {})
{
    auto log = std::make_shared<RecordingHandler::Log>();
    log->refused = std::move(refused);
    auto* root = new RecordingHandler(log);
    StErrorContextInstaller errors(false, true);
    VXMLParser parser;
    Events events;
    events.ok = parser.Parse(xml.data(), xml.size(), root, options);
    // Gives back the reference that came with new. The parse must be over by now, because the
    // parser uses the handler for the whole document.
    root->Release();
    events.log = Join(log->events);
    return events;
}

VString ParamText(VErrorBase* error, const char* key)
{
    VString text;
    error->GetParameters()->GetProperty(VString(key)).GetString(text);
    return text;
}

// One document with the calls it must cause. In the expected text h0 is the root handler,
// "h0.start(r)->h1" means that h0 was told of element r and answered with handler h1, and "->null"
// means that it refused the element.
struct EventRow {
    const char* what;
    const char* xml;
    uint32 options;
    const char* expected;
};

// Each element's attributes, text and end go to the handler returned by its start call, not to the
// handler that was asked. In the first row h1 is asked about e and answers h2, h2 hears a=1 and
// the end of e, and h1 is then asked about f. That is why h0 hears starts and style sheets but no
// end.
TEST(VXMLParser, HandlersHearTheEventsOfTheDocument)
{
    // Several rows repeat one document with other options, so that a difference in the log can
    // come only from the option bits. 0x22 is 0x20 together with 0x02, and its log is that of 0
    // rather than that of 0x20.
    const EventRow rows[] = {
        {"empty element with an attribute, then a sibling", "<r><e a=\"1\"/><f/></r>", 0,
         "h0.start(r)->h1 h1.start(e)->h2 h2.attr(a=1) h2.end(e) h1.start(f)->h3 h3.end(f) h1.end(r)"},
        {"the root handler never hears the root's end", "<r x=\"y\">t</r>", 0,
         "h0.start(r)->h1 h1.attr(x=y) h1.text(t) h1.end(r)"},
        {"a refused element takes its whole subtree along", "<r><skip a=\"1\"><e>lost</e></skip><k/></r>", 0,
         "h0.start(r)->h1 h1.start(skip)->null h1.start(k)->h2 h2.end(k) h1.end(r)"},
        {"an attribute defaulted by the DTD is not passed by default",
         "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED d CDATA \"def\">]><r a=\"1\"/>", 0,
         "h0.start(r)->h1 h1.attr(a=1) h1.end(r)"},
        {"and is passed with 0x10",
         "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED d CDATA \"def\">]><r a=\"1\"/>", 0x10,
         "h0.start(r)->h1 h1.attr(a=1) h1.attr(d=def) h1.end(r)"},
        {"without namespaces prefixes stay on attributes, not on elements", "<x:r xmlns:x=\"urn:x\" x:a=\"1\"/>", 0,
         "h0.start(r)->h1 h1.attr(xmlns:x=urn:x) h1.attr(x:a=1) h1.end(r)"},
        {"with namespaces attributes lose their prefix", "<x:r xmlns:x=\"urn:x\" x:a=\"1\"/>", 0x04,
         "h0.start(r)->h1 h1.attr(x=urn:x) h1.attr(a=1) h1.end(r)"},
        {"schema processing turns namespaces on", "<x:r xmlns:x=\"urn:x\" x:a=\"1\"/>", 0x20,
         "h0.start(r)->h1 h1.attr(x=urn:x) h1.attr(a=1) h1.end(r)"},
        {"never validate keeps schemas and their namespaces off", "<x:r xmlns:x=\"urn:x\" x:a=\"1\"/>", 0x22,
         "h0.start(r)->h1 h1.attr(xmlns:x=urn:x) h1.attr(x:a=1) h1.end(r)"},
        {"style sheet with quotes of both kinds and a spaced equals sign",
         "<?xml-stylesheet href = 'a.css' type=\"text/css\"?><r/>", 0,
         "h0.sheet h0.sheet(href=a.css) h0.sheet(type=text/css) h0./sheet h0.start(r)->h1 h1.end(r)"},
        {"style sheet without data gives nothing", "<?xml-stylesheet?><r/>", 0, "h0.start(r)->h1 h1.end(r)"},
        {"quotes do not protect a space", "<?xml-stylesheet href=\"a b.css\"?><r/>", 0,
         "h0.sheet h0.sheet(href=\"a) h0./sheet h0.start(r)->h1 h1.end(r)"},
        {"another instruction is ignored", "<?other href=\"a.css\"?><r/>", 0, "h0.start(r)->h1 h1.end(r)"},
    };
    for (const EventRow& row : rows) {
        // The same refused set goes to every row, but just one of the documents has an element
        // named skip.
        const Events events = ParseBytes(row.xml, row.options, {"skip"});
        EXPECT_TRUE(events.ok) << row.what;
        EXPECT_EQ(events.log, row.expected) << row.what;
    }
}

// A character reference, a CDATA section and an entity split the text of r. How many calls that
// makes is left to the parser, so the test joins the pieces and compares the whole. A handler that
// took the first call for the full text would lose the rest.
TEST(VXMLParser, TextMayArriveInPiecesOfDecodedCharacters)
{
    const Events events = ParseBytes("<r>a &#233;<![CDATA[<b>]]>&amp;c</r>", 0);
    ASSERT_TRUE(events.ok);
    std::string text;
    int pieces = 0;
    size_t at = 0;
    // "h1.text(" is 8 characters long, hence the 8 in the offsets. A piece ends where the next h1
    // event begins, and not at the first closing bracket, which could belong to the text. There is
    // such an event after the last piece too, because h1.end(r) closes the log.
    while ((at = events.log.find("h1.text(", at)) != std::string::npos) {
        const size_t end = events.log.find(") h1.", at);
        text += events.log.substr(at + 8, end - at - 8);
        ++pieces;
        at = end;
    }
    EXPECT_EQ(text, "a \xC3\xA9<b>&c");
    // Makes sure that the text really came in several calls; with a single one the joining above
    // would prove nothing.
    EXPECT_GT(pieces, 1) << events.log;
}

// Root answers with a new VNullXMLHandler and keeps no pointer to it, so the reference passes to
// the parser. It overrides StartElement alone and relies on the interface's defaults for the other
// calls.
TEST(VXMLParser, NullHandlerSwallowsTheSubtree)
{
    class Root : public VObject, public IXMLHandler {
    public:
        IXMLHandler* StartElement(const VString&) override { return new VNullXMLHandler(); }
    };
    auto* root = new Root();
    VXMLParser parser;
    EXPECT_TRUE(parser.Parse(VString("<r a=\"1\"><e>text<f/></e></r>"), root, 0));
    root->Release();
}

// The declaration names UTF-8 while the string holds 16-bit units. If the parser obeyed the
// declaration it would decode those units as bytes, and the two non-ASCII characters of the
// attribute would not come back intact.
TEST(VXMLParser, AStringIsReadAsUTF16WhateverItsDeclarationSays)
{
    auto log = std::make_shared<RecordingHandler::Log>();
    auto* root = new RecordingHandler(log);
    VXMLParser parser;
    EXPECT_TRUE(
        parser.Parse(FromUTF8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r v=\"\xC3\xA9\xE6\x97\xA5\"/>"), root, 0));
    root->Release();
    EXPECT_EQ(Join(log->events), "h0.start(r)->h1 h1.attr(v=\xC3\xA9\xE6\x97\xA5) h1.end(r)");
}

TEST(VXMLParser, ErrorsArePushedWithWhereTheyHappened)
{
    // Installed before the parse, so that the errors it pushes land in the context that is
    // examined afterwards.
    StErrorContextInstaller errors(true, true);
    auto* root = new RecordingHandler(std::make_shared<RecordingHandler::Log>());
    VXMLParser parser;
    // The mismatched end tag stands after the first line feed, which is what makes 2 the expected
    // line number.
    const std::string xml = "<r>\n  <a></b>\n</r>";
    EXPECT_FALSE(parser.Parse(xml.data(), xml.size(), root, 0));
    root->Release();
    ASSERT_FALSE(errors.GetContext()->IsEmpty());
    VErrorBase* error = errors.GetContext()->GetFirst();
    EXPECT_EQ(error->GetError(), MakeVError(kSIGNATURE_XMLC, 3));
    // Bytes in memory have no path to report, so the error carries this fixed system id instead.
    EXPECT_EQ(UTF8(ParamText(error, "systemID")), "frommem");
    EXPECT_FALSE(ParamText(error, "message").IsEmpty());
    EXPECT_EQ(error->GetParameters()->GetProperty(VString("line")).GetNumber(), 2);
}

// An element inside one declared EMPTY breaks the DTD but is still well-formed XML. It is reported
// with code 2, where malformed input gives 3. The parse returns false, yet the events run on to
// the end of r, so a handler may have received a complete document from a failed parse.
TEST(VXMLParser, AValidityErrorLetsTheParseGoOn)
{
    StErrorContextInstaller errors(true, true);
    auto log = std::make_shared<RecordingHandler::Log>();
    auto* root = new RecordingHandler(log);
    VXMLParser parser;
    const std::string xml = "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r><x/></r>";
    EXPECT_FALSE(parser.Parse(xml.data(), xml.size(), root, 0x01));
    root->Release();
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_XMLC, 2));
    EXPECT_NE(Join(log->events).find("h1.end(r)"), std::string::npos);
}

// The resolver is first called directly and then through a parse. It swaps the prefix for the base
// folder: with "P/" as the prefix, "P/sub/a.ent" becomes sub/a.ent below the folder.
TEST(VXMLParser, EntitiesResolveFromTheLocalFolder)
{
    test::TempFolder folder;
    folder.Write("sub/a.ent", "from the folder");
    // The closing slash is what makes this a folder path; the assertion on IsFolder guards that
    // precondition of the resolver.
    const VFilePath base(FromUTF8(folder.Path().string() + "/"), FPS_POSIX);
    ASSERT_TRUE(base.IsFolder());

    // The refused ids have another prefix, a step up with "..", an empty segment between two
    // slashes, or no file name at the end. The posix column is compared only for ids that resolve.
    struct Row {
        const char* systemID;
        bool resolved;
        const char* posix;  // below the folder
    } const rows[] = {
        {"P/sub/a.ent", true, "/sub/a.ent"},
        {"p/sub/missing.ent", true, "/sub/missing.ent"},  // the prefix ignores case; need not exist
        {"Q/sub/a.ent", false, ""},
        {"P/../x.ent", false, ""},
        {"P/sub//a.ent", false, ""},
        {"P/sub/", false, ""},
    };
    for (const Row& row : rows) {
        VFilePath file;
        const bool resolved = VXMLParser::ResolveEntityFromFolder(VString("P/"), base, VString(row.systemID), file);
        EXPECT_EQ(resolved, row.resolved) << row.systemID;
        if (resolved) {
            VString posix;
            file.GetPosixPath(posix);
            EXPECT_EQ(UTF8(posix), folder.Path().string() + row.posix) << row.systemID;
        }
    }

    // A link inside the folder that leads out of it is refused.
    std::filesystem::create_symlink("/etc/passwd", folder.Path() / "sub" / "link.ent");
    VFilePath file;
    // The id has the right prefix and ordinary segments, so its text gives no cause to refuse it.
    // The refusal has to come from looking at where the link leads.
    EXPECT_FALSE(VXMLParser::ResolveEntityFromFolder(VString("P/"), base, VString("P/sub/link.ent"), file));

    // And a parse reads the external DTD, met before the root element,
    // through the root handler's folder.
    folder.Write("sub/a.dtd", "<!ELEMENT r (#PCDATA)><!ENTITY e \"from the folder\">");
    auto log = std::make_shared<RecordingHandler::Log>();
    auto* root = new RecordingHandler(log);
    root->SetEntitiesLocalFolder(VString("P/"), base);
    VXMLParser parser;
    // The entity e is declared only in the external DTD, so its text can reach the handler only if
    // "P/sub/a.dtd" was found in the folder and read.
    const std::string xml = "<!DOCTYPE r SYSTEM \"P/sub/a.dtd\"><r>&e;</r>";
    EXPECT_TRUE(parser.Parse(xml.data(), xml.size(), root, XML_ValidateAlways));
    root->Release();
    EXPECT_NE(Join(log->events).find("text(from the folder)"), std::string::npos) << Join(log->events);
}

TEST(VXMLParser, AFileMayUseEntitiesOfItsOwnFolderOnly)
{
    test::TempFolder folder;
    // This file exists, so the "../outside.ent" row is refused for its place and not because there
    // is nothing to open.
    folder.Write("outside.ent", "OUTSIDE");
    folder.Write("doc/inside.ent", "INSIDE");
    const struct Row {
        const char* entity;
        bool ok;
        const char* text;
    } rows[] = {
        {"inside.ent", true, "INSIDE"},    {"../outside.ent", false, ""},           {"/etc/passwd", false, ""},
        {"file:///etc/passwd", false, ""}, {"http://127.0.0.1:9/x.ent", false, ""},
    };
    for (const Row& row : rows) {
        // Each row writes the same doc/d.xml anew, with its own entity, so relative ids are taken
        // from the doc folder. No local folder is set on the handler, which leaves the document's
        // own folder as the only source.
        const std::filesystem::path path = folder.Write(
            "doc/d.xml", std::string("<!DOCTYPE r [<!ENTITY e SYSTEM \"") + row.entity + "\">]><r>&e;</r>");
        auto log = std::make_shared<RecordingHandler::Log>();
        auto* root = new RecordingHandler(log);
        StErrorContextInstaller errors(true, true);
        VXMLParser parser;
        EXPECT_EQ(parser.Parse(VFilePath(FromUTF8(path.string()), FPS_POSIX), root, XML_ValidateNever), row.ok)
            << row.entity;
        root->Release();
        const std::string events = Join(log->events);
        if (row.ok) {
            EXPECT_NE(events.find(std::string("text(") + row.text + ")"), std::string::npos) << events;
        } else {
            // A refused entity ends the parse with code 3, as malformed XML does. It is not
            // skipped with the rest of the document read as if the entity were empty.
            EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_XMLC, 3)) << row.entity;
            EXPECT_EQ(events.find("text("), std::string::npos) << row.entity << ": " << events;
        }
    }
}

// A file that cannot be opened is reported through the same code 3 as malformed content, so a
// caller cannot tell the two apart by the code alone.
TEST(VXMLParser, AMissingFileIsAFatalError)
{
    StErrorContextInstaller errors(true, true);
    auto* root = new RecordingHandler(std::make_shared<RecordingHandler::Log>());
    VXMLParser parser;
    EXPECT_FALSE(parser.Parse(VFilePath(VString("/nonexistent/folder/file.xml"), FPS_POSIX), root, 0));
    root->Release();
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_XMLC, 3));
}

// The two predicates are independent. Form feed (12) counts as a space but is not allowed in XML,
// while the no-break space (0xA0) is allowed in XML but does not count as a space.
TEST(IXMLHandler, SpacesAndXMLCharacters)
{
    const struct {
        UniChar c;
        bool space;
        bool xml;
    } rows[] = {{32, true, true},       {9, true, true},     {10, true, true},   {12, true, false},
                {13, true, true},       {11, false, false},  {0, false, false},  {u'a', false, true},
                {0xFFFE, false, false}, {0xE9, false, true}, {0xA0, false, true}};
    for (const auto& row : rows) {
        EXPECT_EQ(IXMLHandler::WCharIsSpace(row.c), row.space) << static_cast<int>(row.c);
        EXPECT_EQ(IXMLHandler::IsXMLChar(row.c), row.xml) << static_cast<int>(row.c);
    }
}

}  // namespace
}  // namespace vemo
