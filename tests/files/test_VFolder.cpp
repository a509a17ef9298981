/*
 * Checks folder objects, URLs built against a folder and the errors that file operations push,
 * mostly by comparing text. Paths go in as POSIX or native text and are read back in either form:
 * "/usr/share/" and "Root:usr:share:" name the same folder. Only the first test creates anything
 * on disk, inside a temporary folder. Folder objects are reference counted, and a small guard
 * gives back the one reference it holds at the end of its scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// A folder for the caller, released at the end of the scope.
struct Folder {
    // May be null, and operator-> does not check: a test that can get null here asserts on this
    // field before it uses the guard.
    VFolder* folder;
    explicit Folder(VFolder* made) : folder(made) {}
    ~Folder()
    {
        if (folder != nullptr)
            folder->Release();
    }
    // A copied guard would release the same reference a second time.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    VFolder* operator->() const { return folder; }
};

// The trailing slash is what marks a POSIX path as a folder, so it is added where missing:
// "/tmp/x" becomes "/tmp/x/". The path must not be empty, since back() needs a character.
VString PosixFolder(const fs::path& path)
{
    std::string text = path.string();
    if (text.back() != '/')
        text += '/';
    return VString(text.c_str());
}

std::string Text(const VString& text)
{
    return to_string(text);
}

std::string Parameter(const VErrorBase* error, const char* key)
{
    VString value;
    error->GetParameters()->GetProperty(VString(key)).GetString(value);
    return to_string(value);
}

TEST(VFolder, ExistsAndCreate)
{
    test::TempFolder temp;
    temp.Write("a-file", "x");
    Folder existing(new VFolder(PosixFolder(temp.Path()), FPS_POSIX));
    EXPECT_TRUE(existing->Exists());
    EXPECT_EQ(existing->Create(), VE_OK);  // an existing folder succeeds at once

    // Three levels are missing, so Create must fail while CreateRecursive makes them all. The
    // space and the UTF-8 bytes of the last name check that names reach the disk unchanged.
    Folder deep(new VFolder(PosixFolder(temp.Path() / "x" / "y z" / "\xC3\xA9"), FPS_POSIX));
    EXPECT_FALSE(deep->Exists());
    {
        StErrorContextInstaller errors(true, true);
        EXPECT_NE(deep->Create(), VE_OK);  // the parent is missing
    }
    EXPECT_EQ(deep->CreateRecursive(), VE_OK);
    EXPECT_TRUE(deep->Exists());
    EXPECT_TRUE(fs::is_directory(temp.Path() / "x" / "y z" / "\xC3\xA9"));

    // A file path names no folder, even where a folder is.
    Folder asFile(new VFolder(VString(temp.Path().string().c_str()), FPS_POSIX));
    EXPECT_FALSE(asFile->Exists());

    // A file in the way: the platform error, then the folder error.
    Folder blocked(new VFolder(PosixFolder(temp.Path() / "a-file"), FPS_POSIX));
    // Installed right before the failing call, so that the count of two below covers this call
    // alone.
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(blocked->Create(), VE_FOLDER_CANNOT_CREATE);
    VErrorContext* context = errors.GetContext();
    ASSERT_EQ(context->GetErrorCount(), 2u);
    // On Linux 17 is EEXIST: the name is taken, here by a file. The cause comes first and the
    // folder error on top of it.
    EXPECT_EQ(context->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, 17));
    const VErrorBase* last = context->GetLast();
    EXPECT_EQ(last->GetError(), VE_FOLDER_CANNOT_CREATE);
    EXPECT_EQ(Parameter(last, "name"), "a-file");
    EXPECT_EQ(Parameter(last, "path"), Text(blocked->GetPath().GetPath()));
}

TEST(VFolder, PathsNamesAndParents)
{
    Folder folder(new VFolder(VString("/usr/share/pkg.bundle/"), FPS_POSIX));
    VString text;
    folder->GetPlatformPath(text, FPS_NATIVE);
    EXPECT_EQ(Text(text), "Root:usr:share:pkg.bundle:");
    folder->GetPlatformPath(text, FPS_POSIX);
    EXPECT_EQ(Text(text), "/usr/share/pkg.bundle/");
    // The text still holds the path of the call before, so an empty result shows that an unknown
    // style clears it.
    folder->GetPlatformPath(text, static_cast<FilePathStyle>(7));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Text(folder->GetPathWithFileSystem()), "/usr/share/pkg.bundle/");
    EXPECT_EQ(folder->GetFileSystem(), nullptr);
    folder->GetName(text);
    EXPECT_EQ(Text(text), "pkg.bundle");
    folder->GetNameWithoutExtension(text);
    EXPECT_EQ(Text(text), "pkg");
    folder->GetExtension(text);
    EXPECT_EQ(Text(text), "bundle");
    // Extensions match without regard to case, and an empty extension does not match a folder that
    // has one.
    EXPECT_TRUE(folder->MatchExtension(VString("BUNDLE")));
    EXPECT_FALSE(folder->MatchExtension(VString()));

    Folder parent(folder->RetainParentFolder());
    ASSERT_NE(parent.folder, nullptr);
    EXPECT_EQ(Text(parent->GetPath().GetPath()), "Root:usr:share:");
    Folder root(new VFolder(VString("/"), FPS_POSIX));
    // The root has no parent: the answer is null, so there is nothing to release.
    EXPECT_EQ(root->RetainParentFolder(), nullptr);

    // Each row is resolved against /usr/share/pkg.bundle/: ".." takes off the last name, and empty
    // text gives the base itself. The result is a folder whether or not the text ends with a
    // separator.
    const struct {
        const char* relative;
        FilePathStyle style;
        const char* native;
    } relatives[] = {
        {"a/b", FPS_POSIX, "Root:usr:share:pkg.bundle:a:b:"},
        {"a/b/", FPS_POSIX, "Root:usr:share:pkg.bundle:a:b:"},
        {"..", FPS_POSIX, "Root:usr:share:"},
        {"a:b", FPS_NATIVE, "Root:usr:share:pkg.bundle:a:b:"},
        {"", FPS_POSIX, "Root:usr:share:pkg.bundle:"},
    };
    for (const auto& c : relatives) {
        Folder child(new VFolder(*folder.folder, VString(c.relative), c.style));
        EXPECT_EQ(Text(child->GetPath().GetPath()), c.native) << c.relative;
        EXPECT_TRUE(child->GetPath().IsFolder()) << c.relative;
    }

    // Differs from the first folder only in the case of "USR", which the comparison ignores.
    Folder same(new VFolder(VString("Root:USR:share:pkg.bundle:"), FPS_NATIVE));
    EXPECT_TRUE(folder->IsSameFolder(same.folder));
    EXPECT_FALSE(folder->IsSameFolder(parent.folder));
    EXPECT_FALSE(folder->IsSameFolder(nullptr));
    Folder copy(new VFolder(*folder.folder));
    EXPECT_TRUE(copy->IsSameFolder(folder.folder));
    // A copy is an object of its own and starts with one reference.
    EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST(VFolder, URLs)
{
    Folder folder(new VFolder(VString("Root:Users:user:my docs:"), FPS_NATIVE));
    VString text;
    EXPECT_EQ(folder->GetURL(text, false), VE_OK);
    EXPECT_EQ(Text(text), "file:///Users/user/my docs/");
    folder->GetURL(text, true);
    EXPECT_EQ(Text(text), "file:///Users/user/my%20docs/");
    // The base is written "users" and the folder "Users"; the prefix still matches and is cut off,
    // leaving "user/my docs/". A null base gives the absolute URL.
    Folder base(new VFolder(VString("Root:users:"), FPS_NATIVE));
    folder->GetRelativeURL(base.folder, text, false);
    EXPECT_EQ(Text(text), "user/my docs/");
    folder->GetRelativeURL(nullptr, text, false);
    EXPECT_EQ(Text(text), "file:///Users/user/my docs/");

    // Paths and URLs relative to a folder.
    VFilePath path;
    path.FromRelativePath(*folder.folder, VString("../x.txt"), FPS_POSIX);
    EXPECT_EQ(Text(path.GetPath()), "Root:Users:user:x.txt");
    // The style says which separator the relative text uses; all three spellings of a/b.txt end as
    // the same URL.
    const struct {
        const char* relative;
        EURLPathStyle style;
        const char* url;
    } urls[] = {
        {"a/b.txt", eURL_POSIX_STYLE, "file:///Users/user/my docs/a/b.txt"},
        {"a\\b.txt", eURL_WIN_STYLE, "file:///Users/user/my docs/a/b.txt"},
        {"a:b.txt", eURL_HFS_STYLE, "file:///Users/user/my docs/a/b.txt"},
        {"../", eURL_POSIX_STYLE, "file:///Users/user/"},
    };
    for (const auto& c : urls) {
        const VURL url(*folder.folder, VString(c.relative), c.style);
        url.GetAbsoluteURL(text, false);
        EXPECT_EQ(Text(text), c.url) << c.relative;
    }
}

TEST(VFileError, ParametersAndThePlatformRule)
{
    // The cast picks the folder overload. A null folder is accepted and both parameters then read
    // "n/a".
    VFileError* none = new VFileError(static_cast<const VFolder*>(nullptr), VE_FOLDER_CANNOT_DELETE);
    EXPECT_EQ(Parameter(none, "name"), "n/a");
    EXPECT_EQ(Parameter(none, "path"), "n/a");
    none->Release();
    VFileError* named = new VFileError(VFilePath(VString("Root:a:b.txt"), FPS_NATIVE), VE_FILE_CANNOT_OPEN);
    EXPECT_EQ(Parameter(named, "name"), "b.txt");
    EXPECT_EQ(Parameter(named, "path"), "Root:a:b.txt");
    named->Release();

    const VFilePath path(VString("Root:a:"), FPS_NATIVE);
    // A platform error is pushed first and its translation second, hence 2. POSIX 2 (ENOENT)
    // becomes VE_FILE_NOT_FOUND, while 17 has no translation of its own here and gives the
    // fallback passed in. Success, a platform code with number 0 and the toolbox's own errors come
    // back unchanged with nothing pushed.
    const struct {
        VError result;
        VError answer;
        size_t pushed;
    } cases[] = {
        {VE_OK, VE_OK, 0},
        {MakeVError(kSIGNATURE_POSIX, 0), MakeVError(kSIGNATURE_POSIX, 0), 0},
        {MakeVError(kSIGNATURE_POSIX, 2), VE_FILE_NOT_FOUND, 2},
        {MakeVError(kSIGNATURE_POSIX, 13), VE_ACCESS_DENIED, 2},
        {MakeVError(kSIGNATURE_POSIX, 17), VE_FOLDER_CANNOT_CREATE, 2},
        {MakeVError(kSIGNATURE_CARBON, -43), VE_FILE_NOT_FOUND, 2},
        {MakeVError(kSIGNATURE_COCOA, 4), VE_FOLDER_CANNOT_CREATE, 2},
        {VE_MEMORY_FULL, VE_MEMORY_FULL, 0},
    };
    for (const auto& c : cases) {
        StErrorContextInstaller errors(true, true);
        EXPECT_EQ(MakeFileError(path, c.result, VE_FOLDER_CANNOT_CREATE), c.answer) << std::hex << c.result;
        EXPECT_EQ(errors.GetContext()->GetErrorCount(), c.pushed) << std::hex << c.result;
        if (c.pushed == 2) {
            EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), c.result);
        }
    }
}

}  // namespace
}  // namespace vemo
