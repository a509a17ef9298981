// The sleep notifier, driven through the power events' test seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PowerEvents.h"
#include "tests/support/ProcessTestAccess.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/logging/ILogger.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VSleepNotifier.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

// Records the calls a sleep notifier makes, so that the tests can compare them with the power
// events they inject. PowerWatch::DeliverForTests plays the system's part, with true for going to
// sleep and false for waking up, and the notifier logs the event and passes it to the handlers
// registered with it. A Handler appends to a vector owned by the test, so that vector must outlive
// it. Reference counts show what the notifier still holds. The tests that deliver events call Init
// first.
class Handler : public VSleepNotifier::ISleepHandler {
public:
    explicit Handler(std::vector<std::string>& calls, const char* name) : fCalls(calls), fName(name) {}
    void DoSystemWillSleep() override
    {
        fCalls.push_back(fName + " sleep");
        if (fThen)
            fThen();
    }
    void DoSystemHasWokenUp() override { fCalls.push_back(fName + " wake"); }
    VString GetSleepHandlerName() override { return VString(fName.c_str()); }

    // Runs after the sleep call is recorded, so a handler whose fThen changes the registrations is
    // still counted. Left empty, it is skipped.
    std::function<void()> fThen;

private:
    std::vector<std::string>& fCalls;
    std::string fName;
};

// The messages the logger holds, in order.
std::vector<std::string> Messages(VLogger& logger)
{
    std::vector<std::string> out;
    for (const VValueBag* entry : logger.Read()) {
        VString text;
        ILoggerBagKeys::message.Get(*entry, text);
        VString source;
        ILoggerBagKeys::source.Get(*entry, source);
        out.push_back(to_string(source) + ": " + to_string(text));
        // Gives back the reference that came with the entry; both strings have been copied into
        // out by then.
        entry->Release();
    }
    return out;
}

TEST(VSleepNotifier, HandlersHearSleepAndWakeUp)
{
    std::vector<std::string> calls;
    VRefPtr<Handler> handler(new Handler(calls, "h"));
    VSleepNotifier notifier;
    // Where no system bus runs the notifier still registers (and stays silent).
    ASSERT_EQ(notifier.Init(), VE_OK);
    EXPECT_EQ(notifier.RegisterSleepHandler(handler.Get()), VE_OK);
    // The second registration also answers VE_OK but adds no entry. The count of 2 below is the
    // test's own reference plus one for the notifier, and a single unregistering brings it back to
    // 1.
    EXPECT_EQ(notifier.RegisterSleepHandler(handler.Get()), VE_OK);
    EXPECT_EQ(handler->GetRefCount(), 2);  // one entry, one reference
    platform::PowerWatch::DeliverForTests(true);
    platform::PowerWatch::DeliverForTests(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"h sleep", "h wake"}));
    EXPECT_EQ(notifier.UnregisterSleepHandler(handler.Get()), VE_OK);
    EXPECT_EQ(handler->GetRefCount(), 1);
    platform::PowerWatch::DeliverForTests(true);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(VSleepNotifier, NullHandlersAreRefused)
{
    VSleepNotifier notifier;
    EXPECT_EQ(notifier.RegisterSleepHandler(nullptr), VE_INVALID_PARAMETER);
    EXPECT_EQ(notifier.UnregisterSleepHandler(nullptr), VE_INVALID_PARAMETER);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);  // answered, not pushed
}

TEST(VSleepNotifier, EventsAreLoggedWithoutHandlers)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    VLogger* previous = VProcessTestAccess::SwapLogger(logger.Get());
    {
        // The inner block ends the notifier before the logger is swapped back, so whatever it logs
        // goes to the test's logger.
        VSleepNotifier notifier;
        ASSERT_EQ(notifier.Init(), VE_OK);
        platform::PowerWatch::DeliverForTests(true);
        platform::PowerWatch::DeliverForTests(false);
    }
    // The swap hands back the replaced logger with a reference to give up. The earlier logger is
    // released only once it is installed again.
    if (VLogger* mine = VProcessTestAccess::SwapLogger(previous))
        mine->Release();
    if (previous != nullptr)
        previous->Release();
    EXPECT_EQ(Messages(*logger), (std::vector<std::string>{"sleepNotifications: System is going to sleep",
                                                           "sleepNotifications: System woke up from sleep"}));
}

TEST(VSleepNotifier, AHandlerMayUnregisterAnotherDuringTheDispatch)
{
    std::vector<std::string> calls;
    VSleepNotifier notifier;
    ASSERT_EQ(notifier.Init(), VE_OK);
    auto* first = new Handler(calls, "first");
    auto* second = new Handler(calls, "second");
    notifier.RegisterSleepHandler(first);
    notifier.RegisterSleepHandler(second);
    // Whichever runs first drops the other, whose last reference was the
    // set's; the other is still called safely in this dispatch, and drops
    // the first in turn.
    first->fThen = [&] { notifier.UnregisterSleepHandler(second); };
    second->fThen = [&] { notifier.UnregisterSleepHandler(first); };
    // From here on only the notifier keeps the handlers alive, so both fThen functions had to be
    // set before.
    first->Release();
    second->Release();
    platform::PowerWatch::DeliverForTests(true);
    // Only the number of calls is compared, since the test does not fix which handler comes first.
    EXPECT_EQ(calls.size(), 2u);
    platform::PowerWatch::DeliverForTests(true);
    EXPECT_EQ(calls.size(), 2u);  // neither is left
}

TEST(VSleepNotifier, NothingIsDeliveredOnceTheNotifierIsGone)
{
    std::vector<std::string> calls;
    VRefPtr<Handler> handler(new Handler(calls, "h"));
    {
        VSleepNotifier notifier;
        ASSERT_EQ(notifier.Init(), VE_OK);
        notifier.RegisterSleepHandler(handler.Get());
    }
    // The notifier gave up its reference on destruction, without an UnregisterSleepHandler call.
    EXPECT_EQ(handler->GetRefCount(), 1);
    platform::PowerWatch::DeliverForTests(true);
    EXPECT_TRUE(calls.empty());
}

}  // namespace

}  // namespace vemo
