/*
 * Checks the XMacFile functions that turn POSIX paths into colon-separated native ones and back,
 * spot dot names, look up volume names and resolve links. The text tests expect a volume called
 * Root at "/", while RealPaths builds folders and links in a temporary folder. Many results arrive
 * through out parameters, which are often filled beforehand to show what a call wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {
namespace {

TEST(XMacFile, PosixFullPathsToNative)
{
    // "." and empty segments vanish, but ".." is kept as an extra colon instead of removing the
    // name before it: "/a/../b" gives "Root:a::b".
    const struct {
        const char* posix;
        bool converted;
        const char* native;
    } cases[] = {
        {"/", true, "Root:"},
        {"/a/./b", true, "Root:a:b"},
        {"/a/../b", true, "Root:a::b"},
        {"/a/b/", true, "Root:a:b:"},
        {"/a//b", true, "Root:a:b"},
        {"/x/a:b", true, "Root:x:a/b"},
        {"/a/..", true, "Root:a::"},
        {"/\xC3\xA9t\xC3\xA9/", true, "Root:\xC3\xA9t\xC3\xA9:"},
        {"relative", false, "unchanged"},
        {"", false, "unchanged"},
    };
    for (const auto& c : cases) {
        // The preset text shows that a refused path leaves the output untouched.
        VString out("unchanged");
        EXPECT_EQ(XMacFile::PosixFullPathToHFS(c.posix, true, out), c.converted) << c.posix;
        EXPECT_EQ(to_string(out), c.native) << c.posix;
    }
    VString out("unchanged");
    EXPECT_FALSE(XMacFile::PosixFullPathToHFS(nullptr, true, out));
}

TEST(XMacFile, NativeFullPathsToPosix)
{
    // The found flag tells whether the first name is a mounted volume; the output is written even
    // when it is not.
    const struct {
        const char* native;
        bool found;
        const char* posix;
    } cases[] = {
        {"Root:a:b:", true, "/a/b/"}, {"Root:", true, "/"},   {"Root", true, "/"},
        {"Root:x/y", true, "/x:y"},   {":a:b", false, "a/b"}, {"NoSuchVolume-vemo:a", false, "/NoSuchVolume-vemo/a"},
        {"root:a", false, "/root/a"},  // volume names are exact
    };
    for (const auto& c : cases) {
        VString out;
        EXPECT_EQ(XMacFile::HFSFullPathToPosix(VString(c.native), out), c.found) << c.native;
        EXPECT_EQ(to_string(out), c.posix) << c.native;
    }
}

TEST(XMacFile, PosixTexts)
{
    // Only the last name counts, a final '/' is skipped, and "." alone is no dot name.
    const struct {
        const char* path;
        bool dot;
    } names[] = {
        {"/a/.hidden", true}, {"/a/.hidden/", true}, {"/a/shown", false}, {".x", true},
        {".", false},         {"/", false},          {"/a/b.c", false},   {"/a/.b/c", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(XMacFile::PosixNameBeginsWithDot(c.path), c.dot) << c.path;
    EXPECT_FALSE(XMacFile::PosixNameBeginsWithDot(nullptr));

    // A valid path to start with proves that null input invalidates it.
    VFilePath path(VString("Root:x:"), FPS_NATIVE);
    XMacFile::GetFilePathFromPosixPath(nullptr, false, path);
    EXPECT_FALSE(path.IsValid());
    // The true flag marks a folder and adds the final colon, which is not doubled when the text
    // already ends in '/'.
    XMacFile::GetFilePathFromPosixPath("/usr/share", true, path);
    EXPECT_EQ(to_string(path.GetPath()), "Root:usr:share:");
    XMacFile::GetFilePathFromPosixPath("/usr/share/", true, path);
    EXPECT_EQ(to_string(path.GetPath()), "Root:usr:share:");
    XMacFile::GetFilePathFromPosixPath("/usr/\xC3\xA9", false, path);
    EXPECT_EQ(to_string(path.GetPath()), "Root:usr:\xC3\xA9");

    // The caller owns the returned block and must release it with VMemory::DisposePtr, also when
    // it holds just an empty string.
    char* posix = XMacFile::AllocatePosixPathFromFilePath(VFilePath(VString("Root:a b:\xC3\xA9:x/y"), FPS_NATIVE));
    ASSERT_NE(posix, nullptr);
    EXPECT_EQ(std::string(posix), "/a b/\xC3\xA9/x:y");
    VMemory::DisposePtr(posix);
    posix = XMacFile::AllocatePosixPathFromFilePath(VFilePath());
    ASSERT_NE(posix, nullptr);
    EXPECT_EQ(std::string(posix), "");
    VMemory::DisposePtr(posix);
}

TEST(XMacFile, VolumeNameFromTheMountTable)
{
    char name[64] = "";
    ASSERT_TRUE(XMacFile::GetVolumeNameFromMountPath("/", name, sizeof name));
    EXPECT_EQ(std::string(name), "Root");
    // Three bytes hold two characters and the terminator; the name is cut, yet the call succeeds.
    char tiny[3] = "";
    ASSERT_TRUE(XMacFile::GetVolumeNameFromMountPath("/", tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny), "Ro");
    EXPECT_FALSE(XMacFile::GetVolumeNameFromMountPath("/no/such/mount/vemo", name, sizeof name));
}

TEST(XMacFile, RealPaths)
{
    test::TempFolder temp;
    namespace fs = std::filesystem;
    // The temporary folder may itself lie behind a link, so inputs use base and expected results
    // the resolved path.
    const std::string real = fs::canonical(temp.Path()).string();
    fs::create_directories(temp.Path() / "dir" / "sub");
    temp.Write("dir/file.txt", "x");
    fs::create_directory_symlink(temp.Path() / "dir", temp.Path() / "link");
    fs::create_symlink(temp.Path() / "dir" / "file.txt", temp.Path() / "dir" / "filelink");
    const std::string base = temp.Path().string();

    // Without mustExist the missing tail is appended to the resolved existing part:
    // "link/new/deeper.txt" gives "dir/new/deeper.txt".
    const struct {
        std::string path;
        bool mustExist;
        bool ok;
        std::string result;
    } cases[] = {
        {base + "/dir/file.txt", true, true, real + "/dir/file.txt"},
        {base + "/link/file.txt", true, true, real + "/dir/file.txt"},  // a link in the middle is followed
        {base + "/dir/filelink", true, true, real + "/dir/filelink"},   // a final one is not
        {base + "/link/sub/", true, true, real + "/dir/sub/"},
        {base + "/dir/./sub/../file.txt", true, true, real + "/dir/file.txt"},
        {base + "/dir/missing", true, false, ""},
        {base + "/dir/missing", false, true, real + "/dir/missing"},
        {base + "/link/new/deeper.txt", false, true, real + "/dir/new/deeper.txt"},
        {"", true, true, ""},
        {"nothing-here-vemo", false, false, ""},
    };
    for (const auto& c : cases) {
        char out[XMacFile::kMaxPosixPathSize] = "unchanged";
        EXPECT_EQ(XMacFile::RealPath(c.path.c_str(), c.mustExist, out, sizeof out), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(std::string(out), c.result) << c.path;
        }
    }
    // Too small a buffer makes RealPath fail rather than cut the path.
    char small[8];
    EXPECT_FALSE(XMacFile::RealPath((base + "/dir").c_str(), true, small, sizeof small));
    EXPECT_FALSE(XMacFile::RealPath(nullptr, true, small, sizeof small));

    // A path longer than 1,024 bytes resolves.
    std::string deep = base;
    // The added folders are never created, so the call below passes false for mustExist.
    while (deep.size() < 1500)
        deep += "/a-rather-long-folder-name-for-the-test";
    char out[XMacFile::kMaxPosixPathSize];
    ASSERT_TRUE(XMacFile::RealPath(deep.c_str(), false, out, sizeof out));
    EXPECT_EQ(std::string(out), real + deep.substr(base.size()));
}

}  // namespace
}  // namespace vemo
