/*
 * Checks how the debug manager decides whether a failed assertion, a pushed error or a debug
 * message is reported, and where the report goes. A report passes the manager's switches, then
 * reaches the process logger, the handler and, if switched on, a text file beside the bundle; the
 * handler's answer decides whether to go on, break, ignore or quit. The manager is a single object
 * shared by the whole process, so the fixture resets it before and after each test and swaps in a
 * recording logger and a scripted handler. The closing tests cover the handler that asks the user
 * through an alert.
 */
#include <gtest/gtest.h>

#include "tests/foundation/ErrorTestAccess.h"

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Alert.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/foundation/IDebugMessageHandler.h"
#include "toolbox/foundation/VDebugMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VMainBundlePath.h"
#include "toolbox/foundation/VNotificationDebugMessageHandler.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VDebugContext.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

// Puts the manager back as a new run finds it.
struct VDebugMgrTestAccess {
    // Runs in both SetUp and TearDown. Setting the deleted lists to null keeps a second call from
    // deleting them twice and makes the next test start with nothing ignored.
    static void Reset(VDebugMgr& manager)
    {
        manager.DeInit();
        manager.fBreakOnAssert = false;
        manager.fBreakOnDebugMsg = false;
        manager.fLogInDebugger = false;
        delete manager.fIgnoredAsserts;
        manager.fIgnoredAsserts = nullptr;
        manager.fIgnoreAllAsserts = false;
        delete manager.fIgnoredErrors;
        manager.fIgnoredErrors = nullptr;
        manager.fIgnoreAllErrors = false;
        // With this flag cleared, the next entry counts as the first of a run and replaces the
        // file; the rotation number likewise starts over at 0.
        manager.fAssertFileOpened = false;
        manager.fRotationCount = 0;
    }
};

namespace {

// Two codes that differ only in their number, to show that ignoring one leaves the other alone.
constexpr VError kError5 = MakeVError(kSIGNATURE_UPOT, 5);
constexpr VError kError6 = MakeVError(kSIGNATURE_UPOT, 6);

// A process logger that records what reaches it: error entries by code,
// assert entries as "message|file name|line", other entries by message and
// level.
class CapturingLogger : public VLogger {
public:
    CapturingLogger() { Start(); }
    ~CapturingLogger() override = default;
    bool ShouldLog(EMessageLevel level) const override { return level >= fLowestLevel; }
    // Sorts an entry by the keys it carries. The order matters: the error code is looked for
    // first, then the file name, and what has neither counts as a plain message.
    void LogBag(const VValueBag* entry) override
    {
        VString message;
        ILoggerBagKeys::message.Get(*entry, message);
        uint64 code = 0;
        if (ILoggerBagKeys::error_code.Get(*entry, code)) {
            fErrors.push_back(static_cast<VError>(code));
            return;
        }
        VString file;
        if (ILoggerBagKeys::file_name.Get(*entry, file)) {
            int32 line = 0;
            ILoggerBagKeys::line_number.Get(*entry, line);
            fAsserts.push_back(to_string(message) + "|" + to_string(file) + "|" + std::to_string(line));
            return;
        }
        fMessages.push_back(to_string(message));
        // -1 shows that the entry had no level. Each message adds one level, so both lists share
        // their indexes.
        int32 level = -1;
        entry->GetLong(ILoggerBagKeys::level.GetKey(), level);
        fLevels.push_back(level);
    }

    EMessageLevel fLowestLevel = EML_Trace;
    std::vector<VError> fErrors;
    std::vector<std::string> fAsserts;
    std::vector<std::string> fMessages;
    std::vector<int32> fLevels;
};

// A handler that answers from a script and counts its calls.
class ScriptedHandler : public IDebugMessageHandler {
public:
    // Records the call before answering, so the lists also show which reports never reached the
    // handler.
    int32 AssertFailed(VDebugContext&, const char*, const char*, int line) override
    {
        fAssertLines.push_back(line);
        return fAnswer;
    }
    int32 ErrorThrown(VDebugContext&, VErrorBase* error) override
    {
        fErrors.push_back(error->GetError());
        return fAnswer;
    }
    // May be changed between two calls; the answer is read anew each time.
    int32 fAnswer = kDebugGoOn;
    std::vector<int> fAssertLines;
    std::vector<VError> fErrors;
};

// The calling thread runs as the main task, the manager is switched on, the
// capturing logger is the process logger and the bundle lies in a temporary
// folder; all of it is undone afterwards.
class DebugMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On a thread without a task the manager reports nothing, and the tests below would fail
        // for the wrong reason.
        ASSERT_NE(VTask::GetCurrent(), nullptr);
        fManager = VDebugMgr::Get();
        // Clears what earlier code in this process may have left in the shared manager, before
        // Init switches it on.
        VDebugMgrTestAccess::Reset(*fManager);
        EXPECT_TRUE(fManager->Init());
        VErrorContextTestAccess::SetProcessLogger(&fLogger);
        // The assert file is placed beside the bundle, so this path keeps it inside the temporary
        // folder.
        SetMainBundlePathForTests((fTemp.Path() / "B.app").string());
        // Adopt takes over the reference that the new object starts with, so the count is 1 until
        // the manager adds its own.
        fHandler.Adopt(new ScriptedHandler());
    }
    void TearDown() override
    {
        VDebugMgrTestAccess::Reset(*fManager);
        // The logger is a member of the fixture and is destroyed with it, so the process must stop
        // using it first.
        VErrorContextTestAccess::SetProcessLogger(nullptr);
        SetMainBundlePathForTests("");
        // Errors pushed by a test stay with the main task, which goes on to run the next one.
        VTask::FlushErrors();
    }
    std::filesystem::path AssertFile() const { return fTemp.Path() / "B_asserts.txt"; }
    // Goes through the task rather than calling the manager directly, so the path from a pushed
    // error to the report is tested as well.
    void Push(VError code)
    {
        VRefPtr<VErrorBase> error(new VErrorBase(code));
        VTask::PushError(error.Get());
    }
    // The overload under test takes a va_list, so the arguments have to be gathered here; va_end
    // must follow once the call is done.
    void DebugMsgF(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        fManager->DebugMsg(format, arguments);
        va_end(arguments);
    }

    VDebugMgr* fManager = nullptr;
    CapturingLogger fLogger;
    // Not installed by SetUp: a test that wants its answers hands it to the manager.
    VRefPtr<ScriptedHandler> fHandler;
    test::TempFolder fTemp;
};

TEST_F(DebugMgrTest, WithMessagesDisabledAnAssertionAnswersTheBreakFlagAndReportsNothing)
{
    fManager->SetMessagesEnabled(false);
    fManager->SetDebugMessageHandler(fHandler.Get());
    EXPECT_FALSE(fManager->AssertFailed("x", "f", 1));
    // With messages off, this flag alone decides the result, which tells the caller whether to
    // break.
    fManager->SetBreakOnAssert(true);
    EXPECT_TRUE(fManager->AssertFailed("x", "f", 1));
    EXPECT_TRUE(fLogger.fAsserts.empty());
    EXPECT_TRUE(fHandler->fAssertLines.empty());
}

TEST_F(DebugMgrTest, SettersAnswerThePreviousValue)
{
    EXPECT_FALSE(fManager->SetBreakOnAssert(true));
    EXPECT_TRUE(fManager->SetBreakOnAssert(false));
    EXPECT_FALSE(fManager->SetBreakOnDebugMsg(true));
    EXPECT_TRUE(fManager->GetBreakOnDebugMsg());
    fManager->SetBreakOnDebugMsg(false);
    // Init switched messages on, so the previous value is already true.
    EXPECT_TRUE(fManager->SetMessagesEnabled(true));
    EXPECT_FALSE(fManager->SetLogInDebugger(false));
    VDebuggerType type = 0;
    EXPECT_TRUE(VDebugMgr::_GetDebuggerType(&type));
    EXPECT_EQ(type, 2);
    // The type may be left out by a caller who only wants the yes or no.
    EXPECT_TRUE(VDebugMgr::_GetDebuggerType(nullptr));
}

TEST_F(DebugMgrTest, AnAssertionReachesTheLoggerAndTheHandler)
{
    EXPECT_FALSE(fManager->AssertFailed("a > b", "/src/f.cpp", 12));
    ASSERT_EQ(fLogger.fAsserts.size(), 1u);
    // The folder is dropped: /src/f.cpp is logged as f.cpp.
    EXPECT_EQ(fLogger.fAsserts[0], "a > b|f.cpp|12");

    fManager->SetDebugMessageHandler(fHandler.Get());
    // One reference belongs to the test, the other to the manager; DeInit has to give the latter
    // back.
    EXPECT_EQ(fHandler->GetRefCount(), 2);
    fHandler->fAnswer = kDebugBreak;
    EXPECT_TRUE(fManager->AssertFailed("c", "f", 3));
    fHandler->fAnswer = 99;  // unknown answers go on
    EXPECT_FALSE(fManager->AssertFailed("c", "f", 3));
    EXPECT_EQ(fHandler->fAssertLines.size(), 2u);
    fManager->DeInit();
    EXPECT_EQ(fHandler->GetRefCount(), 1);
    EXPECT_EQ(fManager->GetDebugMessageHandler(), nullptr);
}

TEST_F(DebugMgrTest, AnAssertionIgnoredOnceIsNotAskedAgainButItsNeighbourIs)
{
    fManager->SetDebugMessageHandler(fHandler.Get());
    fHandler->fAnswer = kDebugIgnore;
    EXPECT_FALSE(fManager->AssertFailed("x", "f", 12));
    fHandler->fAnswer = kDebugBreak;
    // File and line match the ignored assertion, so the handler isn't consulted and its new
    // answer, break, has no effect.
    EXPECT_FALSE(fManager->AssertFailed("x", "f", 12));
    EXPECT_TRUE(fManager->AssertFailed("x", "f", 13));
    EXPECT_EQ(fHandler->fAssertLines, (std::vector<int>{12, 13}));

    fHandler->fAnswer = kDebugIgnoreAll;
    // This one is still asked, as the third call; the answer then silences even places not seen
    // before, so the count stays at 3.
    EXPECT_FALSE(fManager->AssertFailed("x", "g", 1));
    fHandler->fAnswer = kDebugBreak;
    EXPECT_FALSE(fManager->AssertFailed("x", "h", 2));
    EXPECT_EQ(fHandler->fAssertLines.size(), 3u);
}

TEST_F(DebugMgrTest, OutsideATaskOrInLowLevelModeNothingIsReported)
{
    fManager->SetDebugMessageHandler(fHandler.Get());
    fManager->StartLowLevelMode();
    EXPECT_FALSE(fManager->AssertFailed("x", "f", 1));
    // Pushed errors are held back by low-level mode too, not only assertions.
    Push(kError5);
    fManager->StopLowLevelMode();
    EXPECT_TRUE(fLogger.fAsserts.empty());
    EXPECT_TRUE(fLogger.fErrors.empty());
    EXPECT_TRUE(fHandler->fAssertLines.empty());

    // A thread that is no task.
    std::thread([&] {
        EXPECT_EQ(VDebugContext::GetCurrent(), nullptr);
        EXPECT_FALSE(fManager->AssertFailed("x", "f", 1));
        // Without a debug context the call has to return before it looks at the error, which is
        // null here.
        fManager->ErrorThrown(nullptr);
    }).join();
    EXPECT_TRUE(fHandler->fAssertLines.empty());
}

TEST_F(DebugMgrTest, ErrorsPushedOnATaskReachTheLoggerUntilTheirCodeIsIgnored)
{
    fManager->SetDebugMessageHandler(fHandler.Get());
    Push(kError5);
    EXPECT_EQ(fLogger.fErrors, (std::vector<VError>{kError5}));
    fHandler->fAnswer = kDebugIgnore;
    // The answer takes effect after this report, so the error is still logged. The next push of
    // the same code is dropped, while the other code gets through: 5, 5, 6.
    Push(kError5);
    fHandler->fAnswer = kDebugGoOn;
    Push(kError5);
    Push(kError6);
    EXPECT_EQ(fLogger.fErrors, (std::vector<VError>{kError5, kError5, kError6}));
    EXPECT_EQ(fHandler->fErrors, (std::vector<VError>{kError5, kError5, kError6}));

    fHandler->fAnswer = kDebugIgnoreAll;
    Push(kError6);
    Push(kError6);
    // Of the last two pushes only the first is logged, making four. Ignored errors stay out of the
    // log as well, not just away from the handler.
    EXPECT_EQ(fLogger.fErrors.size(), 4u);
}

TEST_F(DebugMgrTest, WithMessagesOffPushedErrorsAreNotReported)
{
    fManager->SetMessagesEnabled(false);
    Push(kError5);
    EXPECT_TRUE(fLogger.fErrors.empty());
}

TEST_F(DebugMgrTest, AReportMadeDuringAReportIsDropped)
{
    // The handler pushes an error of its own while answering.
    class ReentrantHandler : public ScriptedHandler {
    public:
        // Pushes another error from inside the report. Without the guard this would call the
        // handler again, which would push again, without end.
        int32 ErrorThrown(VDebugContext& context, VErrorBase* error) override
        {
            EXPECT_TRUE(context.IsReporting());
            VRefPtr<VErrorBase> inner(new VErrorBase(kError6));
            VTask::PushError(inner.Get());
            // Records the outer error, so the handler's list can still be used as in the other
            // tests.
            return ScriptedHandler::ErrorThrown(context, error);
        }
    };
    VRefPtr<ReentrantHandler> handler(new ReentrantHandler());
    fManager->SetDebugMessageHandler(handler.Get());
    Push(kError5);
    EXPECT_EQ(fLogger.fErrors, (std::vector<VError>{kError5}));
    // The mark must be lifted once the report is done, or the task would never report again.
    EXPECT_FALSE(VDebugContext::GetCurrent()->IsReporting());
}

TEST_F(DebugMgrTest, DebugMessagesReachTheLoggerWithoutOneTrailingLineFeed)
{
    fManager->DebugMsg(VString("one\n"));
    // Just one line feed is cut off, so the second one remains in the logged text.
    fManager->DebugMsg(VString("two\n\n"));
    DebugMsgF("three %d\n", 3);
    EXPECT_EQ(fLogger.fMessages, (std::vector<std::string>{"one", "two\n", "three 3"}));
    EXPECT_EQ(fLogger.fLevels, (std::vector<int32>{3, 3, 3}));

    fLogger.fLowestLevel = EML_Information;  // debug messages not let through
    fManager->DebugMsg(VString("four"));
    fManager->StartLowLevelMode();
    DebugMsgF("five");
    fManager->StopLowLevelMode();
    // Neither of the last two messages arrived; the three from before are still the only ones.
    EXPECT_EQ(fLogger.fMessages.size(), 3u);
}

TEST_F(DebugMgrTest, TheAssertFileLiesBesideTheBundle)
{
    EXPECT_EQ(std::string(fManager->_GetAssertFilePath()), AssertFile().string());
    // DeInit comes before each change of the bundle path, so that the file's path is made anew
    // from it.
    fManager->DeInit();
    SetMainBundlePathForTests("/A/B.app");
    EXPECT_STREQ(fManager->_GetAssertFilePath(), "/A/B_asserts.txt");
    fManager->DeInit();
    SetMainBundlePathForTests("/dir.v2/App");
    // Only a dot in the last part of the path starts an extension. Cutting at the last dot
    // anywhere would turn this into /dir_asserts.txt.
    EXPECT_STREQ(fManager->_GetAssertFilePath(), "/dir.v2/App_asserts.txt");
}

TEST_F(DebugMgrTest, TheFirstEntryOfARunReplacesTheFileThenEntriesAreAppended)
{
    {
        std::ofstream old(AssertFile());
        // Must be gone afterwards, since the first entry of a run starts a new file.
        old << "left by an earlier run\n";
    }
    fManager->SetAssertFileLogging(true);
    EXPECT_FALSE(fManager->AssertFailed("a == b", "f.cpp", 7));
    Push(kError5);
    const std::string text = test::ReadWholeFile(AssertFile());
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(text.rfind("Ostra log file opened on ", 0), 0u) << text;
    EXPECT_EQ(text.find("left by an earlier run"), std::string::npos);
    EXPECT_NE(text.find("\n\n"), std::string::npos);
    EXPECT_NE(text.find("Assert Failed: a == b, f.cpp, 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: "), std::string::npos) << text;
    EXPECT_NE(text.find("  :: frame 0: "), std::string::npos) << text;
    // Both entries are present and in order, so the second was appended instead of replacing the
    // file again.
    EXPECT_LT(text.find("Assert Failed"), text.find("Error: "));
}

TEST_F(DebugMgrTest, AnAssertFileBeyondTenMegabytesIsRotated)
{
    fManager->WriteToAssertFile(VString("first\n"), false, false);
    // Grow the file beyond the limit.
    {
        std::ofstream grow(AssertFile(), std::ios::app | std::ios::binary);
        // As many bytes as the limit on top of what is already there, so the file is certainly too
        // long.
        grow << std::string(static_cast<size_t>(VDebugMgr::kAssertFileLimit), 'x');
    }
    fManager->WriteToAssertFile(VString("second\n"), false, false);
    // The rotation number is put behind the full name: B_asserts.txt0, then B_asserts.txt1.
    const std::filesystem::path rotated0 = AssertFile().string() + "0";
    ASSERT_TRUE(std::filesystem::exists(rotated0));
    EXPECT_GT(std::filesystem::file_size(rotated0), static_cast<uintmax_t>(VDebugMgr::kAssertFileLimit));
    std::string text = test::ReadWholeFile(AssertFile());
    // The heading counts files, not rotations: after the first rotation it says 2, after the
    // second 3.
    EXPECT_EQ(text.rfind("2 nth log opened on ", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\n\nsecond\n"), std::string::npos);

    // Exactly at the limit the file is kept.
    std::filesystem::resize_file(AssertFile(), static_cast<uintmax_t>(VDebugMgr::kAssertFileLimit));
    // The size is compared before writing. At exactly the limit there is no rotation, and this
    // entry itself then takes the file past it.
    fManager->WriteToAssertFile(VString("third\n"), false, false);
    EXPECT_FALSE(std::filesystem::exists(AssertFile().string() + "1"));
    // One more byte and it rotates under the next number.
    fManager->WriteToAssertFile(VString("fourth\n"), false, false);
    EXPECT_TRUE(std::filesystem::exists(AssertFile().string() + "1"));
    text = test::ReadWholeFile(AssertFile());
    EXPECT_EQ(text.rfind("3 nth log opened on ", 0), 0u) << text.substr(0, 80);
}

TEST_F(DebugMgrTest, AnAssertFileThatCannotBeOpenedDropsTheEntry)
{
    fManager->DeInit();
    // The folder doesn't exist, so the file can't be created. The entry is lost, but the caller
    // must not notice more than that.
    SetMainBundlePathForTests((fTemp.Path() / "missing" / "B.app").string());
    fManager->WriteToAssertFile(VString("lost\n"), true, true);
    EXPECT_EQ(fManager->_OpenAssertFile(false, false), nullptr);
}

TEST_F(DebugMgrTest, AQuitAnswerEndsTheProcessWithAFailureStatus)
{
    fHandler->fAnswer = kDebugQuit;
    fManager->SetDebugMessageHandler(fHandler.Get());
    // The statement runs in a child process, so the test itself survives and can try the other two
    // ways to quit.
    EXPECT_EXIT(fManager->AssertFailed("x", "f", 1), ::testing::ExitedWithCode(VDebugMgr::kQuitExitStatus), "");
    EXPECT_EXIT(Push(kError5), ::testing::ExitedWithCode(VDebugMgr::kQuitExitStatus), "");
    EXPECT_EXIT(fManager->Abort(), ::testing::ExitedWithCode(VDebugMgr::kQuitExitStatus), "");
}

TEST_F(DebugMgrTest, ABreakWithoutADebuggerDoesNotEndTheProcess)
{
    fHandler->fAnswer = kDebugBreak;
    fManager->SetDebugMessageHandler(fHandler.Get());
    fManager->SetBreakOnDebugMsg(true);
    // The child reaches its last statement and status 0 only if none of the three breaks ended it;
    // a break signal without a debugger would show up as a different ending.
    EXPECT_EXIT(
        {
            fManager->Break();
            Push(kError5);
            fManager->DebugMsg(VString("x"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(VNotificationDebugMessageHandler, TranslatesTheAlertsAnswers)
{
    // Abort means break and Retry means go on. Everything else, including an alert that was
    // dismissed or gave no answer, counts as ignore.
    const struct {
        int32 response;
        int32 action;
    } rows[] = {
        {ERN_Abort, kDebugBreak}, {ERN_Retry, kDebugGoOn},       {ERN_Ignore, kDebugIgnore},
        {ERN_None, kDebugIgnore}, {ERN_Dismissed, kDebugIgnore}, {ERN_OK, kDebugIgnore},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VNotificationDebugMessageHandler::_TranslateNotificationResponse(row.response), row.action)
            << row.response;
}

TEST(VNotificationDebugMessageHandler, AsksThroughAnAlertUnlessNoInteractionIsAllowed)
{
    std::vector<platform::AlertRequest> shown;
    // Stands in for the user: keeps each request for the checks below and presses the default
    // button.
    platform::SetAlertResponderForTests([&](const platform::AlertRequest& request) {
        shown.push_back(request);
        platform::AlertScript script;
        script.answer = platform::AlertAnswer::Default;
        return script;
    });
    VRefPtr<VNotificationDebugMessageHandler> handler(new VNotificationDebugMessageHandler());
    VDebugContext context;
    const int32 assertAnswer = handler->AssertFailed(context, "a", "f.cpp", 9);
    VRefPtr<VErrorBase> error(new VErrorBase(kError5));
    const int32 errorAnswer = handler->ErrorThrown(context, error.Get());
    // From here on the handler has to answer go on without showing anything, so the number of
    // alerts stays at 2.
    context.StartNoUserInteraction();
    EXPECT_EQ(handler->AssertFailed(context, "a", "f.cpp", 9), kDebugGoOn);
    EXPECT_EQ(handler->ErrorThrown(context, error.Get()), kDebugGoOn);
    // The responder refers to the local list of requests, so it has to be removed before the test
    // returns.
    platform::SetAlertResponderForTests(nullptr);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].header, "Assert Failed");
    // Condition, file and line are laid out on two lines.
    EXPECT_EQ(shown[0].message, "Condition: a\nFile: f.cpp, 9");
    EXPECT_EQ(shown[1].header, "Error Thrown");
    EXPECT_EQ(shown[1].message.rfind("Error: ", 0), 0u);
    // The default button of the Retry, Ignore and Abort set is translated
    // like the other answers.
    EXPECT_EQ(assertAnswer, errorAnswer);
}

}  // namespace
}  // namespace vemo
