// The engine's helpers on the main task of a test process: the folder-path
// texts of the command line, the backup names and the errors with paths.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "updater/VUpdateEngine.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// The byte count is passed along, so the length comes from the string itself, and the bytes are
// read as UTF-8, which the accented row "Mon appli été.app" depends on.
VString Text(const std::string& utf8)
{
    VString text;
    text.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
    return text;
}

std::string Posix(const VFilePath& path)
{
    VString text;
    path.GetPosixPath(text);
    return to_string(text);
}

// A joined fs::path prints without a final slash, so one is added to make the text name a folder,
// as in "case0/Appli.app/".
VFilePath FolderPath(const fs::path& folder)
{
    return VFilePath(Text(folder.string() + "/"), FPS_POSIX);
}

TEST(VUpdateEngine, FolderPathTexts)
{
    struct Row {
        std::string text;
        bool valid;
        std::string posix;
    } rows[] = {
        {"", false, ""},
        {"/var/log/updater", true, "/var/log/updater/"},
        {"/var/log/updater/", true, "/var/log/updater/"},
        {"/Applications/Mon appli été.app", true, "/Applications/Mon appli été.app/"},
        {"relative/folder", false, ""},
    };
    for (const Row& row : rows) {
        // A fresh path for each row, so a valid result cannot carry over into a row that expects
        // an invalid one.
        VFilePath path;
        VUpdateEngine::FixFolderPathSpec(Text(row.text), FPS_POSIX, path);
        EXPECT_EQ(path.IsValid(), row.valid) << row.text;
        // An invalid path has no folder or text to compare, so `posix` counts for valid rows only.
        if (row.valid) {
            EXPECT_TRUE(path.IsFolder()) << row.text;
            EXPECT_EQ(Posix(path), row.posix) << row.text;
        }
    }
}

TEST(VUpdateEngine, BackupNamesTakeTheFirstFreeCounter)
{
    test::TempFolder temp;
    const VString old("old");
    // `present` lists the siblings that exist before the call. With 0001 and 0003 taken the result
    // is 0002: the counter fills the first gap and does not go past the highest number. Suffix and
    // counter go before the extension, or at the end when there is none.
    struct Row {
        std::string bundle;
        std::vector<std::string> present;
        // Null means no suffix, which puts the counter right after the name: "Appli0001.app".
        const VString* suffix;
        std::string expected;
    } rows[] = {
        {"Appli.app", {}, &old, "Appli_old0001.app"},
        {"Appli.app", {"Appli_old0001.app"}, &old, "Appli_old0002.app"},
        {"Appli.app", {"Appli_old0001.app", "Appli_old0003.app"}, &old, "Appli_old0002.app"},
        {"Appli", {}, &old, "Appli_old0001"},
        {"Appli.app", {}, nullptr, "Appli0001.app"},
        {"Deux points.app", {"Deux points_old0001.app"}, &old, "Deux points_old0002.app"},
    };
    for (const Row& row : rows) {
        // The loop binds by reference, so `&row - rows` is the row's index. A folder for each row
        // keeps one row's backups from taking the names another row expects to be free.
        const fs::path folder = temp.Path() / ("case" + std::to_string(&row - rows));
        fs::create_directories(folder / row.bundle);
        for (const std::string& name : row.present)
            fs::create_directories(folder / name);
        VFilePath result;
        EXPECT_TRUE(VUpdateEngine::_ComputeTempFolderPath(FolderPath(folder / row.bundle), result, row.suffix))
            << row.expected;
        EXPECT_EQ(Posix(result), (folder / row.expected).string() + "/");
    }
}

TEST(VUpdateEngine, ErrorsWithPaths)
{
    const VFilePath source(VString("/a/source.app/"), FPS_POSIX);
    const VFilePath destination(VString("/b/destination.app/"), FPS_POSIX);
    // Installed before the calls so that its context collects their errors: none after the two
    // VE_OK calls, two after the failing ones.
    StErrorContextInstaller scope(true, true);
    EXPECT_EQ(VUpdateEngine::ThrowErrorWithPath(VE_OK, source), VE_OK);
    EXPECT_EQ(VUpdateEngine::ThrowErrorWithPaths(VE_OK, source, destination), VE_OK);
    EXPECT_TRUE(scope.GetContext()->IsEmpty());

    EXPECT_EQ(VUpdateEngine::ThrowErrorWithPath(VE_UPOT_OUTDATED_APP_NOT_FOUND, source),
              VE_UPOT_OUTDATED_APP_NOT_FOUND);
    EXPECT_EQ(VUpdateEngine::ThrowErrorWithPaths(VE_UPOT_FILE_COPY_FAILED, source, destination),
              VE_UPOT_FILE_COPY_FAILED);
    // Fatal on a mismatch, because the lines below dereference both entries. Index 0 is the error
    // thrown first.
    ASSERT_EQ(scope.GetContext()->GetErrorCount(), 2u);
    const VErrorBase* first = scope.GetContext()->GetErrorAt(0);
    const VErrorBase* second = scope.GetContext()->GetErrorAt(1);
    EXPECT_EQ(first->GetError(), MakeVError(kSIGNATURE_UPOT, 3));
    VString text;
    first->GetParameters()->GetProperty(VString("path")).GetString(text);
    EXPECT_EQ(to_string(text), to_string(source.GetPath()));  // the native form
    // With two paths the keys are srcPath and dstPath instead of path. The two paths differ, so
    // swapped arguments would show.
    second->GetParameters()->GetProperty(VString("srcPath")).GetString(text);
    EXPECT_EQ(to_string(text), to_string(source.GetPath()));
    second->GetParameters()->GetProperty(VString("dstPath")).GetString(text);
    EXPECT_EQ(to_string(text), to_string(destination.GetPath()));
}

}  // namespace
}  // namespace vemo
