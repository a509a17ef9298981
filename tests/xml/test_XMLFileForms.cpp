// The file and folder forms of the XML layer over real files: parses, bag
// files, entity folders and DOM files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/TempFolder.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLDomWrapper.h"
#include "toolbox/xml/ValueBagXML.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::Join;
using test::MemoryFile;
using test::RecordingHandler;
using test::UTF8;

// Created during static initialisation, so the environment is registered before any test runs.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

// Adopt takes over the reference that new creates, so the returned pointer holds the only one and
// the file goes away with it.
VRefPtr<VFile> FileAt(const std::filesystem::path& path)
{
    VRefPtr<VFile> file;
    file.Adopt(new VFile(FromUTF8(path.string()), FPS_POSIX));
    return file;
}

VRefPtr<VFolder> FolderAt(const std::filesystem::path& path)
{
    VRefPtr<VFolder> folder;
    // The added slash makes the text a folder path: "/tmp/x" is passed on as "/tmp/x/".
    folder.Adopt(new VFolder(FromUTF8(path.string() + "/"), FPS_POSIX));
    return folder;
}

// Runs one document through a real file and through an in-memory file and expects the same event
// list, so the parser must not depend on the concrete file class.
TEST(XMLFileForms, ParseAVFileAndAnotherKindOfFile)
{
    test::TempFolder folder;
    const std::string xml = "<r a=\"1\">t</r>";
    const auto path = folder.Write("d.xml", xml);
    // The root handler h0 sees only the start of r and hands over to h1, which receives the
    // attribute, the text and the end.
    const std::string expected = "h0.start(r)->h1 h1.attr(a=1) h1.text(t) h1.end(r)";

    {
        auto log = std::make_shared<RecordingHandler::Log>();
        auto* root = new RecordingHandler(log);
        VXMLParser parser;
        // The temporary from FileAt lives until the end of the whole expression, so the raw
        // pointer from Get stays valid while Parse runs.
        EXPECT_TRUE(parser.Parse(static_cast<const IFile*>(FileAt(path).Get()), root, 0));
        // Gives up the test's own reference. The log is shared separately, so its events can still
        // be read afterwards.
        root->Release();
        EXPECT_EQ(Join(log->events), expected);
    }
    {
        // Through the content, with the path as system id in its errors.
        auto log = std::make_shared<RecordingHandler::Log>();
        auto* root = new RecordingHandler(log);
        MemoryFile good("/memory/d.xml", xml);
        VXMLParser parser;
        EXPECT_TRUE(parser.Parse(&good, root, 0));
        EXPECT_EQ(Join(log->events), expected);

        // Installed only after the good parse, so the last error found here has to come from the
        // broken document.
        StErrorContextInstaller errors(true, true);
        // The element r is never closed, so the text is not well-formed although it is readable.
        MemoryFile broken("/memory/broken.xml", "<r>");
        EXPECT_FALSE(parser.Parse(&broken, root, 0));
        root->Release();
        ASSERT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_XMLC, 3));
        VString systemID;
        errors.GetContext()->GetLast()->GetParameters()->GetProperty(VString("systemID")).GetString(systemID);
        EXPECT_EQ(UTF8(systemID), "/memory/broken.xml");
    }
    {
        // Unreadable content and a null file parse nothing.
        StErrorContextInstaller errors(true, true);
        auto log = std::make_shared<RecordingHandler::Log>();
        auto* root = new RecordingHandler(log);
        // The content is the same valid XML, with false making it unreadable, so a failure can
        // only come from reading and not from the document.
        MemoryFile unreadable("/memory/u.xml", xml, false);
        VXMLParser parser;
        EXPECT_FALSE(parser.Parse(&unreadable, root, 0));
        EXPECT_FALSE(parser.Parse(static_cast<const IFile*>(nullptr), root, 0));
        root->Release();
        // Both calls must fail before the handler receives its first event.
        EXPECT_TRUE(log->events.empty()) << Join(log->events);
    }
}

// Checks the mapping of a system id to a file below a folder, first through the static function
// and then through the pair kept by a parser and by a handler.
TEST(XMLFileForms, EntitiesResolveFromAVFolder)
{
    test::TempFolder folder;
    folder.Write("ents/sub/a.ent", "x");
    // The link's own path lies below the folder but its target lies outside, so comparing path
    // texts alone would let it through.
    std::filesystem::create_symlink("/etc/passwd", folder.Path() / "ents" / "sub" / "link.ent");
    const auto entities = FolderAt(folder.Path() / "ents");

    const struct Row {
        const char* systemID;
        const char* posix;  // below the folder, empty when refused
    } rows[] = {
        {"P/sub/a.ent", "/ents/sub/a.ent"},
        {"P/sub/missing.ent", "/ents/sub/missing.ent"},
        {"P/../escape.ent", ""},
        {"P/sub/link.ent", ""},
        {"Q/sub/a.ent", ""},
    };
    for (const Row& row : rows) {
        // The prefix is cut off and the rest is looked up below the folder: "P/sub/a.ent" leaves
        // "sub/a.ent" and gives "/ents/sub/a.ent". A missing file still yields an object, since
        // resolving does not require it to exist, while "Q/sub/a.ent" lacks the prefix and yields
        // null.
        VFile* file = VXMLParser::ResolveEntityFromFolder(VString("P/"), entities.Get(), VString(row.systemID));
        if (*row.posix == 0) {
            EXPECT_EQ(file, nullptr) << row.systemID;
            continue;
        }
        ASSERT_NE(file, nullptr) << row.systemID;
        VString posix;
        file->GetPlatformPath(posix, FPS_POSIX);
        EXPECT_EQ(UTF8(posix), folder.Path().string() + row.posix);
        // A non-null result carries a reference that the caller has to release.
        file->Release();
    }
    // Without a folder even a matching prefix resolves to nothing.
    EXPECT_EQ(VXMLParser::ResolveEntityFromFolder(VString("P/"), nullptr, VString("P/sub/a.ent")), nullptr);

    // The parser's and the handler's own pair, set with the folder form.
    VXMLParser parser;
    parser.SetEntitiesLocalFolder(VString("P/"), entities.Get());
    VFile* file = parser.ResolveEntity(VString("P/sub/a.ent"));
    ASSERT_NE(file, nullptr);
    file->Release();
    // Setting a null folder replaces the earlier pair, so the id that resolved just above must now
    // give null.
    parser.SetEntitiesLocalFolder(VString("P/"), static_cast<const VFolder*>(nullptr));
    EXPECT_EQ(parser.ResolveEntity(VString("P/sub/a.ent")), nullptr);

    auto* handler = new RecordingHandler(std::make_shared<RecordingHandler::Log>());
    handler->SetEntitiesLocalFolder(VString("P/"), entities.Get());
    file = handler->ResolveEntity(VString("P/sub/a.ent"));
    ASSERT_NE(file, nullptr);
    file->Release();
    // The handler refuses the link leading outside just as the static function does.
    EXPECT_EQ(handler->ResolveEntity(VString("P/sub/link.ent")), nullptr);
    handler->Release();
}

TEST(XMLFileForms, BagFilesThroughIFile)
{
    test::TempFolder folder;
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    // The length counts bytes, not characters: each accented letter takes two bytes in UTF-8, so
    // three characters make five bytes.
    bag->SetString("a", VString("\xC3\xA9t\xC3\xA9", 5, VTC_UTF_8));
    VRefPtr<VValueBag> child;
    child.Adopt(new VValueBag());
    bag->AddElement("c", child.Get());

    const auto path = folder.Path() / "bag.xml";
    const auto file = FileAt(path);
    EXPECT_EQ(WriteBagToFileInXML(*bag, VString("root"), static_cast<const IFile*>(file.Get()), false), VE_OK);
    const std::string written = test::ReadWholeFile(path);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The space after root shows that an attribute follows, with no line break after the
    // declaration.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root ", 0), 0u) << written;

    // Another kind of file gets the same bytes.
    MemoryFile memory("/memory/bag.xml", "");
    EXPECT_EQ(WriteBagToFileInXML(*bag, VString("root"), &memory, false), VE_OK);
    EXPECT_EQ(memory.Content(), written);

    // Writing to a null file counts as success, whereas loading from one, further down, must
    // report an error.
    EXPECT_EQ(WriteBagToFileInXML(*bag, VString("root"), static_cast<const IFile*>(nullptr), false), VE_OK);

    for (const IFile* source : {static_cast<const IFile*>(file.Get()), static_cast<const IFile*>(&memory)}) {
        VRefPtr<VValueBag> read;
        read.Adopt(new VValueBag());
        // The file was written with "root" and is read with "ROOT", so the root name has to match
        // without regard to case.
        EXPECT_EQ(LoadBagFromXML(source, VString("ROOT"), *read, 0), VE_OK);
        VString a;
        EXPECT_TRUE(read->GetString("a", a));
        EXPECT_EQ(UTF8(a), "\xC3\xA9t\xC3\xA9");
        ASSERT_NE(read->GetElements("c"), nullptr);
        EXPECT_EQ(read->GetElements("c")->GetCount(), 1);
    }

    StErrorContextInstaller errors(true, true);
    VRefPtr<VValueBag> read;
    read.Adopt(new VValueBag());
    EXPECT_NE(LoadBagFromXML(static_cast<const IFile*>(nullptr), VString("root"), *read, 0), VE_OK);
    EXPECT_NE(LoadBagFromXML(FileAt(folder.Path() / "missing.xml").Get(), VString("root"), *read, 0), VE_OK);
}

// The entity e is declared only in the external DTD, so attribute a can get its text only if
// "P/e.dtd" is mapped to e.dtd in the folder. The rows cross text or file input with and without
// that folder.
TEST(XMLFileForms, BagsReadEntitiesFromAVFolder)
{
    test::TempFolder folder;
    folder.Write("ents/e.dtd", "<!ENTITY e \"from the folder\">");
    const auto entities = FolderAt(folder.Path() / "ents");
    const std::string xml = "<!DOCTYPE root SYSTEM \"P/e.dtd\"><root a=\"&e;\"/>";
    // The document sits in doc, where no P/e.dtd exists beside it, so resolving the id relative to
    // the document cannot make a row pass by accident.
    const auto path = folder.Write("doc/d.xml", xml);
    const VString prefix("P/");

    struct Row {
        const char* name;
        bool withFolder;
        bool fromFile;
    } const rows[] = {
        {"text, folder", true, false},
        {"file, folder", true, true},
        {"text, no folder", false, false},
        {"file, no folder", false, true},
    };
    for (const Row& row : rows) {
        // Each row gets its own error context and bag, so an error or attribute from one row
        // cannot affect the next.
        StErrorContextInstaller errors(true, true);
        VRefPtr<VValueBag> bag;
        bag.Adopt(new VValueBag());
        // The prefix is passed in every row and only the folder varies, which shows that a prefix
        // alone resolves nothing.
        const VFolder* with = row.withFolder ? entities.Get() : nullptr;
        // The DTD must be loaded for its entity but not validated against: it declares no
        // elements, so a validating parse would reject root.
        const VError error = row.fromFile
                                 ? LoadBagFromXML(static_cast<const IFile*>(FileAt(path).Get()), VString("root"), *bag,
                                                  XML_LoadExternalDTD | XML_ValidateNever, &prefix, with)
                                 : LoadBagFromXML(FromUTF8(xml), VString("root"), *bag,
                                                  XML_LoadExternalDTD | XML_ValidateNever, &prefix, with);
        VString a;
        if (row.withFolder) {
            EXPECT_EQ(error, VE_OK) << row.name;
            EXPECT_TRUE(bag->GetString("a", a)) << row.name;
            EXPECT_EQ(UTF8(a), "from the folder") << row.name;
        } else {
            // An unavailable DTD must fail the load, not merely leave the attribute empty.
            EXPECT_NE(error, VE_OK) << row.name;
            EXPECT_FALSE(bag->GetString("a", a)) << row.name;
        }
    }
}

TEST(XMLFileForms, DOMWritesAVFileAndGivesItsURL)
{
    test::TempFolder folder;
    const std::string xml = "<r><c>v</c></r>";
    const VString systemID(FromUTF8("file://" + folder.Path().string() + "/d.xml"));
    VXMLDOMNode_opaque document = IXMLDomWrapper::CreateNodeDocumentFromBuffer(xml.data(), xml.size(), &systemID);
    ASSERT_NE(document, nullptr);

    const auto path = folder.Path() / "out.xml";
    // Puts a file in place first, so the write has to cope with an existing target.
    folder.Write("out.xml", "old");
    EXPECT_TRUE(IXMLDomWrapper::WriteToFile(document, *FileAt(path), false));
    // Searches for the element instead of comparing the whole file, which leaves room for an XML
    // declaration before it.
    EXPECT_NE(test::ReadWholeFile(path).find("<r><c>v</c></r>"), std::string::npos) << test::ReadWholeFile(path);
    // A file that cannot be made leaves nothing behind and says so.
    EXPECT_FALSE(IXMLDomWrapper::WriteToFile(document, *FileAt(folder.Path() / "no" / "such" / "x.xml"), false));

    VURL url;
    ASSERT_TRUE(IXMLDomWrapper::GetDocumentURL(document, url));
    VFilePath filePath;
    // Turning the URL back into a path checks the round trip from the system id given at creation.
    ASSERT_TRUE(url.GetFilePath(filePath));
    VString posix;
    filePath.GetPosixPath(posix);
    EXPECT_EQ(UTF8(posix), folder.Path().string() + "/d.xml");
    // The test owns the document node and must release it before the variable is reused below.
    IXMLDomWrapper::ReleaseNode(document);

    // A document without a URI has no URL.
    document = IXMLDomWrapper::CreateNodeDocumentFromBuffer(xml.data(), xml.size());
    ASSERT_NE(document, nullptr);
    VURL none;
    EXPECT_FALSE(IXMLDomWrapper::GetDocumentURL(document, none));
    IXMLDomWrapper::ReleaseNode(document);
}

}  // namespace
}  // namespace vemo
