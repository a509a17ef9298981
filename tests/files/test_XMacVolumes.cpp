/*
 * Tests the lookups between mount paths and volume names on a table fed by a scripted listing and
 * clock, then the naming rules and the reading of a Linux mount table. The table asks the script
 * for its listing and tick through callbacks, so a test steers time and counts listings from
 * outside. The last two tests call the static functions directly, without a table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeSystemRoot.h"
#include "toolbox/files/mac/XMacVolumes.h"

namespace vemo {
namespace {

// A table on a scripted listing and clock.
struct ScriptedVolumes {
    std::vector<XMacVolumes::Volume> listed;
    int listings = 0;
    uint32 now = 50000;

    // Both lambdas capture this, so the script must stay in place and outlive the table made from
    // it. With the default empty strings the table has no translocated volume.
    XMacVolumes Make(const VString& translocatedName = VString(), const VString& translocationPath = VString())
    {
        return XMacVolumes(
            [this](std::vector<XMacVolumes::Volume>& out) {
                ++listings;
                out = listed;
                return true;
            },
            [this] { return now; }, translocatedName, translocationPath);
    }
};

std::string NameOf(XMacVolumes& volumes, const char* mountPath)
{
    std::string name;
    return volumes.GetVolumeNameFromMountPath(std::string(mountPath), name) ? name : "<none>";
}

std::string MountOf(XMacVolumes& volumes, const char* name)
{
    VString mountPath;
    return volumes.GetMountPathFromVolumeName(VString(name), mountPath) ? to_string(mountPath) : "<none>";
}

TEST(XMacVolumes, TheListingIsReusedForTwoSeconds)
{
    ScriptedVolumes script;
    script.listed = {{"/", "Root"}};
    XMacVolumes volumes = script.Make();
    // The age counts from the last listing, not from the last lookup: two steps of 1000 reach
    // exactly 2000 ms and still reuse it, and 1 ms more lists again. The next 2000 is again just
    // within the limit, and the 2001 after it makes the age 4001.
    const struct {
        uint32 step;  // ms since the previous lookup
        int listings;
    } steps[] = {{0, 1}, {1000, 1}, {1000, 1}, {1, 2}, {2000, 2}, {2001, 3}, {5000, 4}};
    for (const auto& s : steps) {
        script.now += s.step;
        EXPECT_EQ(NameOf(volumes, "/"), "Root");
        EXPECT_EQ(script.listings, s.listings) << "after " << s.step << " ms";
    }
    // The tick wraps round the 32-bit circle.
    script.now = 0xFFFFFF00u;
    NameOf(volumes, "/");
    const int before = script.listings;
    // 0xFFFFFF00 + 1000 wraps to 744, yet the unsigned difference of the ticks is still 1000,
    // inside the two seconds.
    script.now += 1000;
    NameOf(volumes, "/");
    EXPECT_EQ(script.listings, before);
}

TEST(XMacVolumes, LookupsBothWays)
{
    ScriptedVolumes script;
    script.listed = {
        {"/", "Root"}, {"/mnt/a", "Data"}, {"/mnt/b", "Data"}, {"/mnt/c", ""}, {"/mnt/e", "\xC3\xA9t\xC3\xA9"}};
    XMacVolumes volumes = script.Make();
    EXPECT_EQ(MountOf(volumes, "Data"), "/mnt/a");  // the first listed wins the name
    EXPECT_EQ(NameOf(volumes, "/mnt/a"), "Data");
    EXPECT_EQ(NameOf(volumes, "/mnt/b"), "Data");
    EXPECT_EQ(NameOf(volumes, "/mnt/c"), "<none>");   // no name: left out
    EXPECT_EQ(NameOf(volumes, "/mnt/a/"), "<none>");  // exact bytes
    EXPECT_EQ(MountOf(volumes, "data"), "<none>");    // case counts
    EXPECT_EQ(MountOf(volumes, "\xC3\xA9t\xC3\xA9"), "/mnt/e");
    EXPECT_EQ(MountOf(volumes, "ete"), "<none>");
    // The empty name of /mnt/c must not become one that an empty query finds.
    EXPECT_EQ(MountOf(volumes, ""), "<none>");

    char name[5] = "xxxx";
    // Room for 3 bytes holds two and the terminator, so the five-byte name is cut to its first
    // character, and the call still succeeds.
    EXPECT_TRUE(volumes.GetVolumeNameFromMountPath("/mnt/e", name, 3));  // truncated as strlcpy does
    EXPECT_EQ(std::string(name), "\xC3\xA9");
    char untouched[5] = "keep";
    EXPECT_FALSE(volumes.GetVolumeNameFromMountPath("/nowhere", untouched, sizeof untouched));
    EXPECT_EQ(std::string(untouched), "keep");
}

TEST(XMacVolumes, Translocation)
{
    ScriptedVolumes script;
    script.listed = {{"/", "Root"}, {"/mnt/app", "Apps"}};
    XMacVolumes plain = script.Make();
    VString out("unchanged");
    // Without a translocated name no query may match, not even the empty one that equals the
    // default, and out must keep its text.
    for (const char* name : {"", "Apps", "Root", "anything"})
        EXPECT_FALSE(plain._GetTranslocationMountPathForVolume(VString(name), out)) << name;
    EXPECT_EQ(to_string(out), "unchanged");

    XMacVolumes translocated = script.Make(VString("Sample"), VString("/private/translocated"));
    EXPECT_EQ(MountOf(translocated, "SAMPLE"), "/private/translocated");  // ignoring case
    EXPECT_EQ(MountOf(translocated, "Apps"), "/mnt/app");
    EXPECT_EQ(MountOf(translocated, "APPS"), "<none>");
}

TEST(XMacVolumes, LinuxNames)
{
    // A label wins over the path; without one the last path component serves, a trailing slash
    // aside. A colon becomes a slash in either source.
    const struct {
        const char* mountPath;
        const char* label;
        const char* name;
    } cases[] = {
        {"/", "system", "Root"},  // "/" is always the native form's one volume
        {"/", "", "Root"},        {"/boot/efi", "", "efi"}, {"/mnt/usb", "BACKUP", "BACKUP"},
        {"/mnt/usb/", "", "usb"}, {"/mnt/a:b", "", "a/b"},  {"/media/x", "My:Disk", "My/Disk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMacVolumes::NameOfVolume(c.mountPath, c.label), c.name) << c.mountPath;
}

class XMacVolumesFake : public test::FakeSystemRoot {};

TEST_F(XMacVolumesFake, TheSystemListingPutsTheRootFirst)
{
    Write("/proc/self/mountinfo",
          "30 22 0:26 / /mnt/my\\040disk rw shared:5 - nfs4 server:/export rw\n"
          "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
          "31 22 0:27 / /run rw - tmpfs tmpfs rw\n");
    std::vector<XMacVolumes::Volume> volumes;
    ASSERT_TRUE(XMacVolumes::ListSystemVolumes(volumes));
    ASSERT_EQ(volumes.size(), 3u);
    // The root moves ahead of the line that precedes it in the table, and the other two keep their
    // order. The \040 is the table's octal escape for a space.
    EXPECT_EQ(volumes[0].mountPath, "/");
    EXPECT_EQ(volumes[0].name, "Root");
    EXPECT_EQ(volumes[1].mountPath, "/mnt/my disk");
    EXPECT_EQ(volumes[1].name, "my disk");
    EXPECT_EQ(volumes[2].name, "run");

    // Without a mount table "/" is still there.
    Write("/proc/self/mountinfo", "");
    std::filesystem::remove(Real("/proc/self/mountinfo"));
    volumes.clear();
    ASSERT_TRUE(XMacVolumes::ListSystemVolumes(volumes));
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].name, "Root");
}

}  // namespace
}  // namespace vemo
