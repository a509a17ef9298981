/*
 * Checks how the bundle around an executable is found, first for the test program itself, then for
 * paths in a temporary folder. The search climbs from the executable to the nearest .app folder
 * that has Contents/Info.plist. Where there is none, the executable's own folder takes the
 * bundle's place and there is no bundle information.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Bundle.h"
#include "tests/support/TempFolder.h"

namespace vemo::platform {
namespace {

namespace fs = std::filesystem;

TEST(Bundle, ExecutableOfThisProcess)
{
    const std::string& exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_EQ(ExecutableFolder(), fs::path(exe).parent_path().string());
    // The test program is not inside a bundle: its folder stands for one.
    EXPECT_FALSE(IsInsideBundle());
    EXPECT_EQ(MainBundleFolder(), ExecutableFolder());
    EXPECT_EQ(MainBundleInfo(), nullptr);
    EXPECT_FALSE(MainBundleInfoValue("MemoryAllocator").has_value());
}

TEST(Bundle, FindsTheNearestBundleWithInfoPlist)
{
    test::TempFolder root;
    const std::string base = root.Path().string();
    root.Write("Outer.app/Contents/Info.plist", test::InfoPlist(""));
    // Both bundles have an Info.plist, so a program in the inner one shows that the nearest wins,
    // not the outermost.
    root.Write("Outer.app/Contents/Resources/Inner.app/Contents/Info.plist", test::InfoPlist(""));
    root.Write("NoPlist.app/Contents/MacOS/tool", "");
    root.Write("Outer.app/Contents/Resources/Plain/tool", "");
    root.Write("Outer.app/Contents/Resources/Fake.app/Contents/MacOS/tool", "");

    struct Case {
        std::string executable;
        bool found;
        std::string folder;
    } cases[] = {
        {base + "/Outer.app/Contents/MacOS/outer", true, base + "/Outer.app"},
        {base + "/Outer.app/Contents/Resources/Inner.app/Contents/MacOS/inner", true,
         base + "/Outer.app/Contents/Resources/Inner.app"},
        // A folder named like a bundle but without Info.plist is passed over.
        {base + "/Outer.app/Contents/Resources/Fake.app/Contents/MacOS/tool", true, base + "/Outer.app"},
        {base + "/Outer.app/Contents/Resources/Plain/tool", true, base + "/Outer.app"},
        {base + "/NoPlist.app/Contents/MacOS/tool", false, base + "/NoPlist.app/Contents/MacOS"},
        {base + "/elsewhere/tool", false, base + "/elsewhere"},
    };
    // The folder is filled in even when the answer is false. Only the path counts, not the
    // executable: "/elsewhere/tool" does not exist and still gives "/elsewhere".
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(FindBundleFolder(c.executable, folder), c.found) << c.executable;
        EXPECT_EQ(folder, c.folder) << c.executable;
    }
}

}  // namespace
}  // namespace vemo::platform
