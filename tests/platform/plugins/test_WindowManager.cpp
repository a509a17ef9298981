// Activating, hiding and showing the windows of a process, under Xvfb with
// openbox; and nothing at all without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/plugins/WindowManager.h"
#include "tests/support/VirtualDisplay.h"

namespace vemo::platform {
namespace {

using vemo::test::Eventually;

TEST(WindowManager, WithoutADisplayEverythingAnswersFalse)
{
    const char* old = std::getenv("DISPLAY");
    const std::string kept = old ? old : "";
    ::setenv("DISPLAY", ":4242", 1);  // no server there
    const int self = ::getpid();
    EXPECT_FALSE(IsProcessActive(self));
    EXPECT_FALSE(IsProcessHidden(self));
    EXPECT_FALSE(ActivateProcess(self));
    EXPECT_FALSE(HideProcess(self));
    EXPECT_FALSE(ShowProcess(self));
    if (old)
        ::setenv("DISPLAY", kept.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

TEST(WindowManager, ActivateHideAndShowUnderAWindowManager)
{
    vemo::test::VirtualDisplay display;
    const std::string why = display.Start();
    if (!why.empty())
        GTEST_SKIP() << "no virtual display: " << why;
    const int self = ::getpid();
    EXPECT_FALSE(IsProcessHidden(self)) << "no window yet";
    EXPECT_FALSE(ActivateProcess(self));
    ASSERT_TRUE(display.OpenWindow(self));

    EXPECT_TRUE(ActivateProcess(self));
    EXPECT_TRUE(Eventually([&] { return IsProcessActive(self); }));
    EXPECT_FALSE(IsProcessActive(self + 100000)) << "another process is not active";

    EXPECT_TRUE(HideProcess(self));
    EXPECT_TRUE(Eventually([&] { return IsProcessHidden(self); }));

    EXPECT_TRUE(ShowProcess(self));
    EXPECT_TRUE(Eventually([&] { return !IsProcessHidden(self); }));
}

}  // namespace
}  // namespace vemo::platform
