/*
 * Checks the conversions between POSIX paths, colon-separated HFS paths and file URLs in both
 * directions. In the table test the HFS form expected from PosixToHfs is also what HfsToPosix is
 * given, so one row checks both calls. Input that has no counterpart must give an empty optional.
 */
#include <gtest/gtest.h>

#include "platform/plugins/HfsPath.h"
#include "toolbox/files/VFilePath.h"

namespace vemo::platform {
namespace {

TEST(HfsPath, VolumeIsTheToolboxRootVolume)
{
    EXPECT_EQ(kHfsRootVolume, std::string_view(VFilePath::kRootVolumeName));
}

TEST(HfsPath, PosixAndHfsFormsRoundTrip)
{
    // The separators change places: the colon in "/tmp/a:b/c d" becomes a slash in "Root:tmp:a/b:c
    // d" and returns as a colon. Trailing slashes, doubled slashes and "." parts are dropped, so
    // back may differ from posix.
    const struct {
        const char* posix;
        const char* hfs;
        const char* back;  // the POSIX form read back from the HFS form
    } rows[] = {
        {"/", "Root:", "/"},
        {"/usr/bin/ls", "Root:usr:bin:ls", "/usr/bin/ls"},
        {"/Applications/Éditeur.app/", "Root:Applications:Éditeur.app", "/Applications/Éditeur.app"},
        {"/tmp/a:b/c d", "Root:tmp:a/b:c d", "/tmp/a:b/c d"},
        {"/tmp//./x", "Root:tmp:x", "/tmp/x"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PosixToHfs(row.posix).value_or("?"), row.hfs) << row.posix;
        EXPECT_EQ(HfsToPosix(row.hfs).value_or("?"), row.back) << row.hfs;
    }
    EXPECT_FALSE(PosixToHfs("relative/path"));
    EXPECT_FALSE(PosixToHfs(""));
    EXPECT_FALSE(HfsToPosix("Other:usr"));
    EXPECT_FALSE(HfsToPosix("Root"));
}

TEST(HfsPath, FileUrls)
{
    EXPECT_EQ(FileUrlOfPosix("/tmp/a b/é").value_or("?"), "file:///tmp/a%20b/%C3%A9");
    EXPECT_EQ(PosixOfFileUrl("file:///tmp/a%20b/%C3%A9").value_or("?"), "/tmp/a b/é");
    EXPECT_EQ(PosixOfFileUrl("file://localhost/etc").value_or("?"), "/etc");
    for (const char* bad : {"http://host/x", "file://host/x", "file:///a%2", "file:///a%zz", "file:///a%00b", "/tmp"})
        EXPECT_FALSE(PosixOfFileUrl(bad)) << bad;
}

}  // namespace
}  // namespace vemo::platform
