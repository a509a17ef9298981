// The type-identifier registry and its declaration reader: types declared,
// linked, conformed and matched by extension and file type, loops refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileKind.h"
#include "toolbox/files/VFileKindManager.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VUTI.h"
#include "toolbox/xml/VUTIManager.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::UTF8;

// Feeds generated property lists to the type registry and checks which types it holds, how they
// are linked and which tag or file leads to which type. Declaration, ConformsTo and Extensions
// build fragments of XML, PropertyList wraps them, and the fixture's Load writes the result to a
// file and has the manager read it. The manager is a single shared object, so the fixture deletes
// it before and after each test. References and type pointers taken from it hold only until that
// deletion.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

// One declaration dict.
std::string Declaration(const std::string& id, const std::string& rest)
{
    // The rest goes in as raw markup after the identifier and must consist of complete key and
    // value pairs. It may repeat a key, which some tests use on purpose.
    return "<dict><key>UTTypeIdentifier</key><string>" + id + "</string>" + rest + "</dict>";
}

// An empty name still produces a string element, so ConformsTo({""}) is a declaration with one
// blank parent and not one without parents.
std::string ConformsTo(const std::vector<std::string>& parents)
{
    std::string text = "<key>UTTypeConformsTo</key><array>";
    for (const std::string& parent : parents)
        text += "<string>" + parent + "</string>";
    return text + "</array>";
}

// The extensions sit one level deeper than the parents, in a dict whose key names the tag class.
std::string Extensions(const std::vector<std::string>& extensions)
{
    std::string text = "<key>UTTypeTagSpecification</key><dict><key>public.filename-extension</key><array>";
    for (const std::string& extension : extensions)
        text += "<string>" + extension + "</string>";
    return text + "</array></dict>";
}

std::string PropertyList(const std::string& declarations, const char* key = "UTExportedTypeDeclarations")
{
    // The CFBundleName pair is unrelated content the reader has to pass over, and the line break
    // puts white space between the key and its array.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>") +
           "<key>CFBundleName</key><string>App</string><key>" + key + "</key>\n<array>" + declarations +
           "</array></dict></plist>";
}

class VUTIManagerTest : public ::testing::Test {
protected:
    // Deleting first as well keeps types from other tests out, because the first declaration of an
    // identifier wins and an old one would hide the new.
    void SetUp() override { VUTIManager::Delete(); }
    void TearDown() override { VUTIManager::Delete(); }

    // Returns a reference to the shared manager, valid until the next Delete. Several loads in one
    // test add to the same registry. Tests of refused content pass false for the expected result.
    VUTIManager& Load(const std::string& content, bool expected = true)
    {
        // The counter gives each load its own file name, "Info0.plist", then "Info1.plist", so no
        // load overwrites the file of an earlier one.
        const auto path = fFolder.Write("Info" + std::to_string(fFiles++) + ".plist", content);
        VRefPtr<VFile> file(new VFile(FromUTF8(path.string()), FPS_POSIX));
        VUTIManager* manager = VUTIManager::GetUTIManager();
        EXPECT_EQ(manager->LoadXMLFile(file.Get()), expected);
        return *manager;
    }

    std::string Preferred(VUTIManager& manager, const char* tagClass, const char* tag, const char* conformingTo = "")
    {
        // The type comes back with a reference that belongs to the caller, unlike the pointers
        // from GetUTI, which the tests do not release. The identifier is copied out before the
        // Release.
        VUTI* uti =
            manager.UTTypeCreatePreferredIdentifierForTag(VString(tagClass), VString(tag), VString(conformingTo));
        if (uti == nullptr)
            return "<none>";
        const std::string id = UTF8(uti->GetIdentifier());
        uti->Release();
        return id;
    }

    test::TempFolder fFolder;
    int fFiles = 0;
};

TEST_F(VUTIManagerTest, DeclarationsAreReadAndLinked)
{
    // The child is declared before its base, so the link has to be completed when the base turns
    // up later. The base has two tag specifications, one with extensions and one with a file type,
    // and both must count.
    VUTIManager& manager = Load(PropertyList(
        Declaration("com.example.child", ConformsTo({"com.example.base", "public.data", "com.example.other"}) +
                                             "<key>UTTypeDescription</key><string>Child document</string>" +
                                             Extensions({"chd"})) +
        Declaration("com.example.base", Extensions({"bas", "BS2"}) +
                                            "<key>UTTypeTagSpecification</key><dict><key>com.apple.ostype</key>"
                                            "<string>BASE</string><key>other.class</key><string>x</string></dict>") +
        Declaration("COM.EXAMPLE.BASE", Extensions({"dup"})) +  // the first declaration wins
        "<dict><key>UTTypeDescription</key><string>no identifier</string></dict>"));
    // Four declarations leave two types: the third repeats an identifier in capitals and the
    // fourth has none. The undeclared parents "public.data" and "com.example.other" are not
    // counted.
    EXPECT_EQ(manager.GetUTIsCount(), 2u);

    VUTI* child = manager.GetUTI(VString("com.example.child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(UTF8(child->GetDescription()), "Child document");
    EXPECT_EQ(child->GetParents().size(), 3u);
    EXPECT_TRUE(child->ConformsToIdentifier(VString("com.example.base")));
    EXPECT_TRUE(child->ConformsToIdentifier(VString("COM.example.Base")));
    EXPECT_FALSE(child->ConformsToIdentifier(VString("public.data")));  // undeclared: stays a placeholder
    // The child referred to this parent before it was declared; after the load the entry must
    // stand for the declared type and no longer for a placeholder.
    EXPECT_FALSE(child->GetParents().at(VString("com.example.base"))->IsTemporary());
    VUTI* base = manager.GetUTI(VString("com.example.base"));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->IsChild(child));
    EXPECT_TRUE(child->IsParent(base));
    std::vector<VString> extensions;
    child->GetAllExtensionsVector(extensions);
    // The type's own extensions come first, then those of its parent: "chd", "bas", "BS2". The
    // capitals are kept as declared.
    ASSERT_EQ(extensions.size(), 3u);
    EXPECT_EQ(UTF8(extensions[0]), "chd");
    EXPECT_EQ(UTF8(extensions[2]), "BS2");
    ASSERT_EQ(base->GetOSTypesVector().size(), 1u);

    // Tags match without regard to case. "bas" also reaches the child through its parent, but the
    // type that declares it is preferred. A type conforms to itself, so the filter
    // "com.example.base" lets the base through, while an unknown filter leaves nothing.
    struct Row {
        const char* tagClass;
        const char* tag;
        const char* conformingTo;
        const char* expected;
    } const rows[] = {
        {"public.filename-extension", "chd", "", "com.example.child"},
        {"public.filename-extension", "CHD", "", "com.example.child"},
        {"public.filename-extension", "bas", "", "com.example.base"},
        {"public.filename-extension", "bas", "com.example.base", "com.example.base"},
        {"public.filename-extension", "chd", "com.example.nothing", "<none>"},
        {"public.filename-extension", "dup", "", "<none>"},
        {"com.apple.ostype", "BASE", "", "com.example.base"},
        {"public.mime-type", "BASE", "", "<none>"},
        {"other.class", "chd", "", "<none>"},
        {"", "chd", "", "<none>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Preferred(manager, row.tagClass, row.tag, row.conformingTo), row.expected)
            << row.tagClass << " " << row.tag;

    // Both types carry the base's extension, the child through its parent.
    std::vector<VUTI*>* all =
        manager.UTTypeCreateAllIdentifiersForTag(VString("public.filename-extension"), VString("bas"), VString());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size(), 2u);
    for (VUTI* uti : *all)
        uti->Release();
    delete all;
    // An empty tag class gives a null pointer, not an empty vector, so callers must test the
    // result before using it.
    EXPECT_EQ(manager.UTTypeCreateAllIdentifiersForTag(VString(), VString("bas"), VString()), nullptr);
}

TEST_F(VUTIManagerTest, ReaderRules)
{
    // The declarations key counts at any depth and in any case, as does the ARRAY tag. Two
    // identifier strings are joined, "a.joined" and ".more". The parent given outside an array
    // leaves the count at three, and a blank parent is dropped. In the last list a string element
    // stands between the key and the array, so the array is no longer taken as that key's value.
    VUTIManager& manager = Load(
        "<plist><dict><key>Outer</key><dict>"
        "<key>utimportedtypedeclarations</key> <ARRAY>" +
        Declaration("a.joined", "<key>UTTypeIdentifier</key><string>.more</string>") +
        Declaration("a.three", ConformsTo({"x.one", "x.two", "x.three"}) +
                                   "<key>UTTypeConformsTo</key><string>x.single</string>") +
        Declaration("a.empty", ConformsTo({""})) +
        "</ARRAY></dict>"
        "<key>UTExportedTypeDeclarations</key><string/><array>" +
        Declaration("a.skipped", "") + "</array></dict></plist>");
    EXPECT_EQ(manager.GetUTIsCount(), 3u);
    EXPECT_NE(manager.GetUTI(VString("a.joined.more")), nullptr);
    ASSERT_NE(manager.GetUTI(VString("a.three")), nullptr);
    EXPECT_EQ(manager.GetUTI(VString("a.three"))->GetParents().size(), 3u);
    ASSERT_NE(manager.GetUTI(VString("a.empty")), nullptr);
    EXPECT_TRUE(manager.GetUTI(VString("a.empty"))->GetParents().empty());
    EXPECT_EQ(manager.GetUTI(VString("a.skipped")), nullptr);
}

TEST_F(VUTIManagerTest, APublicTypeWinsOverAPrivateOne)
{
    // The private type is declared first, so the order of declaration cannot be what makes the
    // public one win.
    VUTIManager& manager = Load(PropertyList(Declaration("com.example.text", Extensions({"txt"})) +
                                             Declaration("public.plain-text", Extensions({"txt"}))));
    EXPECT_EQ(Preferred(manager, "public.filename-extension", "txt"), "public.plain-text");
}

TEST_F(VUTIManagerTest, ALoopInTheHierarchyIsRefused)
{
    // In the first row a and b name each other. In the second a conforms to c, c to b and b to a,
    // so the loop closes only over three links.
    struct Row {
        const char* name;
        std::string declarations;
    } const rows[] = {
        {"two", Declaration("loop.a", ConformsTo({"loop.b"}) + Extensions({"la"})) +
                    Declaration("loop.b", ConformsTo({"loop.a"}))},
        {"three", Declaration("loop.a", ConformsTo({"loop.c"})) + Declaration("loop.b", ConformsTo({"loop.a"})) +
                      Declaration("loop.c", ConformsTo({"loop.b"}))},
    };
    for (const Row& row : rows) {
        // Both rows use the same identifiers, and the types of the first row would otherwise win
        // over those of the second.
        VUTIManager::Delete();
        StErrorContextInstaller errors(true, true);
        VUTIManager& manager = Load(PropertyList(row.declarations), false);
        EXPECT_EQ(errors.GetLastError(), VE_INVALID_PARAMETER) << row.name;
        // Every walk ends.
        EXPECT_FALSE(manager.GetUTI(VString("loop.a"))->ConformsToIdentifier(VString("nothing"))) << row.name;
        // No type carries "zz", so the search cannot stop early at a match.
        EXPECT_EQ(Preferred(manager, "public.filename-extension", "zz"), "<none>") << row.name;
        std::vector<VString> extensions;
        // The extensions found are not compared; what matters is that the walk over the parents
        // returns at all.
        manager.GetUTI(VString("loop.b"))->GetAllExtensionsVector(extensions);
        // Refusing the loop leaves this link in place, which both rows declare directly.
        EXPECT_TRUE(manager.GetUTI(VString("loop.b"))->ConformsToIdentifier(VString("loop.a"))) << row.name;
    }
}

TEST_F(VUTIManagerTest, FilesConformByExtension)
{
    VUTIManager& manager =
        Load(PropertyList(Declaration("com.example.doc", Extensions({"edoc"})) +
                          Declaration("com.example.sub", ConformsTo({"com.example.doc"}) + Extensions({"esub"}))));
    // Conformity runs upwards only: "a.esub" conforms to the parent type, but "a.edoc" does not
    // conform to the child. The extension is compared without regard to case, and an empty
    // identifier matches nothing.
    const struct Row {
        const char* name;
        const char* identifier;
        bool conforms;
    } rows[] = {
        {"a.esub", "com.example.doc", true},
        {"a.esub", "com.example.sub", true},
        {"a.EDOC", "com.example.doc", true},
        {"a.edoc", "com.example.sub", false},
        {"noext", "com.example.doc", false},
        {"a.other", "com.example.doc", false},
        {"a.edoc", "", false},
    };
    for (const Row& row : rows) {
        const auto path = fFolder.Write(row.name, "x");
        VRefPtr<VFile> file(new VFile(FromUTF8(path.string()), FPS_POSIX));
        EXPECT_EQ(manager.UTTypeConformsTo(file.Get(), VString(row.identifier)), row.conforms)
            << row.name << " " << row.identifier;
    }
    // The extension would match, so the false result comes from the file not existing. This is why
    // the rows above write real files first.
    VRefPtr<VFile> missing(new VFile(FromUTF8((fFolder.Path() / "missing.edoc").string()), FPS_POSIX));
    EXPECT_FALSE(manager.UTTypeConformsTo(missing.Get(), VString("com.example.doc")));
    EXPECT_FALSE(manager.UTTypeConformsTo(nullptr, VString("com.example.doc")));
    EXPECT_FALSE(manager.LoadXMLFile(nullptr));
}

TEST_F(VUTIManagerTest, TypesBecomeFileKindsWithLocalizedDescriptions)
{
    // The file kind manager must exist before the load, since declared types are passed on to it
    // as file kinds.
    ASSERT_TRUE(VFileKindManager::Init());
    VRefPtr<VLocalizationManager> localizer(new VLocalizationManager(1033));
    const auto strings = fFolder.Write("t.strings", "\"Example document\" = \"Translated document\";\n");
    VRefPtr<VFile> stringsFile(new VFile(FromUTF8(strings.string()), FPS_POSIX));
    ASSERT_EQ(localizer->LoadFile(stringsFile.Get(), false), VE_OK);
    // This is the same manager that Load uses afterwards. The declared description serves as the
    // key for the translation, so "Example document" is looked up in the "strings" file.
    VUTIManager::GetUTIManager()->SetLocalizationManager(localizer.Get());
    Load(PropertyList(Declaration("com.example.kind", ConformsTo({"public.undeclared"}) +
                                                          "<key>UTTypeDescription</key><string>Example "
                                                          "document</string>" +
                                                          Extensions({"ekind"}))));
    VFileKind* kind = VFileKindManager::sManager->RetainFileKind(VString("com.example.kind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(UTF8(kind->GetDescription()), "Translated document");
    std::vector<VString> parents;
    kind->GetParentIDs(parents);
    ASSERT_EQ(parents.size(), 1u);
    // A parent that was never declared still reaches the file kind by its identifier.
    EXPECT_EQ(UTF8(parents[0]), "public.undeclared");
    kind->Release();
    // The registry goes first, while the file kind manager that received its types still exists.
    // TearDown calls Delete once more, so a second call in a row has to be allowed.
    VUTIManager::Delete();
    VFileKindManager::DeInit();
}

}  // namespace
}  // namespace vemo
