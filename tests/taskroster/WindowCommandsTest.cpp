// Activate, hide and show of the host itself ("__CURRENT__") through the
// commands, under Xvfb with openbox.
#include <unistd.h>

#include "platform/plugins/RunningApplications.h"
#include "taskroster/Commands.h"
#include "tests/plugin_api/PluginMainProbe.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WaitUntil.h"

namespace {

class WindowCommandsTest : public HostTest {
protected:
    // Runs one command with a single Unistring parameter. The block points at the members current
    // and slot, which outlive the call, and slot starts at 0 so that a nonzero answer must come
    // from this command.
    void Run(int32_t selector)
    {
        current = host.NewUnistring(u"__CURRENT__");
        void* params[1] = {&current};
        slot = 0;
        PluginBlock block{params, &slot, nullptr};
        RunCommand(selector, &block, vemo::platform::SystemApplications());
    }

    PA_Unistring current{};
    int64_t slot = 0;
};

TEST_F(WindowCommandsTest, ActivateHideAndShowTheHost)
{
    vemo::test::VirtualDisplay display;
    const std::string why = display.Start();
    if (!why.empty())
        GTEST_SKIP() << "no virtual display: " << why;
    // The window is opened for this process id, because "__CURRENT__" stands for the host, here
    // the test process.
    ASSERT_TRUE(display.OpenWindow(::getpid()));
    // Repeats the query at each poll, since the window manager may carry out a request after the
    // command has returned.
    auto answer = [&](int32_t selector) {
        Run(selector);
        return slot;
    };
    Run(5);  // App_ACTIVATE
    EXPECT_TRUE(vemo::test::WaitUntil([&] { return answer(4) == 1; })) << "App_Is_active";
    Run(7);  // App_HIDE
    EXPECT_TRUE(vemo::test::WaitUntil([&] { return answer(9) == 1; })) << "App_Is_hidden";
    Run(8);  // App_SHOW
    EXPECT_TRUE(vemo::test::WaitUntil([&] { return answer(9) == 0; })) << "shown again";
}

}  // namespace
