/*
 * Checks how programs are looked up through PATH and how symbolic links are made, using real
 * files. The fixture saves PATH and the current folder, which belong to the whole process, and
 * puts both back after its test. A search test builds files in a temporary folder, points PATH at
 * them and mostly asks through Search, which also checks what a miss leaves in the path. The link
 * test stands outside the fixture and changes neither setting.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/mac/XBSDSystem.h"

namespace vemo {
namespace {

// A temporary folder of programs, PATH set for the test and given back after.
class ExecutableSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied because a later setenv may invalidate getenv's pointer. With PATH
        // unset nothing is stored, and TearDown then unsets it instead of leaving an empty value.
        if (const char* path = ::getenv("PATH"))
            fSavedPath = path;
        fSavedFolder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        if (fSavedPath)
            ::setenv("PATH", fSavedPath->c_str(), 1);
        else
            ::unsetenv("PATH");
        // TearDown runs before the fixture's members are destroyed, so a test that moved into
        // fFolder has left it by then.
        std::filesystem::current_path(fSavedFolder);
    }

    // A file below the folder with the given mode.
    std::string Program(const std::string& relative, mode_t mode)
    {
        // The mode is set by chmod once the file is written, so the umask takes no bits from it
        // and a mode without write permission still works.
        const std::string path = fFolder.Write(relative, "#!/bin/sh\n").string();
        ::chmod(path.c_str(), mode);
        return path;
    }
    std::string Folder(const std::string& relative)
    {
        const std::filesystem::path path = fFolder.Path() / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }
    static void SetPath(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }

    // The search's answer: the POSIX path found, or nothing.
    static std::optional<std::string> Search(const std::string& name)
    {
        // The path starts with a value, so a failed search that left it untouched would show.
        VFilePath path(VString("/stale/path"), FPS_POSIX);
        const bool found = VSystem::SearchExecutablePath(VString(name.c_str()), path);
        VString posix;
        path.GetPosixPath(posix);
        if (!found) {
            EXPECT_FALSE(path.IsValid()) << name << ": a failed search clears the path";
            EXPECT_TRUE(posix.IsEmpty());
            return std::nullopt;
        }
        EXPECT_TRUE(path.IsFile()) << name;
        return to_string(posix);
    }

    test::TempFolder fFolder;
    std::optional<std::string> fSavedPath;
    std::filesystem::path fSavedFolder;
};

TEST_F(ExecutableSearch, FindsTheFirstExecutableInPathOrder)
{
    // The slash after second stays in the returned string, so a plain join would give second//tool
    // and fail the comparison below.
    const std::string first = Folder("first"), second = Folder("second/");
    Program("first/tool", 0644);  // not executable: skipped
    const std::string tool = Program("second/tool", 0755);
    const std::string other = Program("first/other", 0700);
    Program("second/other", 0755);
    SetPath(first + ":" + second);
    EXPECT_EQ(Search("tool"), tool) << "the candidate is built with one '/'";
    EXPECT_EQ(Search("other"), other);
    EXPECT_EQ(Search("missing"), std::nullopt);
}

TEST_F(ExecutableSearch, TheExecuteBitOfTheOwnerDecidesForTheOwner)
{
    const std::string bin = Folder("bin");
    // Owned by the caller: only the owner's bit counts.
    Program("bin/othersOnly", 0601);
    Program("bin/groupOnly", 0610);
    const std::string owner = Program("bin/ownerOnly", 0100);
    SetPath(bin);
    EXPECT_EQ(Search("othersOnly"), std::nullopt);
    EXPECT_EQ(Search("groupOnly"), std::nullopt);
    EXPECT_EQ(Search("ownerOnly"), owner);
}

TEST_F(ExecutableSearch, FoldersAndMissingFilesAreNotFound)
{
    const std::string bin = Folder("bin");
    // Execute bits on a folder mean it can be entered, so the mode alone can't tell a program from
    // a folder.
    Folder("bin/folder");
    ::chmod((bin + "/folder").c_str(), 0755);
    SetPath(bin);
    EXPECT_EQ(Search("folder"), std::nullopt);
    EXPECT_EQ(Search(""), std::nullopt);
    ::unsetenv("PATH");
    // Some systems' searches fall back on default folders without PATH, where sh would turn up.
    EXPECT_EQ(Search("sh"), std::nullopt) << "no PATH finds nothing";
    SetPath("");
    EXPECT_EQ(Search("sh"), std::nullopt) << "an empty PATH finds nothing";
}

TEST_F(ExecutableSearch, NeverFromTheCurrentFolder)
{
    const std::string here = Folder("here");
    Program("here/trap", 0755);
    std::filesystem::current_path(here);
    // Empty entries and relative entries would name the current folder.
    for (const std::string& value : {std::string(":"), std::string("."), std::string("::/nonexistent"),
                                     std::string("./"), std::string("here/..")}) {
        // The colon alone makes two empty entries, which shells read as the current folder, where
        // trap lies ready to be found.
        SetPath(value);
        EXPECT_EQ(Search("trap"), std::nullopt) << "PATH=" << value;
    }
    // A name with '/' is a path the caller gives: resolved from where it says.
    EXPECT_EQ(Search("./trap"), std::filesystem::canonical(here + "/trap").string());
}

TEST_F(ExecutableSearch, LongEntriesAndNamesAreNeverCut)
{
    // Each round adds 19 characters: 58 rounds take the length from 1 to 1103.
    std::string deep = "d";
    while (deep.size() < 1100)
        deep += "/deeper-folder-name";
    const std::string longName(200, 'x');
    const std::string folder = Folder(deep);
    const std::string program = Program(deep + "/" + longName, 0755);
    Program(deep + "/" + longName.substr(0, 100), 0755);  // what a cut name would find
    SetPath(folder);
    ASSERT_GT(program.size(), 1024u);
    EXPECT_EQ(Search(longName), program);
    // One character more than the file's name: a search that kept only 200 characters would find
    // the file.
    EXPECT_EQ(Search(longName + "y"), std::nullopt);
}

TEST_F(ExecutableSearch, ANameWithASlashIsResolvedAndNeverSearched)
{
    const std::string bin = Folder("bin");
    const std::string tool = Program("bin/tool", 0755);
    Program("bin/plain", 0644);
    std::filesystem::create_symlink(tool, fFolder.Path() / "link");
    SetPath(bin);
    // A name with a slash comes back with links and dots resolved, while a hit in PATH is compared
    // with the path as it was built.
    EXPECT_EQ(Search(bin + "/../bin/tool"), std::filesystem::canonical(tool).string());
    EXPECT_EQ(Search((fFolder.Path() / "link").string()), std::filesystem::canonical(tool).string());
    EXPECT_EQ(Search(bin + "/plain"), std::nullopt);
    EXPECT_EQ(Search(bin), std::nullopt);
    EXPECT_EQ(Search(bin + "/missing"), std::nullopt);
    EXPECT_EQ(Search("sub/tool"), std::nullopt) << "never looked for in PATH";
}

TEST_F(ExecutableSearch, ANameHoldingANulIsNotFound)
{
    const std::string bin = Folder("bin");
    Program("bin/tool", 0755);
    SetPath(bin);
    // The length is passed separately, since Search would end the name at the NUL. Cut there it
    // reads tool, which is in bin and executable.
    const UniChar units[] = {u't', u'o', u'o', u'l', 0, u'x'};
    VFilePath path(VString("/stale"), FPS_POSIX);
    EXPECT_FALSE(VSystem::SearchExecutablePath(VString(units, 6), path));
    EXPECT_FALSE(path.IsValid());
}

TEST_F(ExecutableSearch, SystemCommandsAreFound)
{
    SetPath("/usr/local/bin:/usr/bin:/bin");
    const std::optional<std::string> sh = Search("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_EQ(sh->front(), '/');
}

TEST(XBSDSystem, CreateSymbolicLink)
{
    test::TempFolder folder;
    const std::string link = (folder.Path() / "link").string();
    // The target needn't exist: the link keeps the text as given, and read_symlink returns it
    // without following.
    EXPECT_EQ(XBSDSystem::CreateSymbolicLink("target/of/link", link.c_str()), VE_OK);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), "target/of/link");
    const VError again = XBSDSystem::CreateSymbolicLink("other", link.c_str());
    EXPECT_EQ(again, MakeVError(kSIGNATURE_POSIX, EEXIST));
    EXPECT_EQ(ErrorSignature(again), kSIGNATURE_POSIX);
    EXPECT_EQ(ErrorNumber(again), EEXIST);
}

}  // namespace
}  // namespace vemo
