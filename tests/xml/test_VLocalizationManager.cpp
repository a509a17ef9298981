// The localization manager: XLIFF files with groups and inline markup,
// "strings" files in their encodings, the language folders of a bundle and
// error texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/MemoryFile.h"
#include "tests/support/TempFolder.h"
#include "tests/xml/XMLTestSupport.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VLocalizationTransUnitHandler.h"

namespace vemo {
namespace {

using test::FromUTF8;
using test::UTF8;

// Runs a localization manager over files written into temporary folders and compares the texts it
// finds with literals. Xliff wraps a body in a small document, FileAt turns the written path into
// a VFile, LoadFile hands it to a manager from NewManager, and Text or Numbered reads the result
// back by key or by a pair of numbers. A manager keeps what earlier loads gave it, so the order of
// loads inside a test is part of what is expected. GoogleTest takes ownership of the environment
// registered here and sets it up before the first test runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::XercesEnvironment);

// Its tag is "fr-ca" (French of France has the language alone).
constexpr uint32 kFrenchCanada = 3084;

// Tests call FileAt(path).Get() inside a larger call, which works because the temporary VRefPtr
// lives until that full statement ends. The raw pointer must not be kept longer unless something
// else holds a reference.
VRefPtr<VFile> FileAt(const std::filesystem::path& path)
{
    return VRefPtr<VFile>(new VFile(FromUTF8(path.string()), FPS_POSIX));
}

VRefPtr<VFolder> FolderAt(const std::filesystem::path& path)
{
    // The slash is added here, so callers pass a folder path without one: "x/none" reaches VFolder
    // as "x/none/".
    return VRefPtr<VFolder>(new VFolder(FromUTF8(path.string() + "/"), FPS_POSIX));
}

// With the default dialect a file marked "fr-CA" matches the manager exactly, while "fr" and
// "fr-FR" share only its language. The override rules below depend on that difference.
VRefPtr<VLocalizationManager> NewManager(uint32 dialect = kFrenchCanada)
{
    return VRefPtr<VLocalizationManager>(new VLocalizationManager(dialect));
}

// The key's text, or "<none>".
std::string Text(VLocalizationManager& manager, const char* key)
{
    // The returned bool decides, not the text, so a key that is found with an empty text gives ""
    // and stays distinct from a missing one.
    VString text;
    return manager.LocalizeStringWithKey(FromUTF8(key), text) ? UTF8(text) : "<none>";
}

std::string Numbered(VLocalizationManager& manager, int32 id, uint32 index)
{
    // The group's id comes first and the unit's id second: {5, 1} is the trans-unit with id 1
    // inside the group with id 5.
    VString text;
    return manager.LocalizeStringWithSTRSharpCodes(STRSharpCodes{id, index}, text) ? UTF8(text) : "<none>";
}

std::string Xliff(const std::string& language, const std::string& body)
{
    // An empty language leaves the attribute out altogether instead of writing an empty value; the
    // manager treats a file without it by a rule of its own. The body goes in unescaped, so
    // callers must pass well-formed markup.
    std::string attribute = language.empty() ? "" : " target-language=\"" + language + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"x\"" + attribute +
           "><header/><body>" + body + "</body></file></xliff>";
}

TEST(VLocalizationManager, XLIFFGroupsUnitsAndInlineMarkup)
{
    test::TempFolder folder;
    // Group 5 directly holds units 1 to 4 and, between 1 and 2, the nested group 6 with unit 7.
    // Unit 9 stands outside any group. Unit 3 has an empty target and unit 4 a target of two
    // blanks, two cases that give different results below.
    const auto path = folder.Write(
        "a.xlf",
        Xliff("fr-CA",
              "<trans-unit id=\"9\" resname=\"Loose\"><source>loose</source><target>libre</target></trans-unit>"
              "<group id=\"5\" resname=\"Outer\" restype=\"menu\">"
              "  <trans-unit id=\"1\" resname=\"Open\"><source>Open</source><target>Ouvrir</target></trans-unit>"
              "  <group id=\"6\" resname=\"Inner\">"
              "    <trans-unit id=\"7\" resname=\"Deep\"><source>deep</source><target>profond</target></trans-unit>"
              "  </group>"
              "  <trans-unit id=\"2\" resname=\"Close\"><source>Close</source>"
              "    <target>Fermer <g id=\"b\">le</g> document<x id=\"i\"/>.</target>"
              "    <note>a note</note></trans-unit>"
              "  <trans-unit id=\"3\"><source>only a source</source><target></target></trans-unit>"
              "  <trans-unit id=\"4\"><source>src</source><target>  </target></trans-unit>"
              "</group>"
              "<group resname=\"[Menus]\"><group resname=\"File\">"
              "  <trans-unit id=\"1\" resname=\"Quit\"><source>Quit</source><target>Quitter</target></trans-unit>"
              "</group></group>"));
    auto manager = NewManager();
    EXPECT_EQ(manager->LoadFile(FileAt(path).Get(), false), VE_OK);

    // By resname; inline markup keeps the whole translation.
    EXPECT_EQ(Text(*manager, "Loose"), "libre");
    EXPECT_EQ(Text(*manager, "Open"), "Ouvrir");
    // The pieces are joined in document order: "Fermer ", then "le" from inside the g element, "
    // document", nothing for the empty x element, and ".". The note adds nothing.
    EXPECT_EQ(Text(*manager, "Close"), "Fermer le document.");
    EXPECT_EQ(Text(*manager, "Deep"), "profond");
    // Under "[Menus]" the key is the whole path, group names and resname joined by "#}[{@", and
    // the bare "Quit" finds nothing. "Deep" above lies two groups down as well, yet its resname
    // alone is enough.
    EXPECT_EQ(Text(*manager, "[Menus]#}[{@File#}[{@Quit"), "Quitter");
    EXPECT_EQ(Text(*manager, "Quit"), "<none>");

    // By numbers: the outer group keeps its own id after the inner one ends.
    EXPECT_EQ(Numbered(*manager, 5, 1), "Ouvrir");
    EXPECT_EQ(Numbered(*manager, 6, 7), "profond");
    EXPECT_EQ(Numbered(*manager, 5, 2), "Fermer le document.");
    // An empty target falls back to the source text, while the two blanks in unit 4 count as a
    // translation and are returned unchanged.
    EXPECT_EQ(Numbered(*manager, 5, 3), "only a source");
    EXPECT_EQ(Numbered(*manager, 5, 4), "  ");
    EXPECT_EQ(Numbered(*manager, 0, 9), "<none>");  // no group, no numbers

    std::vector<VString> texts;
    // By number only the group's own units count: 1, 2, 3 and 4. Unit 7 belongs to group 6.
    EXPECT_TRUE(manager->LocalizeGroupOfStringsWithAStrSharpID(5, texts));
    EXPECT_EQ(texts.size(), 4u);
    // The vector still holds four texts from the call before. The five found now show that the
    // call replaces the content and does not append to it.
    ASSERT_TRUE(manager->GetOrderedStringsOfGroup(VString("Outer"), texts));
    // The units of the nested group count for the outer group's name too.
    ASSERT_EQ(texts.size(), 5u);
    // The group's own units come first and the nested one last, although "Deep" stands before
    // "Close" in the file.
    EXPECT_EQ(UTF8(texts[0]), "Ouvrir");
    EXPECT_EQ(UTF8(texts[1]), "Fermer le document.");
    EXPECT_EQ(UTF8(texts[4]), "profond");
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("Inner"), texts));
    // "Loose" is the resname of a unit, and only group names are accepted here.
    EXPECT_FALSE(manager->GetOrderedStringsOfGroup(VString("Loose"), texts));

    // The group with a restype is kept whole, its units once each, even
    // after the nested group ended inside it.
    const VValueBag* bag = manager->RetainGroupBag(VString("outer"));
    ASSERT_NE(bag, nullptr);
    VString restype;
    EXPECT_TRUE(bag->GetString("restype", restype));
    EXPECT_EQ(UTF8(restype), "menu");
    ASSERT_NE(bag->GetElements("trans-unit"), nullptr);
    // Units 1 to 4 are in the bag; unit 7 of the nested group is not counted among them.
    EXPECT_EQ(bag->GetElements("trans-unit")->GetCount(), 4);
    bag->Release();
    std::vector<VRefPtr<const VValueBag>> bags;
    manager->RetainGroupBagsByRestype(VString("menu"), bags);
    EXPECT_EQ(bags.size(), 1u);
    EXPECT_EQ(manager->RetainGroupBag(VString("Inner")), nullptr);  // no restype, no bag
}

TEST(VLocalizationManager, TargetLanguageDecidesReadingAndOverride)
{
    // Both files of a row define the same key "k" and differ only in the target text, so the text
    // found tells which file won.
    const auto unit = [](const char* text) {
        return std::string("<trans-unit resname=\"k\"><source>s</source><target>") + text + "</target></trans-unit>";
    };
    // The remarks describe the second file, except in the last row: there the first file, "de-DE",
    // is the one passed over, so "k" gets its only text from the second.
    struct Row {
        const char* first;
        const char* second;
        const char* expected;
    } const rows[] = {
        {"fr-CA", "fr-CA", "second"},  // same tag: overrides
        {"fr-CA", "fr-FR", "first"},   // another region: read without override
        {"fr-CA", "fr", "first"},      // the language alone: the same
        {"fr-CA", "", "second"},       // no attribute: the state before (accepted, override)
        {"fr-CA", "xx-YY", "first"},   // unknown tag: not read
        {"de-DE", "fr-CA", "second"},  // another language: not read
    };
    for (const Row& row : rows) {
        // Each row needs its own manager, since a "k" left from an earlier row would decide the
        // outcome.
        test::TempFolder folder;
        auto manager = NewManager();
        const auto first = folder.Write("1.xlf", Xliff(row.first, unit("first")));
        const auto second = folder.Write("2.xlf", Xliff(row.second, unit("second")));
        EXPECT_EQ(manager->LoadFile(FileAt(first).Get(), false), VE_OK);
        EXPECT_EQ(manager->LoadFile(FileAt(second).Get(), false), VE_OK);
        EXPECT_EQ(Text(*manager, "k"), row.expected) << row.first << " then " << row.second;
    }
    // Without language checking an unknown language is read too.
    test::TempFolder folder;
    auto manager = NewManager();
    const auto file = folder.Write("x.xlf", Xliff("xx-YY", unit("read")));
    // The second argument switches the language check off. With false, as in the rows above, a
    // file marked "xx-YY" is passed over.
    EXPECT_EQ(manager->LoadFile(FileAt(file).Get(), true), VE_OK);
    EXPECT_EQ(Text(*manager, "k"), "read");
}

TEST(VLocalizationManager, PlatformTags)
{
    // A null entry means that the call for that tag is left out. The expected values are those of
    // a Mac build: "mac win" keeps the unit because one name in the list fits, and the unknown
    // "beos" does not exclude it either.
    struct Row {
        const char* include;
        const char* exclude;
        bool excluded;
    } const rows[] = {
        {"win linux", nullptr, true}, {"mac win", nullptr, false}, {"beos", nullptr, false}, {nullptr, "MAC", true},
        {nullptr, "win", false},      {"mac", "mac", true},        {"win", "win", true},
    };
    for (const Row& row : rows) {
        // Both calls work on the same flag, include first. For "mac" and "mac" the second call
        // sets it; for "win" and "win" the first has set it already and the second must not clear
        // it.
        bool excluded = false;
        if (row.include != nullptr)
            VLocalizationTransUnitHandler::CheckPlatformTag(VString(row.include), true, &excluded);
        if (row.exclude != nullptr)
            VLocalizationTransUnitHandler::CheckPlatformTag(VString(row.exclude), false, &excluded);
        EXPECT_EQ(excluded, row.excluded)
            << (row.include ? row.include : "-") << " / " << (row.exclude ? row.exclude : "-");
    }
    test::TempFolder folder;
    const auto file = folder.Write(
        "p.xlf", Xliff("fr-CA",
                       "<trans-unit resname=\"a\" ot:includeIf=\"win\"><source>a</source></trans-unit>"
                       "<trans-unit resname=\"b\" ot:excludeIf=\"linux\"><source>b</source></trans-unit>"));
    auto manager = NewManager();
    EXPECT_EQ(manager->LoadFile(FileAt(file).Get(), false), VE_OK);
    EXPECT_EQ(Text(*manager, "a"), "<none>");
    // The unit has no target element, so its source serves as the text. The exclusion names
    // another platform and does not apply.
    EXPECT_EQ(Text(*manager, "b"), "b");
}

// Writes the high byte first by shifting, whatever the byte order of the host: U+00E0 becomes 00
// E0. The string can hold the NUL bytes because it is built by push_back and carries its own
// length.
std::string UTF16BE(const std::u16string& text, bool bom)
{
    std::string bytes = bom ? std::string("\xFE\xFF", 2) : std::string();
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

// The mirror of UTF16BE, low byte first: U+00E0 becomes E0 00, and the mark FF FE.
std::string UTF16LE(const std::u16string& text, bool bom)
{
    std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST(VLocalizationManager, StringsFilesInTheirEncodings)
{
    // The lines mix CRLF and LF endings, both comment styles, tabs around the equals sign and an
    // entry without quotes. The one letter outside ASCII matters for the unmarked UTF-16 row: its
    // bytes E0 00 20 are not valid UTF-8.
    const std::u16string content =
        u"/* A comment */\r\n"
        u"\"Hello\" = \"Bonjour \u00E0 tous\";\r\n"
        u"\"Escaped\"\t=\t\"a \\\"quote\\\"\\n\";\n"
        u"\"NoSemicolon\" = \"abc\"\n"
        u"\"Has=Equals\" = \"x\";\n"
        u"// another comment\n"
        u"Bare = word;\n";
    // All rows are made from the same content, so they differ in their bytes alone and must give
    // the same texts.
    struct Row {
        const char* name;
        std::string bytes;
    } const rows[] = {
        {"UTF-8 without a mark", UTF8(VString(content.data(), static_cast<int32>(content.size())))},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + UTF8(VString(content.data(), static_cast<int32>(content.size())))},
        {"UTF-16 big-endian with a mark", UTF16BE(content, true)},
        {"UTF-16 big-endian without a mark", UTF16BE(content, false)},
        {"UTF-16 little-endian with a mark", UTF16LE(content, true)},
    };
    for (const Row& row : rows) {
        test::TempFolder folder;
        const auto file = folder.Write("Localizable.strings", row.bytes);
        auto manager = NewManager();
        // The file was read: success.
        EXPECT_EQ(manager->LoadFile(FileAt(file).Get(), false), VE_OK) << row.name;
        EXPECT_EQ(Text(*manager, "Hello"), "Bonjour \xC3\xA0 tous") << row.name;
        // Escapes are not decoded: the backslashes before the quotes and the "n" are still in the
        // text.
        EXPECT_EQ(Text(*manager, "Escaped"), "a \\\"quote\\\"\\n") << row.name;
        EXPECT_EQ(Text(*manager, "NoSemicolon"), "ab") << row.name;
        EXPECT_EQ(Text(*manager, "Has=Equals"), "<none>") << row.name;
        EXPECT_EQ(Text(*manager, "Bare"), "word") << row.name;
        VString text;
        // The lookup made for "strings" keys finds the same entry as the general one used by Text.
        EXPECT_TRUE(manager->LocalizeStringWithDotStringsKey(VString("Hello"), text)) << row.name;
        // "strings" files are not watched.
        EXPECT_TRUE(manager->GetLoadedSources().empty()) << row.name;
    }
}

TEST(VLocalizationManager, UnmarkedASCIIStringsFilesByTheirNULBytes)
{
    // ASCII in UTF-16 is valid UTF-8 byte for byte, NULs included: the NULs
    // tell it from UTF-8, which never holds one in a "strings" file.
    const std::u16string content = u"\"Open\" = \"Ouvrir\";\n\"Close\" = \"Fermer\";\n";
    // The position of the NULs gives the byte order: big-endian text begins 00 22 and
    // little-endian 22 00. The last row begins 22 C3 A9, with bytes above 7F but no NUL, and has
    // to stay UTF-8.
    struct Row {
        const char* name;
        std::string bytes;
    } const rows[] = {
        {"UTF-16 big-endian", UTF16BE(content, false)},
        {"UTF-16 big-endian after a blank line", UTF16BE(u"\n" + content, false)},
        {"UTF-16 little-endian", UTF16LE(content, false)},
        {"UTF-8", UTF8(VString(content.data(), static_cast<int32>(content.size())))},
        {"UTF-8 beginning with letters of two bytes",
         "\"\xC3\xA9\xC3\xA9\" = \"e\";\n" + UTF8(VString(content.data(), static_cast<int32>(content.size())))},
    };
    for (const Row& row : rows) {
        test::TempFolder folder;
        const auto file = folder.Write("Localizable.strings", row.bytes);
        auto manager = NewManager();
        EXPECT_EQ(manager->LoadFile(FileAt(file).Get(), false), VE_OK) << row.name;
        EXPECT_EQ(Text(*manager, "Open"), "Ouvrir") << row.name;
        EXPECT_EQ(Text(*manager, "Close"), "Fermer") << row.name;
    }
}

TEST(VLocalizationManager, LoadResults)
{
    test::TempFolder folder;
    // One manager serves the whole test, so the counts of loaded sources further down also show
    // that the failed loads before them recorded nothing.
    auto manager = NewManager();
    EXPECT_EQ(manager->LoadFile(nullptr, false), VE_INVALID_PARAMETER);
    EXPECT_EQ(manager->LoadFile(FileAt(folder.Path() / "missing.xlf").Get(), false), VE_FILE_NOT_FOUND);
    // The file exists, so its result differs from the not-found code of the line before.
    EXPECT_EQ(manager->LoadFile(FileAt(folder.Write("a.txt", "x")).Get(), false), MakeVError(kSIGNATURE_VEMO, 613));
    EXPECT_EQ(manager->ScanAndLoadFolder(nullptr, false), VE_INVALID_PARAMETER);
    EXPECT_EQ(manager->ScanAndLoadFolder(FolderAt(folder.Path() / "none").Get(), false), VE_FILE_NOT_FOUND);

    // A broken XLIFF file still gives what was read before the error.
    StErrorContextInstaller errors(true, true);
    // The text stops inside an opening tag, after the unit "early" was closed and the matching
    // language was seen. The parser therefore fails only once that unit is complete.
    const auto broken = folder.Write("b.xlf",
                                     "<xliff><file target-language=\"fr-CA\"><body><trans-unit resname=\"early\">"
                                     "<source>e</source></trans-unit><trans-unit");
    // LoadFile reports success in spite of the parse error, which reaches the caller only through
    // the installed error context. The installer must therefore exist before this load.
    EXPECT_EQ(manager->LoadFile(FileAt(broken).Get(), false), VE_OK);
    EXPECT_EQ(manager->GetLoadedSources().size(), 1u);
    EXPECT_EQ(Text(*manager, "early"), "e");
    EXPECT_NE(errors.GetLastError(), VE_OK);

    // A file that cannot be read reports its read error and is not recorded.
    for (const char* name : {"/memory/u.xlf", "/memory/u.strings"}) {
        // One name for each kind of file, so both reading paths are covered. The content is a
        // valid "strings" entry, and "k" would be found below had it been read.
        test::MemoryFile unreadable(name, "\"k\" = \"v\";", false);
        EXPECT_EQ(manager->LoadFile(&unreadable, false), VE_FILE_CANNOT_READ) << name;
    }
    EXPECT_EQ(manager->GetLoadedSources().size(), 1u);
    EXPECT_EQ(Text(*manager, "k"), "<none>");
}

TEST(VLocalizationManager, LanguageFoldersOfABundle)
{
    test::TempFolder folder;
    const auto resources = folder.Path() / "App.bundle" / "Contents" / "Resources";
    const auto unit = [](const char* key, const char* text) {
        return std::string("<trans-unit resname=\"") + key + "\"><source>" + text + "</source><target>" + text +
               "</target></trans-unit>";
    };
    // This file lies in the resources folder itself and has no target language, so it is accepted
    // with override.
    folder.Write("App.bundle/Contents/Resources/base.xlf",
                 Xliff("", unit("shared", "base") + unit("onlyBase", "base")));
    folder.Write("App.bundle/Contents/Resources/fr.lproj/a.xlf", Xliff("fr", unit("shared", "fr")));
    folder.Write("App.bundle/Contents/Resources/French.lproj/b.xlf", Xliff("fr-CA", unit("other", "French")));
    folder.Write("App.bundle/Contents/Resources/de.lproj/c.xlf", Xliff("de", unit("shared", "de")));
    folder.Write("App.bundle/Contents/Resources/fr.lproj/d.strings", "\"fromStrings\" = \"s\";\n");

    auto manager = NewManager();
    EXPECT_TRUE(
        manager->LoadDefaultLocalizationFoldersForComponentOrPlugin(FolderAt(folder.Path() / "App.bundle").Get()));
    // fr.lproj's file has only the language: read without override.
    EXPECT_EQ(Text(*manager, "shared"), "base");
    EXPECT_EQ(Text(*manager, "onlyBase"), "base");
    // Both "fr.lproj" and "French.lproj" are taken for the manager's language, the one named by
    // its tag and the other by its English name.
    EXPECT_EQ(Text(*manager, "other"), "French");
    EXPECT_EQ(Text(*manager, "fromStrings"), "s");

    // A bundle without resources, a resources folder without a language
    // folder.
    auto empty = NewManager();
    EXPECT_FALSE(empty->LoadDefaultLocalizationFoldersForComponentOrPlugin(FolderAt(folder.Path() / "none").Get()));
    folder.Write("Other.bundle/Contents/Resources/x.xlf", Xliff("", unit("own", "x")));
    // The result tells whether a language folder was found, not whether anything was read: it is
    // false here, yet the text of x.xlf is available afterwards.
    EXPECT_FALSE(
        empty->LoadDefaultLocalizationFoldersForComponentOrPlugin(FolderAt(folder.Path() / "Other.bundle").Get()));
    EXPECT_EQ(Text(*empty, "own"), "x");

    // A new "xlf" file in a scanned folder asks for an update; a new
    // "strings" file does not.
    EXPECT_FALSE(manager->DoesNeedAnUpdate());
    folder.Write("App.bundle/Contents/Resources/fr.lproj/e.strings", "\"late\" = \"l\";\n");
    EXPECT_FALSE(manager->DoesNeedAnUpdate());
    folder.Write("App.bundle/Contents/Resources/fr.lproj/f.xlf", Xliff("fr-CA", unit("late", "new")));
    // The new "xlf" file triggers the update, and the update then picks up e.strings too, which
    // could not ask for one itself.
    EXPECT_TRUE(manager->UpdateIfNeeded());
    // e.strings is read before f.xlf, whose exact language overrides it.
    EXPECT_EQ(Text(*manager, "late"), "new");
    // The update applies the same language rules again, so the file marked "fr" still does not
    // override the base text.
    EXPECT_EQ(Text(*manager, "shared"), "base");
}

TEST(VLocalizationManager, ErrorTexts)
{
    test::TempFolder folder;
    // A key is "ERR_", the signature's four letters, "_" and the number. The number is cut to six
    // characters, so 1234567 is looked up as "ERR_vemo_123456"; the minus sign is kept, as in
    // "ERR_xmlc_-2".
    const auto file = folder.Write("e.strings",
                                   "\"ERR_vemo_600\" = \"The file is missing\";\n"
                                   "\"ERR_vemo_123456\" = \"cut\";\n"
                                   "\"ERR_xmlc_-2\" = \"negative\";\n");
    auto manager = NewManager();
    ASSERT_EQ(manager->LoadFile(FileAt(file).Get(), false), VE_OK);
    struct Row {
        VError code;
        const char* text;
    } const rows[] = {
        {VE_FILE_NOT_FOUND, "The file is missing"},
        {MakeVError(kSIGNATURE_VEMO, 1234567), "cut"},
        {MakeVError(kSIGNATURE_XMLC, -2), "negative"},
        {MakeVError(kSIGNATURE_VEMO, 601), "<none>"},
    };
    for (const Row& row : rows) {
        VString text;
        EXPECT_EQ(manager->LocalizeErrorMessage(row.code, text) ? UTF8(text) : "<none>", row.text);
    }

    // Registered, the manager gives the error model its texts.
    VErrorBase::RegisterLocalizer(kSIGNATURE_VEMO, manager.Get());
    VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
    VString description;
    error->GetErrorDescription(description);
    EXPECT_EQ(UTF8(description), "The file is missing");
    VErrorBase::UnregisterLocalizer(kSIGNATURE_VEMO);
}

}  // namespace
}  // namespace vemo
