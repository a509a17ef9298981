/*
 * Checks how VSystem::DisplayNotification turns flags into buttons, texts and a level, and the
 * button pressed back into a response code. The fixture replaces the screen with a responder that
 * records each request and answers from a script the test sets beforehand. A call with a response
 * pointer waits for its answer; one without it may leave the alert on a pending list, which the
 * tests follow through its count. The headless tests use no responder and read what is written to
 * the standard error stream instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Alert.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/mac/XMacSystem.h"

namespace vemo {
namespace {

using platform::AlertAnswer;

// Every alert goes to a scripted responder, which keeps what it was shown.
class VSystemNotification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is copied when an alert is shown, so a test can change fScript between two
        // calls and the next alert follows it.
        platform::SetAlertResponderForTests([this](const platform::AlertRequest& request) {
            fShown.push_back(request);
            return fScript;
        });
    }
    void TearDown() override
    {
        // The pending list belongs to XMacSystem and would carry over into the next test's count.
        // The responder holds a pointer to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        VSystem::CancelAllPendingUserNotifications();
        platform::SetAlertResponderForTests(nullptr);
        platform::SetHeadlessAlertsForTests(false);
    }

    std::vector<platform::AlertRequest> fShown;
    platform::AlertScript fScript;
};

// A button that isn't there has a null title, from which no std::string may be built. It becomes
// an empty text here, so both sides are compared by content and not by pointer.
std::string Title(const char* title)
{
    return title != nullptr ? title : "";
}

// The low four bits choose the set of buttons and the bits of 0x30 choose which one is the
// default. 0x04 puts Cancel first, 0x14 Yes and 0x24 No, and 0x34 falls back to the order of 0x04.
// Sets 3 and 15 give a lone OK, and 0x200 in 0x205 leaves the buttons as they are.
TEST(VSystemNotificationButtons, TitlesAndCodesOfEveryButtonSet)
{
    const struct {
        uint32 flags;
        const char* titles[3];
        ENotificationResponse codes[3];
    } cases[] = {
        {0x00, {"OK", nullptr, nullptr}, {ERN_OK, ERN_None, ERN_None}},
        {0x03, {"OK", nullptr, nullptr}, {ERN_OK, ERN_None, ERN_None}},
        {0x3F, {"OK", nullptr, nullptr}, {ERN_OK, ERN_None, ERN_None}},
        {0x01, {"Cancel", "OK", nullptr}, {ERN_Cancel, ERN_OK, ERN_None}},
        {0x11, {"OK", "Cancel", nullptr}, {ERN_OK, ERN_Cancel, ERN_None}},
        {0x02, {"No", "Yes", nullptr}, {ERN_No, ERN_Yes, ERN_None}},
        {0x22, {"No", "Yes", nullptr}, {ERN_No, ERN_Yes, ERN_None}},
        {0x12, {"Yes", "No", nullptr}, {ERN_Yes, ERN_No, ERN_None}},
        {0x14, {"Yes", "No", "Cancel"}, {ERN_Yes, ERN_No, ERN_Cancel}},
        {0x24, {"No", "Yes", "Cancel"}, {ERN_No, ERN_Yes, ERN_Cancel}},
        {0x04, {"Cancel", "No", "Yes"}, {ERN_Cancel, ERN_No, ERN_Yes}},
        {0x34, {"Cancel", "No", "Yes"}, {ERN_Cancel, ERN_No, ERN_Yes}},
        {0x05, {"Retry", "Ignore", "Abort"}, {ERN_Retry, ERN_Ignore, ERN_Abort}},
        {0x35, {"Retry", "Ignore", "Abort"}, {ERN_Retry, ERN_Ignore, ERN_Abort}},
        {0x205, {"Retry", "Ignore", "Abort"}, {ERN_Retry, ERN_Ignore, ERN_Abort}},
    };
    for (const auto& c : cases) {
        const XMacSystem::NotificationButtons buttons = XMacSystem::_GetNotificationButtons(c.flags);
        // The trace shows the flags in decimal: a failure of 0x14 is reported as 20.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Title(buttons.defaultTitle), Title(c.titles[0]));
        EXPECT_EQ(Title(buttons.alternateTitle), Title(c.titles[1]));
        EXPECT_EQ(Title(buttons.otherTitle), Title(c.titles[2]));
        EXPECT_EQ(buttons.defaultCode, c.codes[0]);
        EXPECT_EQ(buttons.alternateCode, c.codes[1]);
        EXPECT_EQ(buttons.otherCode, c.codes[2]);
    }
}

// The same button position means different things under different flags: Default is No for 0x02
// and Yes for 0x12. The response must therefore come from the codes chosen together with the
// titles. An alert closed without a button still counts as shown, and the call returns true with
// ERN_Dismissed.
TEST_F(VSystemNotification, TheAnswerNamesTheButtonPressed)
{
    const struct {
        uint32 flags;
        AlertAnswer pressed;
        ENotificationResponse response;
    } cases[] = {
        {0x02, AlertAnswer::Alternate, ERN_Yes},  // "Yes" is the alternate button
        {0x02, AlertAnswer::Default, ERN_No},     {0x12, AlertAnswer::Default, ERN_Yes},
        {0x04, AlertAnswer::Default, ERN_Cancel}, {0x04, AlertAnswer::Other, ERN_Yes},
        {0x05, AlertAnswer::Default, ERN_Retry},  {0x05, AlertAnswer::Alternate, ERN_Ignore},
        {0x05, AlertAnswer::Other, ERN_Abort},    {0x00, AlertAnswer::Default, ERN_OK},
        {0x03, AlertAnswer::Default, ERN_OK},     {0x01, AlertAnswer::None, ERN_Dismissed},
    };
    for (const auto& c : cases) {
        fScript.answer = c.pressed;
        // Set anew in each round, so that a call that writes nothing can't pass with the answer of
        // the round before.
        ENotificationResponse response = ERN_None;
        EXPECT_TRUE(VSystem::DisplayNotification(VString("Title"), VString("Message"), c.flags, &response));
        EXPECT_EQ(response, c.response) << c.flags;
    }
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u) << "awaited alerts are never pending";
}

TEST_F(VSystemNotification, TextsLevelAndButtonsReachTheScreen)
{
    ENotificationResponse response = ERN_None;
    // 0x202 is two choices in one: 0x02 asks for No and Yes with No as the default, and 0x200
    // raises the level to Caution. With flags 0 below the level is Plain.
    ASSERT_TRUE(VSystem::DisplayNotification(VString("Update failed"), VString("Open the log?"), 0x202, &response));
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_EQ(fShown[0].header, "Update failed");
    EXPECT_EQ(fShown[0].message, "Open the log?");
    EXPECT_EQ(fShown[0].level, platform::AlertLevel::Caution);
    EXPECT_EQ(fShown[0].defaultButton, "No");
    EXPECT_EQ(fShown[0].alternateButton, "Yes");
    EXPECT_EQ(fShown[0].otherButton, "");

    // An empty title makes the message the header.
    ASSERT_TRUE(VSystem::DisplayNotification(VString(), VString("Only a message"), 0, &response));
    EXPECT_EQ(fShown[1].header, "Only a message");
    EXPECT_EQ(fShown[1].message, "");
    EXPECT_EQ(fShown[1].level, platform::AlertLevel::Plain);
}

TEST_F(VSystemNotification, ARefusedAlertAnswersNothing)
{
    fScript.refuse = true;
    // Starts as a real answer, to show that a refusal overwrites it with ERN_None and doesn't
    // leave a Yes the user never gave.
    ENotificationResponse response = ERN_Yes;
    EXPECT_FALSE(VSystem::DisplayNotification(VString("T"), VString("M"), 2, &response));
    EXPECT_EQ(response, ERN_None);
    // Without a response pointer the alert could become pending, but a refused one is not listed,
    // as the count below shows.
    EXPECT_FALSE(VSystem::DisplayNotification(VString("T"), VString("M"), 2, nullptr));
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u);
}

TEST_F(VSystemNotification, PendingAlertsUntilAnsweredOrCancelled)
{
    // Answered at once: gone from the list by the time the call returns.
    EXPECT_TRUE(VSystem::DisplayNotification(VString("T"), VString("answered"), 0, nullptr));
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u);

    // Left on screen: listed until cancelled.
    fScript.answerNow = false;
    EXPECT_TRUE(VSystem::DisplayNotification(VString("T"), VString("one"), 0, nullptr));
    EXPECT_TRUE(VSystem::DisplayNotification(VString("T"), VString("two"), 2, nullptr));
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 2u);
    // An answer for an alert that is not listed changes nothing.
    XMacSystem::_UserNotificationCallBack(nullptr, 0);
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 2u);
    VSystem::CancelAllPendingUserNotifications();
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u);
    // Cancelling with an empty list is allowed and changes nothing.
    VSystem::CancelAllPendingUserNotifications();
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u);
}

// Uses no fixture, so the test itself has to switch the headless mode on and off.
TEST(VSystemNotificationHeadless, AnswersTheDefaultButtonAtOnceAndWritesTheAlert)
{
    platform::SetHeadlessAlertsForTests(true);
    testing::internal::CaptureStderr();
    ENotificationResponse response = ERN_None;
    const bool shown = VSystem::DisplayNotification(VString("Update failed"), VString("See the log."), 0x02, &response);
    // Ends the capture before the checks, so that their failure messages reach the real error
    // stream.
    const std::string written = testing::internal::GetCapturedStderr();
    platform::SetHeadlessAlertsForTests(false);
    EXPECT_TRUE(shown);
    EXPECT_EQ(response, ERN_No);
    EXPECT_NE(written.find("Update failed"), std::string::npos) << written;
    EXPECT_NE(written.find("See the log."), std::string::npos) << written;
    // The buttons are written with the default first and marked, which is the one the headless
    // answer picks: flags 0x02 give No.
    EXPECT_NE(written.find("No (default), Yes"), std::string::npos) << written;
}

TEST(VSystemNotificationHeadless, AnAlertThatIsNotAwaitedIsAnsweredAtOnce)
{
    platform::SetHeadlessAlertsForTests(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(VSystem::DisplayNotification(VString("Initialization failed"), VString("Needs more"), 0, nullptr));
    // The text is thrown away; the capture just keeps the alert out of the test's output.
    testing::internal::GetCapturedStderr();
    platform::SetHeadlessAlertsForTests(false);
    EXPECT_EQ(XMacSystem::_GetPendingUserNotificationCount(), 0u);
    // Nothing is checked but that the call returns without a screen.
    VSystem::Beep();
}

}  // namespace
}  // namespace vemo
