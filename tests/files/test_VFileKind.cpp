/*
 * Drives the manager that hands out file kinds by identifier, extension or OS kind, taking them
 * from kinds registered by the program and from a MIME type database on disk. The fixture writes a
 * small database and points the platform at it before the manager starts, so most results do not
 * depend on the machine; the last test reads the system's own database. The manager is reached
 * through a static pointer, so the work on it is framed by Init() and DeInit(). Lookups return a
 * retained pointer, or null when nothing matches, and a small holder releases it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TypeRegistry.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileKind.h"
#include "toolbox/files/VFileKindManager.h"

namespace vemo {
namespace {

// The registry on a small database of the test's own.
class VFileKindTest : public ::testing::Test {
protected:
    // The order matters: the files are written and the path is set before Init(), so whatever the
    // manager reads, at once or later, comes from this folder.
    void SetUp() override
    {
        // Each line reads weight, type, pattern. For text/x-note the pattern *.nte weighs 60
        // against 50 for *.note, so nte has to come first although it is written second.
        fDatabase.Write("globs2",
                        "# generated\n"
                        "50:text/x-note:*.note\n"
                        "60:text/x-note:*.nte\n"
                        "50:text/x-csrc:*.c\n"
                        "50:image/png:*.png\n"
                        "50:text/plain:*.txt\n"
                        "50:text/plain:README*\n");
        // The subtype comes first, then its parent. In the aliases file the other name comes
        // first, then the real one.
        fDatabase.Write("subclasses", "text/x-csrc text/plain\n");
        fDatabase.Write("aliases", "text/x-c text/x-csrc\n");
        // Two comments, one of them marked as French: the description has to be the one without a
        // language.
        fDatabase.Write("text/x-note.xml",
                        "<mime-type type=\"text/x-note\"><comment>note</comment>"
                        "<comment xml:lang=\"fr\">note fr</comment></mime-type>");
        fDatabase.Write("text/plain.xml", "<mime-type><comment>plain text document</comment></mime-type>");
        platform::SetTypeDatabaseForTests(fDatabase.Path().string());
        VFileKindManager::Init();
    }
    // Undoes SetUp() in reverse: the manager ends before the database path changes. The folder is
    // a member of the fixture, so it is still there at that point.
    void TearDown() override
    {
        VFileKindManager::DeInit();
        platform::SetTypeDatabaseForTests("");
    }
    // Valid only between SetUp() and TearDown(), as it dereferences the manager's static pointer.
    VFileKindManager& Manager() const { return *VFileKindManager::sManager; }

    test::TempFolder fDatabase;
};

// Takes over the reference a Retain call returned and releases it at the end of the scope. It adds
// no reference itself, so a borrowed pointer must not be put in. Null is accepted, but the arrow
// operator does not check for it, so tests assert first. Copying is deleted because two holders
// would release the same reference twice.
struct Kind {
    VFileKind* kind;
    explicit Kind(VFileKind* retained) : kind(retained) {}
    ~Kind()
    {
        if (kind != nullptr)
            kind->Release();
    }
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;
    VFileKind* operator->() const { return kind; }
};

TEST_F(VFileKindTest, PrivateKinds)
{
    Manager().RegisterPrivateFileKind(VString("com.example.doc"), {VString("DOCx")}, VString("Document"),
                                      {VString("abc"), VString("abd")}, {VString("public.data")});
    // Registered as abc and abd: the lookup by extension ignores case, and any extension in the
    // list finds the kind, not just the preferred first one.
    for (const char* extension : {"ABC", "Abc", "abd"}) {
        Kind kind(Manager().RetainFirstFileKindMatchingWithExtension(VString(extension)));
        ASSERT_NE(kind.kind, nullptr) << extension;
        EXPECT_EQ(to_string(kind->GetID()), "com.example.doc") << extension;
    }
    Kind kind(Manager().RetainFileKind(VString("COM.example.DOC")));
    ASSERT_NE(kind.kind, nullptr);
    VString text;
    EXPECT_TRUE(kind->GetPreferredExtension(text));
    EXPECT_EQ(to_string(text), "abc");
    EXPECT_TRUE(kind->GetPreferredOsKind(text));
    EXPECT_EQ(to_string(text), "DOCx");
    EXPECT_TRUE(kind->MatchOsKind(VString("DOCx")));
    EXPECT_FALSE(kind->MatchOsKind(VString("docx")));  // exact
    EXPECT_TRUE(kind->MatchExtension(VString("ABD")));
    std::vector<VString> parents;
    EXPECT_TRUE(kind->GetParentIDs(parents));
    EXPECT_FALSE(kind->IsPublic());
    Kind byOsKind(Manager().RetainFirstFileKindMatchingWithOsKind(VString("DOCx")));
    // Pointers are compared: both lookups must give the same object, not an equal copy.
    EXPECT_EQ(byOsKind.kind, kind.kind);

    // The same identifier in other case replaces the kind.
    Manager().RegisterPrivateFileKind(VString("com.EXAMPLE.doc"), VString("Other"), {VString("xyz")}, {});
    Kind replaced(Manager().RetainFileKind(VString("com.example.doc")));
    ASSERT_NE(replaced.kind, nullptr);
    EXPECT_EQ(to_string(replaced->GetDescription()), "Other");
    // The replacement was registered without OS kinds and does not inherit DOCx from the kind it
    // replaced. The text still held DOCx from the call above, so this also shows that a failed
    // call empties its output.
    EXPECT_FALSE(replaced->GetPreferredOsKind(text));
    EXPECT_TRUE(text.IsEmpty());

    // Private kinds conform only to themselves: their parents take no part.
    Manager().RegisterPrivateFileKind(VString("com.example.base"), VString("Base"), {}, {});
    Kind base(Manager().RetainFileKind(VString("com.example.base")));
    Manager().RegisterPrivateFileKind(VString("com.example.child"), VString("Child"), {},
                                      {VString("com.example.base")});
    Kind child(Manager().RetainFileKind(VString("com.example.child")));
    EXPECT_TRUE(child->ConformsTo(*child.kind));
    // The child was registered with this very kind as its parent, and still does not conform to
    // it.
    EXPECT_FALSE(child->ConformsTo(*base.kind));
    EXPECT_FALSE(child->ConformsTo(VString("com.example.none")));

    // Linux has no OS type codes.
    EXPECT_EQ(Manager().RetainFirstFileKindMatchingWithOsKind(VString("TEXT")), nullptr);
}

TEST_F(VFileKindTest, PublicKindsFromTheDatabase)
{
    Kind note(Manager().RetainFileKind(VString("text/x-note")));
    ASSERT_NE(note.kind, nullptr);
    EXPECT_TRUE(note->IsPublic());
    EXPECT_EQ(to_string(note->GetDescription()), "note");
    ASSERT_EQ(note->GetExtensions().size(), 2u);
    EXPECT_EQ(to_string(note->GetExtensions()[0]), "nte");  // the heavier pattern first
    Kind again(Manager().RetainFileKind(VString("text/x-note")));
    EXPECT_EQ(again.kind, note.kind);  // kept by the registry
    // Compared without a holder, since a null result carries no reference to release.
    EXPECT_EQ(Manager().RetainFileKind(VString("text/x-unknown")), nullptr);
    // An identifier written as a path with steps upwards must find nothing, like any unknown type.
    EXPECT_EQ(Manager().RetainFileKind(VString("../../etc/passwd")), nullptr);

    // The alias leads to the kind of the real type, so the identifier read back is not the one
    // asked for.
    Kind alias(Manager().RetainFileKind(VString("text/x-c")));
    ASSERT_NE(alias.kind, nullptr);
    EXPECT_EQ(to_string(alias->GetID()), "text/x-csrc");
    Kind plain(Manager().RetainFileKind(VString("text/plain")));
    ASSERT_NE(plain.kind, nullptr);
    EXPECT_TRUE(alias->ConformsTo(*plain.kind));
    EXPECT_TRUE(note->ConformsTo(*plain.kind));  // every text type is plain text
    // Asked by type name, the platform says yes; the kind, asked just below, says no.
    EXPECT_TRUE(platform::TypeConformsTo("text/x-note", "application/octet-stream"));
    EXPECT_FALSE(note->ConformsTo(VString("application/octet-stream")));  // a type this database does not declare
    EXPECT_FALSE(plain->ConformsTo(*note.kind));

    Kind byExtension(Manager().RetainFirstFileKindMatchingWithExtension(VString("PNG")));
    ASSERT_NE(byExtension.kind, nullptr);
    EXPECT_EQ(to_string(byExtension->GetID()), "image/png");
    EXPECT_EQ(Manager().RetainFirstFileKindMatchingWithExtension(VString("zzz")), nullptr);

    // The test creates none of these files, so the answer has to come from the name. A .c file
    // conforms to its own type and to the parent given in the subclasses file, while a name
    // without an extension does not even count as plain text.
    const struct {
        const char* path;
        const char* kind;
        bool conforms;
    } files[] = {
        {"/tmp/a.c", "text/plain", true},     {"/tmp/a.c", "text/x-csrc", true}, {"/tmp/a.png", "text/plain", false},
        {"/tmp/a.note", "text/x-note", true}, {"/tmp/a", "text/plain", false},   {"/tmp/a.txt", "image/png", false},
    };
    for (const auto& c : files) {
        VFile* file = new VFile(VString(c.path), FPS_POSIX);
        // A check that does not end the test, so that a failing row still reaches the Release()
        // below.
        EXPECT_EQ(file->ConformsTo(VString(c.kind)), c.conforms) << c.path << " " << c.kind;
        file->Release();
    }
}

TEST_F(VFileKindTest, LocalizedStrings)
{
    // Nothing is registered under index 2, so the caller's text must stay as it was.
    VString text("unchanged");
    Manager().GetLocalizedString(2, text);
    EXPECT_EQ(to_string(text), "unchanged");
    // Index 0 is given a default-constructed text and reads back as "All"; index 1 below gives
    // back the text it was given.
    Manager().RegisterLocalizedString(0, VString());
    Manager().GetLocalizedString(0, text);
    EXPECT_EQ(to_string(text), "All");
    Manager().RegisterLocalizedString(1, VString("Tous les documents"));
    Manager().GetLocalizedString(1, text);
    EXPECT_EQ(to_string(text), "Tous les documents");
}

// Made without the fixture, so it starts and ends the manager itself and no private database is
// set.
TEST(VFileKindSystem, TheSystemDatabaseIsThere)
{
    VFileKindManager::Init();
    Kind text(VFileKindManager::sManager->RetainFileKind(VString("text/plain")));
    ASSERT_NE(text.kind, nullptr) << "shared-mime-info";
    EXPECT_TRUE(text->MatchExtension(VString("txt")));
    Kind c(VFileKindManager::sManager->RetainFirstFileKindMatchingWithExtension(VString("c")));
    ASSERT_NE(c.kind, nullptr);
    EXPECT_TRUE(c->ConformsTo(*text.kind));
    // Both holders release their kinds at the end of the scope, after this call, so the references
    // must stay valid beyond the manager's end.
    VFileKindManager::DeInit();
}

}  // namespace
}  // namespace vemo
