/*
 * Pins down how VFilePath parses, stores, edits and converts paths. Whichever style a path arrives
 * in, it is kept as one native text with colons between the names: "/a/b" becomes "Root:a:b", and
 * a closing colon marks a folder. A path that climbs above the root is invalid. Many tests are
 * tables run through one loop, with the row's input in the failure message to tell which row
 * failed. The last test sends random POSIX paths to the native form and back.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

// Takes the text in the form in which paths are stored, so inputs and expected results in the
// tables can be written alike.
VFilePath Native(const char* text)
{
    return VFilePath(VString(text), FPS_NATIVE);
}

// Gives an empty string for an invalid path, which the tables rely on for their refused rows.
std::string Posix(const VFilePath& path)
{
    VString text;
    path.GetPosixPath(text);
    return to_string(text);
}

TEST(VFilePath, FromPosixFullPaths)
{
    // A null native text means the stored form is not checked for that row; the way back is
    // checked for every row. A colon inside a POSIX name cannot be stored as it is, since it would
    // part two names, so it is kept as "/", which no POSIX name can contain: a:b.txt is stored as
    // a/b.txt and comes back as a:b.txt.
    const struct {
        const char* posix;
        bool valid;
        const char* native;
        const char* back;
    } cases[] = {
        {"/", true, "Root:", "/"},
        {"/Applications/Sample.app/", true, "Root:Applications:Sample.app:", "/Applications/Sample.app/"},
        {"/Applications/Sample.app/Contents/Info.plist", true, "Root:Applications:Sample.app:Contents:Info.plist",
         "/Applications/Sample.app/Contents/Info.plist"},
        {"/Applications/Sample.app", true, "Root:Applications:Sample.app", "/Applications/Sample.app"},
        // A second volume is a folder of the one tree.
        {"/Volumes/Backup/logs/", true, "Root:Volumes:Backup:logs:", "/Volumes/Backup/logs/"},
        {"/Users/user/a:b.txt", true, "Root:Users:user:a/b.txt", "/Users/user/a:b.txt"},
        {"/usr/bin/ls", true, "Root:usr:bin:ls", "/usr/bin/ls"},
        // Steps and repeated separators are normalised.
        {"/a/../b/", true, "Root:b:", "/b/"},
        {"/a/./b", true, "Root:a:b", "/a/b"},
        {"/a//b", true, "Root:a:b", "/a/b"},
        {"//a", true, "Root:a", "/a"},
        {"/a//./b/../c", true, "Root:a:c", "/a/c"},
        {"/a/b/../../c", true, "Root:c", "/c"},
        {"/a/..", true, "Root:", "/"},
        {"/a/.", true, "Root:a:", "/a/"},
        {"/...", true, "Root:...", "/..."},
        {"/.a/a./", true, "Root:.a:a.:", "/.a/a./"},
        {"/..", false, nullptr, ""},
        {"/../a", false, nullptr, ""},
        {"relative/path", false, nullptr, ""},
        {"", false, nullptr, ""},
    };
    // Take "/a//./b/../c": a is kept, the empty step and the dot are skipped, b is added and
    // dropped again by the two dots, and c is added, which gives Root:a:c. A path that ends in a
    // dot step is a folder, so "/a/.." becomes the root itself.
    for (const auto& c : cases) {
        const VFilePath path(VString(c.posix), FPS_POSIX);
        EXPECT_EQ(path.IsValid(), c.valid) << c.posix;
        if (c.native != nullptr) {
            EXPECT_EQ(to_string(path.GetPath()), c.native) << c.posix;
        }
        EXPECT_EQ(Posix(path), c.back) << c.posix;
        // The second way to the POSIX text must agree with the first.
        EXPECT_EQ(to_string(path.GetPath(FPS_POSIX)), c.back) << c.posix;
    }
    // The length is passed because the text has a zero character inside: four units, of which the
    // third is the zero.
    VFilePath withNul(VString(u"/a\0b", 4), FPS_POSIX);
    EXPECT_FALSE(withNul.IsValid());
}

TEST(VFilePath, FromNativeFullPaths)
{
    // In native form each colon beyond the first in a run climbs one folder. "Root:a:b:::c" has
    // two extra colons, so it goes from b up to a, then to Root, and adds c: Root:c. "Root:a:::b"
    // climbs twice from a, one step more than there are folders, and is refused.
    const struct {
        const char* native;
        bool valid;
        const char* stored;
    } cases[] = {
        {"Root:a::b", true, "Root:b"},
        {"Root:a:b::c", true, "Root:a:c"},
        {"Root:a:b:::c", true, "Root:c"},
        {"Root:a::b::c", true, "Root:c"},
        {"Root:a:b::", true, "Root:a:"},
        {"Root::b", false, nullptr},
        {"Root:a:::b", false, nullptr},
        {"Root::", false, nullptr},
        {":a", false, nullptr},
        {"", false, nullptr},
        {"abc", true, "abc"},
        {"Root:", true, "Root:"},
    };
    for (const auto& c : cases) {
        const VFilePath path = Native(c.native);
        EXPECT_EQ(path.IsValid(), c.valid) << c.native;
        if (c.stored != nullptr) {
            EXPECT_EQ(to_string(path.GetPath()), c.stored) << c.native;
        }
    }
    EXPECT_FALSE(VFilePath(VString(u"Root:a\0b", 8), FPS_NATIVE).IsValid());
    // A text without any colon is accepted as a lone file name. It has no folder above it, so
    // asking for the parent fails.
    const VFilePath bare = Native("abc");
    EXPECT_TRUE(bare.IsFile());
    VString name;
    bare.GetName(name);
    EXPECT_EQ(to_string(name), "abc");
    VFilePath parent;
    EXPECT_FALSE(bare.GetParent(parent));
    EXPECT_TRUE(parent.GetPath().IsEmpty());
}

TEST(VFilePath, FromRelativePaths)
{
    // The base has to be a valid folder path: with the file Root:a:f the result is invalid. From
    // Root:a: the text "../../x" reaches the root with its first step and fails on the second. The
    // refuseAbsolute flag decides about a POSIX text that starts with "/": "/x" replaces the base
    // and gives Root:x, or is refused when the flag is set. In native style a leading colon climbs
    // instead.
    const struct {
        const char* base;
        const char* relative;
        FilePathStyle style;
        bool refuseAbsolute;
        bool valid;
        const char* stored;
    } cases[] = {
        {"Root:a:", "b/c.txt", FPS_POSIX, false, true, "Root:a:b:c.txt"},
        {"Root:a:", "../x/", FPS_POSIX, false, true, "Root:x:"},
        {"Root:a:", "./b", FPS_POSIX, false, true, "Root:a:b"},
        {"Root:a:", "b//c/", FPS_POSIX, false, true, "Root:a:b:c:"},
        {"Root:a:", "b:", FPS_NATIVE, false, true, "Root:a:b:"},
        {"Root:a:", ":x", FPS_NATIVE, false, true, "Root:x"},
        {"Root:a:", "", FPS_POSIX, false, true, "Root:a:"},
        {"Root:a:", "/x", FPS_POSIX, false, true, "Root:x"},
        {"Root:a:", "/x", FPS_POSIX, true, false, nullptr},
        {"Root:a:", "../../x", FPS_POSIX, false, false, nullptr},
        {"Root:a:f", "b", FPS_POSIX, false, false, nullptr},
        {":bad", "b", FPS_POSIX, false, false, nullptr},
    };
    for (const auto& c : cases) {
        const VFilePath path(Native(c.base), VString(c.relative), c.style, c.refuseAbsolute);
        const std::string row = std::string(c.base) + " + " + c.relative;
        EXPECT_EQ(path.IsValid(), c.valid) << row;
        if (c.stored != nullptr) {
            EXPECT_EQ(to_string(path.GetPath()), c.stored) << row;
        }
    }
    // The base may be the path itself.
    VFilePath self = Native("Root:a:");
    // Base and target are the same object here, so the base must be read before the target is
    // overwritten.
    self.FromRelativePath(self, VString("b/"), FPS_POSIX);
    EXPECT_EQ(to_string(self.GetPath()), "Root:a:b:");
}

TEST(VFilePath, TestsAndNavigation)
{
    // Depth counts the names, Root included, so Root:a:f has depth 3. A folder path is its own
    // folder but has another parent, while for a file in a folder both are the same. The root has
    // a folder, itself, but no parent.
    const struct {
        const char* path;
        bool folder;
        bool file;
        bool hasParent;
        const char* parent;  // null: empty and invalid
        const char* folderOf;
        int32 depth;
    } cases[] = {
        {"Root:", true, false, false, nullptr, "Root:", 1},
        {"Root:a:", true, false, true, "Root:", "Root:a:", 2},
        {"Root:a:b:", true, false, true, "Root:a:", "Root:a:b:", 3},
        {"Root:a:f", false, true, true, "Root:a:", "Root:a:", 3},
        {"abc", false, true, false, nullptr, nullptr, 1},
    };
    for (const auto& c : cases) {
        const VFilePath path = Native(c.path);
        EXPECT_EQ(path.IsFolder(), c.folder) << c.path;
        EXPECT_EQ(path.IsFile(), c.file) << c.path;
        EXPECT_EQ(path.HasParent(), c.hasParent) << c.path;
        EXPECT_EQ(path.GetDepth(), c.depth) << c.path;
        // Starts as a valid copy, so an empty result shows that ToParent() clears a path that has
        // no parent.
        VFilePath parent = path;
        parent.ToParent();
        EXPECT_EQ(parent.IsValid(), c.parent != nullptr) << c.path;
        EXPECT_EQ(to_string(parent.GetPath()), c.parent != nullptr ? c.parent : "") << c.path;
        VFilePath folder;
        EXPECT_EQ(path.GetFolder(folder), c.folderOf != nullptr) << c.path;
        EXPECT_EQ(to_string(folder.GetPath()), c.folderOf != nullptr ? c.folderOf : "") << c.path;
    }
    // A default-constructed path is neither a folder nor a file, which makes the two tests no
    // opposites of each other.
    VFilePath invalid;
    EXPECT_FALSE(invalid.IsFolder());
    EXPECT_FALSE(invalid.IsFile());
    EXPECT_EQ(invalid.GetDepth(), 0);
    // Given a valid path first, to show that a failed GetParent() empties its output and does not
    // leave the old value there.
    VFilePath out = Native("Root:x:");
    EXPECT_FALSE(invalid.GetParent(out));
    EXPECT_FALSE(out.IsValid());

    VFilePath sub = Native("Root:a:");
    // The calls can be chained because each returns the path it changed. The folder step closes
    // with a colon and so can take the file name that follows.
    sub.ToSubFolder(VString("b")).ToSubFile(VString("c.txt"));
    EXPECT_EQ(to_string(sub.GetPath()), "Root:a:b:c.txt");
    sub.ToSubFile(VString("ignored"));  // a file path takes no sub-item
    EXPECT_EQ(to_string(sub.GetPath()), "Root:a:b:c.txt");
}

TEST(VFilePath, Children)
{
    // Spelled with a capital A on purpose: IsChildOf() ignores case and finds the children of "a",
    // while the raw comparison wants the same letters.
    const VFilePath folder = Native("Root:A:");
    EXPECT_TRUE(Native("Root:a:b").IsChildOf(folder));
    EXPECT_TRUE(Native("Root:a:b:c:d").IsChildOf(folder));
    // A folder is not its own child; IsSameOrChildOf() is the test that includes it.
    EXPECT_FALSE(Native("Root:a:").IsChildOf(folder));
    EXPECT_FALSE(Native("Root:a:b").IsChildOfRawPath(folder));
    EXPECT_TRUE(Native("Root:A:b").IsChildOfRawPath(folder));
    EXPECT_TRUE(Native("Root:a:").IsSameOrChildOf(folder));
    EXPECT_FALSE(Native("Root:b:").IsSameOrChildOf(folder));
    EXPECT_FALSE(Native("Root:a:b").IsChildOf(Native("Root:a")));  // not a folder path
}

TEST(VFilePath, RelativeTexts)
{
    // One text serves all the calls, so each call has to replace what the one before left in it.
    VString out;
    EXPECT_TRUE(Native("Root:a:b:c.txt").GetRelativePosixPath(Native("Root:a:"), out));
    EXPECT_EQ(to_string(out), "b/c.txt");
    // When the path is not below the base, the output is not left alone: it gets the full path in
    // the style asked for, and only the return value tells the two cases apart.
    EXPECT_FALSE(Native("Root:a:b:c.txt").GetRelativePosixPath(Native("Root:x:"), out));
    EXPECT_EQ(to_string(out), "/a/b/c.txt");
    EXPECT_TRUE(Native("Root:A:b:").GetRelativePath(Native("Root:a:"), out));
    EXPECT_EQ(to_string(out), "b:");
    // The path equals the base, so nothing remains: the call succeeds with an empty text.
    EXPECT_TRUE(Native("Root:a:").GetRelativePath(Native("Root:a:"), out));
    EXPECT_TRUE(out.IsEmpty());
    // The base is a file path and cannot contain anything, so this fails and gives the full path.
    EXPECT_FALSE(Native("Root:a:b").GetRelativePath(Native("Root:a:f"), out));
    EXPECT_EQ(to_string(out), "Root:a:b");
    EXPECT_FALSE(VFilePath().GetRelativePosixPath(Native("Root:x:"), out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(VFilePath, NamesAndExtensions)
{
    // The extension is what follows the last dot of the last name, so the dot in the folder a.b
    // says nothing about the file in it. A name that begins with its only dot is all extension:
    // .profile has an empty name and the extension profile. GetFileName() gives nothing for a
    // folder path, and GetFolderName() nothing for a file path. The root's folder name keeps its
    // colon, while GetName() drops it.
    const struct {
        const char* path;
        const char* name;
        const char* fileName;    // without extension
        const char* folderName;  // without extension
        const char* extension;
    } cases[] = {
        {"Root:a:file.txt", "file.txt", "file", "", "txt"},
        {"Root:a:file.", "file.", "file", "", ""},
        {"Root:a.b:file", "file", "file", "", ""},
        {"Root:a:pkg.bundle:", "pkg.bundle", "", "pkg", "bundle"},
        {"Root:a:.profile", ".profile", "", "", "profile"},
        {"Root:", "Root", "", "Root:", ""},
        {"abc", "abc", "abc", "", ""},
    };
    for (const auto& c : cases) {
        const VFilePath path = Native(c.path);
        // Shared by the four calls, so the rows that expect an empty text also check that the
        // method clears it.
        VString text;
        path.GetName(text);
        EXPECT_EQ(to_string(text), c.name) << c.path;
        path.GetFileName(text, false);
        EXPECT_EQ(to_string(text), c.fileName) << c.path;
        path.GetFolderName(text, false);
        EXPECT_EQ(to_string(text), c.folderName) << c.path;
        path.GetExtension(text);
        EXPECT_EQ(to_string(text), c.extension) << c.path;
    }
    VString text;
    Native("Root:a:file.txt").GetFileName(text, true);
    EXPECT_EQ(to_string(text), "file.txt");
    Native("Root:a:pkg.bundle:").GetFolderName(text, true);
    EXPECT_EQ(to_string(text), "pkg.bundle");

    // The second argument asks for an exact match of case: TXT matches txt only without it.
    EXPECT_TRUE(Native("Root:a:f.TXT").MatchExtension(VString("txt"), false));
    EXPECT_FALSE(Native("Root:a:f.TXT").MatchExtension(VString("txt"), true));
    EXPECT_TRUE(Native("Root:a:p.app:").MatchExtension(VString("app")));
    // An empty extension matches just the paths that have none, and the folder's dot does not
    // count.
    EXPECT_TRUE(Native("Root:a.b:f").MatchExtension(VString()));
    EXPECT_FALSE(Native("Root:a:f.c").MatchExtension(VString()));
}

TEST(VFilePath, SettingNamesAndExtensions)
{
    // With withExtension set, the new name replaces the extension too: "g" turns f.txt into g, and
    // without the flag into g.txt. SetFileName() on a folder path adds a file to it. Failures
    // differ in what they leave: renaming a path without a parent empties it, while
    // SetFolderName() on a file path returns false and keeps the path.
    const struct {
        const char* path;
        const char* operation;
        const char* argument;
        bool withExtension;
        const char* result;  // the text afterwards; "" for an emptied path
        bool returns;
    } cases[] = {
        {"Root:a:f", "SetFileExtension", "txt", false, "Root:a:f.txt", true},
        {"Root:a:f.doc", "SetFileExtension", "txt", false, "Root:a:f.txt", true},
        {"Root:a:f.", "SetFileExtension", "txt", false, "Root:a:f.txt", true},
        {"Root:a:f.doc", "SetFileExtension", "", false, "Root:a:f", true},
        {"Root:a:b:", "SetFolderExtension", "app", false, "Root:a:b.app:", true},
        {"Root:a:b.app:", "SetFolderExtension", "", false, "Root:a:b:", true},
        {"Root:a:b:", "SetExtension", "app", false, "Root:a:b.app:", true},
        {"Root:a:f", "SetExtension", "c", false, "Root:a:f.c", true},
        {"Root:a:f.txt", "SetName", "g", false, "Root:a:g", true},
        {"Root:a:b:", "SetName", "c", false, "Root:a:c:", true},
        {"Root:", "SetName", "x", false, "", false},
        {"abc", "SetName", "x", false, "", false},
        {"Root:a:f.txt", "SetFileName", "g", false, "Root:a:g.txt", true},
        {"Root:a:f.txt", "SetFileName", "g", true, "Root:a:g", true},
        {"Root:a:", "SetFileName", "g", true, "Root:a:g", true},
        {"Root:a:b.app:", "SetFolderName", "c", false, "Root:a:c.app:", true},
        {"Root:a:b.app:", "SetFolderName", "c", true, "Root:a:c:", true},
        {"Root:", "SetFolderName", "c", true, "", false},
        {"Root:a:f", "SetFolderName", "c", true, "Root:a:f", false},
    };
    for (const auto& c : cases) {
        VFilePath path = Native(c.path);
        const std::string operation = c.operation;
        const VString argument(c.argument);
        // The three extension setters are called for their effect alone, so this stays true for
        // them and their rows expect true.
        bool returned = true;
        if (operation == "SetFileExtension")
            path.SetFileExtension(argument);
        else if (operation == "SetFolderExtension")
            path.SetFolderExtension(argument);
        else if (operation == "SetExtension")
            path.SetExtension(argument);
        else if (operation == "SetName")
            returned = path.SetName(argument);
        else if (operation == "SetFileName")
            returned = path.SetFileName(argument, c.withExtension);
        else if (operation == "SetFolderName")
            returned = path.SetFolderName(argument, c.withExtension);
        const std::string row = operation + "(" + c.argument + ") on " + c.path;
        EXPECT_EQ(to_string(path.GetPath()), c.result) << row;
        EXPECT_EQ(returned, c.returns) << row;
        // A row that returns false can still end with a valid path, so validity follows the
        // resulting text and not the return value.
        EXPECT_EQ(path.IsValid(), std::string(c.result) != "") << row;
    }
}

TEST(VFilePath, NamesWithColonsAreRefused)
{
    for (const char* operation : {"SetName", "SetFileName"}) {
        // Installed anew in each round and before the call, so the error read afterwards belongs
        // to this operation.
        StErrorContextInstaller errors(true, true);
        VFilePath path = Native("Root:a:f");
        const bool done =
            std::string(operation) == "SetName" ? path.SetName(VString("x:y")) : path.SetFileName(VString("x:y"));
        EXPECT_FALSE(done) << operation;
        EXPECT_EQ(VTask::GetLastError(), VE_INVALID_FILE_NAME) << operation;
        // A refused name leaves the path as it was, unlike renaming the root, which empties it.
        EXPECT_EQ(to_string(path.GetPath()), "Root:a:f") << operation;
        EXPECT_TRUE(path.IsValid()) << operation;
    }
}

TEST(VFilePath, RemoveBlanks)
{
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the escape before it. Those two bytes are a no-break space in UTF-8, which counts as a blank
    // here. Blanks go from both ends of each name, while the one inside "a b" stays.
    VFilePath path = Native(
        " Root : a b :\xC2\xA0"
        "c.txt ");
    path.RemoveBlanks();
    EXPECT_EQ(to_string(path.GetPath()), "Root:a b:c.txt");
}

TEST(VFilePath, Statics)
{
    EXPECT_TRUE(VFilePath::ValidFullPath(VString("/a"), FPS_POSIX));
    // The same text can pass in one style and fail in the other: "a" is no full POSIX path, but a
    // lone file name is accepted in native form. Likewise "/a" is absolute in POSIX and thus not
    // relative, while in native form the slash is an ordinary character.
    EXPECT_FALSE(VFilePath::ValidFullPath(VString("a"), FPS_POSIX));
    EXPECT_TRUE(VFilePath::ValidFullPath(VString("a"), FPS_NATIVE));
    EXPECT_FALSE(VFilePath::ValidFullPath(VString(":a"), FPS_NATIVE));
    EXPECT_FALSE(VFilePath::ValidFullPath(VString(), FPS_NATIVE));
    EXPECT_FALSE(VFilePath::ValidRelativePath(VString("/a"), FPS_POSIX));
    EXPECT_TRUE(VFilePath::ValidRelativePath(VString(), FPS_POSIX));
    EXPECT_TRUE(VFilePath::ValidRelativePath(VString("/a"), FPS_NATIVE));
    // The length is passed so that the zero character inside, the one looked for, is part of the
    // text.
    EXPECT_TRUE(VFilePath::BadChar(VString(u"a\0b", 3)));
    EXPECT_FALSE(VFilePath::BadChar(VString("ab")));

    // Steps that climb too far are treated differently from the constructor. An absolute text
    // drops them, so "/../a" becomes "/a", where a path built from the same text is invalid. A
    // relative text keeps them, since its base is not known yet: "../a" stays as it is.
    const struct {
        const char* text;
        const char* resolved;
    } steps[] = {
        {"/a/./b//c/", "/a/b/c/"}, {"/a/../b", "/b"}, {"a/b/..", "a/"}, {"../a", "../a"},
        {"/../a", "/a"},           {"./a", "a"},      {"", ""},
    };
    for (const auto& c : steps) {
        // Resolved in place: the same text is the input and the output.
        VString text(c.text);
        EXPECT_TRUE(VFilePath::ResolveRelativePosix(text)) << c.text;
        EXPECT_EQ(to_string(text), c.resolved) << c.text;
    }
}

// Random POSIX paths with awkward names convert to native form and back
// unchanged.
TEST(VFilePath, PosixRoundTripProperty)
{
    // No piece contains "/", and neither a piece nor any joining of pieces equals "." or "..". The
    // paths built are therefore already in normal form, and only then may the test demand the very
    // same text back. A new piece has to keep this rule.
    const std::vector<std::string> pieces = {
        "a",
        "B",
        " ",
        "x y",
        ":",
        "a:b",
        "\xC3\xA9",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "\xF0\x9F\x98\x80",
        "...",
        ".a",
        "a.",
        "..a",
        "a..",
        "~",
        "-",
        "#",
        "%20",
        "\\",
    };
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261227);
    for (int round = 0; round < 2000; ++round) {
        std::string posix;
        // From no level to five, with one to three pieces joined into each name.
        const int depth = static_cast<int>(random() % 6);
        for (int level = 0; level < depth; ++level) {
            posix += '/';
            const int parts = 1 + static_cast<int>(random() % 3);
            for (int part = 0; part < parts; ++part)
                posix += pieces[random() % pieces.size()];
        }
        // Without any level the text is still empty and becomes "/", the root. Otherwise about one
        // path in three gets a closing slash and so becomes a folder.
        if (posix.empty() || random() % 3 == 0)
            posix += '/';
        VString text;
        // Decoded as UTF-8 with an explicit byte count, as some pieces take several bytes for one
        // character.
        text.FromBlock(posix.data(), posix.size(), VTC_UTF_8);
        const VFilePath path(text, FPS_POSIX);
        ASSERT_TRUE(path.IsValid()) << posix;
        EXPECT_EQ(path.IsFolder(), posix.back() == '/') << posix;
        EXPECT_EQ(Posix(path), posix);
        // Positions count from one: the colon after the four letters of Root is the fifth
        // character.
        EXPECT_EQ(path.GetPath().FindUniChar(u':', 1), 5) << posix;  // "Root:" first
    }
}

}  // namespace
}  // namespace vemo
