#include <gtest/gtest.h>

#include <string>

#include "toolbox/files/VFilePath.h"

namespace vemo {
namespace {

TEST(VFilePath, FromPosixFullPaths)
{
    const struct {
        const char* posix;
        bool valid;
        const char* native;
        const char* back;
    } cases[] = {
        {"/", true, "Root:", "/"},
        {"/usr/bin/ls", true, "Root:usr:bin:ls", "/usr/bin/ls"},
        {"/usr/share/", true, "Root:usr:share:", "/usr/share/"},
        {"/a:b/c", true, "Root:a/b:c", "/a:b/c"},
        {"/a//./b/../c", true, "Root:a:c", "/a/c"},
        {"/a/..", true, "Root:", "/"},
        {"/..", false, "", ""},
        {"relative/path", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        VFilePath path(VString(c.posix), FPS_POSIX);
        EXPECT_EQ(path.IsValid(), c.valid) << c.posix;
        EXPECT_EQ(to_string(path.GetPath()), c.native) << c.posix;
        VString back;
        path.GetPosixPath(back);
        EXPECT_EQ(to_string(back), c.back) << c.posix;
    }
    VFilePath file(VString("/etc/hosts"), FPS_POSIX);
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsFolder());
    file.Clear();
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(file.GetPath().IsEmpty());
}

TEST(VFilePath, FromNativeFullPaths)
{
    const struct {
        const char* native;
        bool valid;
        const char* stored;
    } cases[] = {
        {"Root:a::b", true, "Root:b"},
        {"Root::b", false, ""},
        {"Root:a:::b", false, ""},
        {":a", false, ""},
        {"abc", true, "abc"},
        {"Root:a:b::", true, "Root:a:"},
    };
    for (const auto& c : cases) {
        VFilePath path(VString(c.native), FPS_NATIVE);
        EXPECT_EQ(path.IsValid(), c.valid) << c.native;
        if (c.valid) {
            EXPECT_EQ(to_string(path.GetPath()), c.stored) << c.native;
        }
    }
}

}  // namespace
}  // namespace vemo
