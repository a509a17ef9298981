/*
 * Loads real shared libraries in three shapes: a single file, a bundle folder and a framework
 * folder, and looks up a function in each to show that the code is really there. The tests build
 * their folders in a temporary place, hand the path to a VLibrary, call Load and then ask for
 * functions, folders and files. Functions are found only between Load and Unload. The framework
 * tests also check what Load does to the disk: plain files that stand for symbolic links are
 * turned into links, and real content stays as it is. Each library, folder or file obtained is
 * released by the test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VLibrary.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// The slash at the end tells a folder from a file in a POSIX path, so bundles and frameworks pass
// true. The text is converted as UTF-8, which the bundle name with an accented letter below
// depends on.
VFilePath PathOf(const fs::path& path, bool folder = false)
{
    std::string text = path.string();
    if (folder)
        text += "/";
    VString posix;
    posix.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return VFilePath(posix, FPS_POSIX);
}

std::string PosixOf(const VFolder* folder)
{
    VString posix;
    folder->GetPath().GetPosixPath(posix);
    return to_string(posix);
}

using AnswerFunction = int (*)();

TEST(VLibrary, LoadsAPlainLibraryAndFindsItsFunctions)
{
    VLibrary* library = new VLibrary(PathOf(VEMO_TEST_PLAIN_LIBRARY));
    EXPECT_EQ(library->GetProcAddress(VString("PlainAnswer")), nullptr);  // not loaded yet
    ASSERT_TRUE(library->Load());
    // Loading a library that is already loaded answers true as well.
    EXPECT_TRUE(library->Load());
    const auto answer = reinterpret_cast<AnswerFunction>(library->GetProcAddress(VString("PlainAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library->GetProcAddress(VString("NoSuchFunction")), nullptr);
    // A single file has no bundle around it, so the bundle reference and everything derived from
    // it are null, although the library is loaded.
    EXPECT_EQ(library->MAC_GetBundleRef(), nullptr);
    EXPECT_EQ(library->RetainFolder(kBF_BUNDLE_FOLDER), nullptr);
    EXPECT_EQ(library->RetainExecutableFile(), nullptr);
    EXPECT_EQ(library->RetainResourceFile(), nullptr);
    library->Unload();
    EXPECT_EQ(library->GetProcAddress(VString("PlainAnswer")), nullptr);
    EXPECT_TRUE(library->Load());  // again after an unload
    library->Release();
}

TEST(VLibrary, FailuresToLoad)
{
    test::TempFolder temp;
    // Errors raised from here on are read through this object, which lives until the end of the
    // test.
    StErrorContextInstaller errors(true, true);
    VLibrary* nothing = new VLibrary(PathOf(temp.Path() / "none.so"));
    EXPECT_FALSE(nothing->Load());
    EXPECT_EQ(errors.GetLastError(), VE_OK);  // neither a folder nor a file: no error
    nothing->Release();

    // Here the file exists but holds no code, so the failure does raise an error, unlike the
    // missing file above.
    VLibrary* text = new VLibrary(PathOf(temp.Write("text.so", "no code here")));
    EXPECT_FALSE(text->Load());
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_VEMO, 1010));
    EXPECT_EQ(text->GetProcAddress(VString("PlainAnswer")), nullptr);
    text->Release();
}

TEST(VLibrary, SameFileIgnoresCase)
{
    // Neither path needs to exist: the library is not loaded, and the answer is expected from the
    // names alone.
    VLibrary* library = new VLibrary(PathOf("/opt/Libs/Kit.so"));
    EXPECT_TRUE(library->IsSameFile(PathOf("/opt/libs/KIT.so")));
    EXPECT_FALSE(library->IsSameFile(PathOf("/opt/libs/Kit2.so")));
    library->Release();
}

TEST(VLibrary, LoadsABundleAndAnswersItsFolders)
{
    test::TempFolder temp;
    // The space and the accented letter take the path through every conversion, from loading to
    // the folder paths compared below.
    const fs::path bundle = temp.Path() / "Plug în.bundle";
    // The property list names "plug" as the executable, and the plain test library is put in under
    // that name, so the same function can be looked up.
    test::MakeBundle(bundle, test::PlistString("CFBundleExecutable", "plug"), "plug", VEMO_TEST_PLAIN_LIBRARY);
    VLibrary* library = new VLibrary(PathOf(bundle, true));
    ASSERT_TRUE(library->Load());
    EXPECT_NE(library->MAC_GetBundleRef(), nullptr);
    const auto answer = reinterpret_cast<AnswerFunction>(library->GetProcAddress(VString("PlainAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // One row for each folder kind with the path expected for it. The private support folder is
    // Contents itself; the others, apart from the bundle folder, lie directly inside Contents.
    const struct {
        BundleFolderKind kind;
        std::string expected;
    } rows[] = {
        {kBF_BUNDLE_FOLDER, bundle.string() + "/"},
        {kBF_EXECUTABLE_FOLDER, (bundle / "Contents" / "MacOS").string() + "/"},
        {kBF_RESOURCES_FOLDER, (bundle / "Contents" / "Resources").string() + "/"},
        {kBF_PLUGINS_FOLDER, (bundle / "Contents" / "PlugIns").string() + "/"},
        {kBF_PRIVATE_FRAMEWORKS_FOLDER, (bundle / "Contents" / "Frameworks").string() + "/"},
        {kBF_PRIVATE_SUPPORT_FOLDER, (bundle / "Contents").string() + "/"},
    };
    for (const auto& row : rows) {
        VFolder* folder = library->RetainFolder(row.kind);
        ASSERT_NE(folder, nullptr) << row.kind;
        EXPECT_EQ(PosixOf(folder), row.expected) << row.kind;
        folder->Release();
    }
    // A kind outside the table answers null instead of some default folder.
    EXPECT_EQ(library->RetainFolder(static_cast<BundleFolderKind>(4)), nullptr);
    VFile* executable = library->RetainExecutableFile();
    ASSERT_NE(executable, nullptr);
    VString posix;
    executable->GetPath().GetPosixPath(posix);
    EXPECT_EQ(to_string(posix), (bundle / "Contents" / "MacOS" / "plug").string());
    executable->Release();
    library->Release();
}

// Makes a framework with only its real part, Versions/A. Each test adds Current, Resources and Kit
// itself, as links, as plain files or as copies, since that is what differs.
class FrameworkRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFramework = fTemp.Path() / "Kit.framework";
        fs::create_directories(fFramework / "Versions" / "A" / "Resources");
        fs::copy_file(VEMO_TEST_PLAIN_LIBRARY, fFramework / "Versions" / "A" / "Kit");
    }
    bool IsLink(const fs::path& relative) const { return fs::is_symlink(fFramework / relative); }
    // Gives the target as stored in the link, not resolved, so a relative target such as "A" can
    // be compared directly.
    std::string LinkOf(const fs::path& relative) const { return fs::read_symlink(fFramework / relative).string(); }

    test::TempFolder fTemp;
    fs::path fFramework;
};

TEST_F(FrameworkRepair, PlainFilesBecomeLinksAgain)
{
    // Two forms of a flattened link are covered: a file holding just the target, here and for Kit,
    // and a record whose target stands on its fourth line, for Resources.
    fTemp.Write("Kit.framework/Versions/Current", "A");
    fTemp.Write("Kit.framework/Resources",
                "XSym\n0025\nd41d8cd98f00b204e9800998ecf8427e\nVersions/Current/Resources\n");
    fTemp.Write("Kit.framework/Kit", "Versions/Current/Kit");
    VLibrary* library = new VLibrary(PathOf(fFramework, true));
    EXPECT_TRUE(library->Load());
    EXPECT_TRUE(IsLink("Versions/Current"));
    // The target is relative to the folder holding the link, so "A" means Versions/A.
    EXPECT_EQ(LinkOf("Versions/Current"), "A");
    EXPECT_TRUE(IsLink("Resources"));
    EXPECT_EQ(LinkOf("Resources"), "Versions/Current/Resources");
    EXPECT_TRUE(IsLink("Kit"));
    EXPECT_NE(library->GetProcAddress(VString("PlainAnswer")), nullptr);
    VFolder* resources = library->RetainFolder(kBF_RESOURCES_FOLDER);
    ASSERT_NE(resources, nullptr);
    // The folder is answered by its path through the link, not by the resolved
    // Versions/A/Resources.
    EXPECT_EQ(PosixOf(resources), (fFramework / "Resources").string() + "/");
    resources->Release();
    library->Release();
}

TEST_F(FrameworkRepair, ShortLinkRecordIsAnErrorAndLoadingGoesOn)
{
    fs::create_directory_symlink("A", fFramework / "Versions" / "Current");
    // The record stops before the line with the target, so there is nothing to link to. The other
    // entries are sound, which is why Load still succeeds while the error is kept.
    fTemp.Write("Kit.framework/Resources", "XSym\n0025\nd41d8cd98f00b204e9800998ecf8427e\n");
    fs::copy_file(VEMO_TEST_PLAIN_LIBRARY, fFramework / "Kit");
    StErrorContextInstaller errors(true, true);
    VLibrary* library = new VLibrary(PathOf(fFramework, true));
    EXPECT_TRUE(library->Load());
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_VEMO, 617));
    EXPECT_FALSE(IsLink("Resources"));
    library->Release();
}

TEST_F(FrameworkRepair, RealFilesAreNeverReplaced)
{
    // The executable at the top is a real copy, and a file naming nothing
    // is content, not a link.
    fs::create_directory_symlink("A", fFramework / "Versions" / "Current");
    fs::create_directory_symlink("Versions/Current/Resources", fFramework / "Resources");
    fs::copy_file(VEMO_TEST_PLAIN_LIBRARY, fFramework / "Kit");
    // The size is taken before loading, so that a replaced or rewritten executable is noticed even
    // if it is still a plain file.
    const auto size = fs::file_size(fFramework / "Kit");
    VLibrary* library = new VLibrary(PathOf(fFramework, true));
    EXPECT_TRUE(library->Load());
    EXPECT_FALSE(IsLink("Kit"));
    EXPECT_EQ(fs::file_size(fFramework / "Kit"), size);
    library->Release();

    test::TempFolder other;
    const fs::path kit = other.Path() / "Note.framework";
    fs::create_directories(kit / "Versions");
    // The text has the place of a link target but names no existing item. The file must survive
    // with its content, and Load fails because this framework has no executable at all.
    other.Write("Note.framework/Versions/Current", "not the name of anything");
    VLibrary* note = new VLibrary(PathOf(kit, true));
    StErrorContextInstaller errors(true, true);
    EXPECT_FALSE(note->Load());
    EXPECT_FALSE(fs::is_symlink(kit / "Versions" / "Current"));
    EXPECT_EQ(test::ReadWholeFile(kit / "Versions" / "Current"), "not the name of anything");
    note->Release();
}

}  // namespace
}  // namespace vemo
