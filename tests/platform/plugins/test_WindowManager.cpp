// Activating, hiding and showing the windows of a process, under Xvfb with
// openbox; and nothing at all without a display.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/plugins/WindowManager.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WaitUntil.h"

namespace vemo::platform {
namespace {

using vemo::test::WaitUntil;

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
    EXPECT_TRUE(WaitUntil([&] { return IsProcessActive(self); }));
    EXPECT_FALSE(IsProcessActive(self + 100000)) << "another process is not active";

    EXPECT_TRUE(HideProcess(self));
    EXPECT_TRUE(WaitUntil([&] { return IsProcessHidden(self); }));

    EXPECT_TRUE(ShowProcess(self));
    EXPECT_TRUE(WaitUntil([&] { return !IsProcessHidden(self); }));
}

// The window manager this process started: its child named openbox.
pid_t WindowManagerOfThisProcess()
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (const dirent* item = ::readdir(proc)) {
        const std::string name = item->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(openbox)") == std::string::npos)
            continue;
        if (std::stoi(line.substr(close + 4)) == ::getpid())
            found = std::stoi(name);
    }
    ::closedir(proc);
    return found;
}

// The window manager marks a window hidden before it unmaps it. Showing it
// in between must still bring it back: here the manager is held stopped
// while the window is marked hidden but still mapped, and the show is asked
// for; then the manager goes on with the minimising it was sent first.
TEST(WindowManager, ShowWhileTheWindowManagerStillMinimises)
{
    vemo::test::VirtualDisplay display;
    const std::string why = display.Start();
    if (!why.empty())
        GTEST_SKIP() << "no virtual display: " << why;
    const int self = ::getpid();
    ASSERT_TRUE(display.OpenWindow(self));
    const pid_t manager = WindowManagerOfThisProcess();
    ASSERT_GT(manager, 0);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_CLIENT_LIST", False), 0, 16, False,
                                 XA_WINDOW, &type, &format, &count, &after, &data),
              Success);
    ASSERT_TRUE(data && count == 1);
    const Window window = reinterpret_cast<unsigned long*>(data)[0];
    XFree(data);

    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    EXPECT_TRUE(HideProcess(self));
    // What the manager does first when it minimises.
    const Atom hidden = XInternAtom(x, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hidden), 1);
    XSync(x, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable) << "still mapped";
    EXPECT_TRUE(IsProcessHidden(self));
    EXPECT_TRUE(ShowProcess(self));
    ASSERT_EQ(::kill(manager, SIGCONT), 0);
    EXPECT_TRUE(WaitUntil([&] {
        XWindowAttributes now{};
        XGetWindowAttributes(x, window, &now);
        return !IsProcessHidden(self) && now.map_state == IsViewable;
    })) << "shown again";
    XCloseDisplay(x);
}

}  // namespace
}  // namespace vemo::platform
