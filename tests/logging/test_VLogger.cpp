/*
 * Exercises the logger that keeps accepted entries in a ring in memory and hands them to
 * listeners. An entry first has to pass the level mask; it then waits in the ring until Flush, the
 * logger's task, Stop or the removal of a listener delivers it, or until Read takes it out.
 * Several tests stop the task first, so that the batches depend on their own calls alone. The last
 * tests check the cleaning of stack texts and the logger that a process makes for itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logging/LoggingTestSupport.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

using test::MakeEntry;
using test::RecordingListener;

// A started logger and a listener whose task is stopped at once, so that
// only explicit flushes reach the listener.
struct QuietLogger {
    QuietLogger()
    {
        logger->Start();
        EXPECT_TRUE(logger->AddLogListener(listener.Get()));
        // Stop ends the task but not the logging: entries are still accepted afterwards, and an
        // explicit Flush still delivers them.
        EXPECT_TRUE(logger->Stop());
    }
    VRefPtr<VLogger> logger{new VLogger()};
    VRefPtr<RecordingListener> listener{new RecordingListener()};
};

void Log(VLogger& logger, const std::string& message, int32 level = -1)
{
    VRefPtr<VValueBag> entry(MakeEntry(message, level));
    logger.LogBag(entry.Get());
}

TEST(VLogger, AcceptsNothingBeforeStart)
{
    VRefPtr<VLogger> logger(new VLogger());
    for (int32 level = 0; level < 8; ++level)
        EXPECT_FALSE(logger->ShouldLog(static_cast<EMessageLevel>(level))) << level;
    // Level 6 passes once a logger is started, so the empty ring below comes from the missing
    // Start and not from the mask.
    Log(*logger, "early", 6);
    EXPECT_TRUE(logger->Read().empty());
    EXPECT_FALSE(logger->IsStarted());
}

TEST(VLogger, DefaultMaskTakesInformationToFatal)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    for (int32 level = 0; level < 8; ++level)
        EXPECT_EQ(logger->ShouldLog(static_cast<EMessageLevel>(level)), level >= 4) << level;
    // The call returns the state before it: false here because debug was off, then true from the
    // switch just made.
    EXPECT_FALSE(logger->WithDebug(true));
    EXPECT_TRUE(logger->ShouldLog(EML_Debug));
    EXPECT_TRUE(logger->WithDebug(false));
    EXPECT_FALSE(logger->ShouldLog(EML_Debug));
}

TEST(VLogger, EachWithSwitchesItsOwnLevel)
{
    struct Row {
        bool (VLogger::*with)(bool);
        EMessageLevel level;
    };
    const Row rows[] = {
        {&VLogger::WithDump, EML_Dump},   {&VLogger::WithTrace, EML_Trace},      {&VLogger::WithAssert, EML_Assert},
        {&VLogger::WithDebug, EML_Debug}, {&VLogger::WithInfo, EML_Information}, {&VLogger::WithWarning, EML_Warning},
        {&VLogger::WithError, EML_Error}, {&VLogger::WithFatal, EML_Fatal},
    };
    for (const Row& row : rows) {
        VRefPtr<VLogger> logger(new VLogger());
        logger->Start();
        const bool before = logger->ShouldLog(row.level);
        EXPECT_EQ(((*logger).*row.with)(!before), before) << row.level;
        for (int32 level = 0; level < 8; ++level) {
            // The row's level is turned to the opposite of its default and the others must keep
            // theirs. Switching off 5, for example, leaves 4, 6 and 7 on and 0 to 3 off.
            const bool expected = level == row.level ? !before : level >= 4;
            EXPECT_EQ(logger->ShouldLog(static_cast<EMessageLevel>(level)), expected) << row.level << " " << level;
        }
    }
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    // The tag is taken modulo 32: 41 switches bit 9, and the entry of level 9 then passes.
    EXPECT_FALSE(logger->WithTag(9 + 32, true));  // bit 9
    Log(*logger, "nine", 9);
    const std::vector<const VValueBag*> entries = logger->Read();
    EXPECT_EQ(entries.size(), 1u);
    // Read hands its caller a reference for each entry, which has to be released.
    for (const VValueBag* entry : entries)
        entry->Release();
}

TEST(VLogger, RingOfAThousandDropsTheOldestOfOneThousandAndOne)
{
    QuietLogger quiet;
    for (int i = 1; i <= 1001; ++i)
        Log(*quiet.logger, std::to_string(i));
    quiet.logger->Flush();
    const std::vector<std::string> messages = quiet.listener->Messages();
    ASSERT_EQ(messages.size(), 1000u);
    // Entry 1 was pushed out by entry 1001, so position 0 holds "2" and position 999 holds "1001".
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(messages[static_cast<size_t>(i)], std::to_string(i + 2)) << i;
}

TEST(VLogger, FlushKeepsArrivalOrderAndEmptiesTheRing)
{
    QuietLogger quiet;
    for (int i = 1; i <= 1500; ++i)
        Log(*quiet.logger, std::to_string(i));
    quiet.logger->Flush();
    quiet.logger->Flush();  // an empty ring calls nobody
    Log(*quiet.logger, "after");
    quiet.logger->Flush();
    const std::vector<std::string> messages = quiet.listener->Messages();
    ASSERT_EQ(messages.size(), 1001u);
    EXPECT_EQ(messages.front(), "501");
    EXPECT_EQ(messages[999], "1500");
    EXPECT_EQ(messages.back(), "after");
    // Of the 1500 entries the ring kept 501 to 1500. Three flushes make only two batches, as the
    // one on the empty ring brings no call.
    EXPECT_EQ(quiet.listener->BatchSizes(), (std::vector<size_t>{1000, 1}));
}

TEST(VLogger, LogMessageLeavesOutTheInformationLevelAndFillsTheSource)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    logger->LogMessage(EML_Information, VString("info"), VString());
    logger->LogMessage(EML_Error, VString("error"), VString("Mine"));
    logger->LogMessage(EML_Debug, VString("refused"), VString());
    std::vector<const VValueBag*> entries = logger->Read();
    ASSERT_EQ(entries.size(), 2u);
    // An entry without a level counts as information, so the key can be left out for that level.
    EXPECT_FALSE(entries[0]->AttributeExists(ILoggerBagKeys::level.GetKey()));
    VString source;
    ASSERT_TRUE(ILoggerBagKeys::source.Get(*entries[0], source));
    // An empty source is replaced by the process's default identifier; one given by the caller is
    // kept, as the second entry shows.
    EXPECT_TRUE(source.EqualToStringRaw(VProcess::GetDefaultLogSourceIdentifier()));
    EXPECT_FALSE(source.IsEmpty());
    int32 level = 0;
    ASSERT_TRUE(entries[1]->GetLong(ILoggerBagKeys::level.GetKey(), level));
    EXPECT_EQ(level, 6);
    ASSERT_TRUE(ILoggerBagKeys::source.Get(*entries[1], source));
    EXPECT_EQ(to_string(source), "Mine");
    for (const VValueBag* entry : entries)
        entry->Release();
}

TEST(VLogger, ListenersAreRegisteredOnceAndRemovedAfterAFlush)
{
    QuietLogger quiet;
    EXPECT_FALSE(quiet.logger->AddLogListener(quiet.listener.Get()));
    EXPECT_FALSE(quiet.logger->AddLogListener(nullptr));
    Log(*quiet.logger, "one");
    VRefPtr<RecordingListener> stranger(new RecordingListener());
    // Even a removal that finds no such listener flushes: "one" reaches the registered listener
    // without an explicit Flush.
    EXPECT_FALSE(quiet.logger->RemoveLogListener(stranger.Get()));
    EXPECT_EQ(quiet.listener->Messages(), (std::vector<std::string>{"one"}));
    Log(*quiet.logger, "two");
    // The entry logged before the removal is still delivered, and "three" is not.
    EXPECT_TRUE(quiet.logger->RemoveLogListener(quiet.listener.Get()));
    EXPECT_FALSE(quiet.logger->RemoveLogListener(quiet.listener.Get()));
    Log(*quiet.logger, "three");
    quiet.logger->Flush();
    EXPECT_EQ(quiet.listener->Messages(), (std::vector<std::string>{"one", "two"}));
    // Only the reference held by this test is left, so the logger has given up its own on removal.
    EXPECT_EQ(quiet.listener->GetRefCount(), 1);
}

TEST(VLogger, NewestListenerHearsFirst)
{
    struct Ordered : public VObject, public ILogListener {
        explicit Ordered(std::vector<int>& order, int id) : fOrder(order), fId(id) {}
        void Put(const std::vector<const VValueBag*>&) override { fOrder.push_back(fId); }
        std::vector<int>& fOrder;
        int fId;
    };
    // Declared ahead of the logger and the listeners, which refer to it, so that it outlives them.
    std::vector<int> order;
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    VRefPtr<Ordered> first(new Ordered(order, 1));
    VRefPtr<Ordered> second(new Ordered(order, 2));
    logger->AddLogListener(first.Get());
    logger->Stop();
    logger->AddLogListener(second.Get());
    Log(*logger, "x");
    logger->Flush();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(VLogger, TheLoggerTaskHandsEntriesOverByItself)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    VRefPtr<RecordingListener> listener(new RecordingListener());
    ASSERT_TRUE(logger->AddLogListener(listener.Get()));
    Log(*logger, "by the task");
    // No Flush is called; the entry arrives in the task's own time, so the test has to wait for
    // it.
    EXPECT_TRUE(test::WaitUntil([&] { return !listener->Messages().empty(); }));
    EXPECT_TRUE(logger->Stop());
}

TEST(VLogger, TheLoggerTaskGivesUpItsActivityToken)
{
    test::StOwnProcess own;
    VProcess process;
    ASSERT_TRUE(process.Init(0));
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    VRefPtr<RecordingListener> listener(new RecordingListener());
    ASSERT_TRUE(logger->AddLogListener(listener.Get()));
    Log(*logger, "by the task");
    // The task handed the entry over: it has been running for a while, and
    // lives on, without keeping the process active.
    ASSERT_TRUE(test::WaitUntil([&] { return !listener->Messages().empty(); }));
    EXPECT_FALSE(process.HasSomeActivityTokens(0));
    EXPECT_TRUE(logger->Stop());
}

TEST(VLogger, StopHandsOverWhatIsStillInTheRing)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    VRefPtr<RecordingListener> listener(new RecordingListener());
    ASSERT_TRUE(logger->AddLogListener(listener.Get()));
    for (int i = 0; i < 500; ++i)
        Log(*logger, std::to_string(i));
    // The task may have delivered part of the entries by now, and Stop adds the rest. The 500
    // entries stay below the ring's size, so none is dropped.
    EXPECT_TRUE(logger->Stop());
    EXPECT_EQ(listener->Messages().size(), 500u);
}

TEST(VLogger, SequenceNumbersCountUpByOne)
{
    const uint64 first = ILogger::GetSequenceNumber();
    // Other tests may have moved the shared counter on, so only its lower bound and the step are
    // checked.
    EXPECT_GE(first, 1u);
    EXPECT_EQ(ILogger::GetSequenceNumber(), first + 1);
}

TEST(VLogger, AssertEntriesNameTheFileAndLine)
{
    struct Row {
        const char* path;
        const char* fileName;
    };
    // The part after the last slash is kept, and a path without a slash is kept whole.
    const Row rows[] = {{"a/b/c.cpp", "c.cpp"}, {"c.cpp", "c.cpp"}, {"/abs/d.h", "d.h"}};
    for (const Row& row : rows) {
        VRefPtr<VLogger> logger(new VLogger());
        logger->Start();
        // With the assert level off this must leave no entry; the same call after WithAssert
        // leaves one.
        logger->LogAssertIfNecessary("x > 0", row.path, 12);
        EXPECT_FALSE(logger->ShouldLog(EML_Assert));
        EXPECT_TRUE(logger->Read().empty()) << "assert level is off by default";
        logger->WithAssert(true);
        logger->LogAssertIfNecessary("x > 0", row.path, 12);
        std::vector<const VValueBag*> entries = logger->Read();
        ASSERT_EQ(entries.size(), 1u);
        VString fileName;
        VString message;
        VString crawl;
        int32 line = 0;
        EXPECT_TRUE(ILoggerBagKeys::file_name.Get(*entries[0], fileName));
        EXPECT_TRUE(ILoggerBagKeys::line_number.Get(*entries[0], line));
        EXPECT_TRUE(ILoggerBagKeys::message.Get(*entries[0], message));
        EXPECT_EQ(ILoggerBagKeys::level.Get(*entries[0]), EML_Assert);
        // Unlike LogMessage, the assert path sets no source.
        EXPECT_FALSE(entries[0]->AttributeExists(ILoggerBagKeys::source.GetKey()));
        EXPECT_EQ(to_string(fileName), row.fileName);
        EXPECT_EQ(line, 12);
        EXPECT_EQ(to_string(message), "x > 0");
        ASSERT_TRUE(ILoggerBagKeys::stack_crawl.Get(*entries[0], crawl));
        EXPECT_TRUE(crawl.EndsWithRawString(VString(" <- "))) << to_string(crawl);
        // The text begins with a function of this namespace, with no frame number or address ahead
        // of it.
        EXPECT_EQ(crawl.Find(VString("vemo::")), 0) << to_string(crawl);
        entries[0]->Release();
    }
}

TEST(VLogger, ErrorEntriesCarryCodeSignatureSourceAndTask)
{
    VRefPtr<VLogger> logger(new VLogger());
    logger->Start();
    constexpr VError kCode = MakeVError(kSIGNATURE_UPOT, 101);
    VRefPtr<VErrorBase> error(new VErrorBase(kCode));
    logger->LogErrorIfNecessary(error.Get());
    std::vector<const VValueBag*> entries = logger->Read();
    ASSERT_EQ(entries.size(), 1u);
    const VValueBag& entry = *entries[0];
    uint64 code = 0;
    uint32 signature = 0;
    int32 taskID = 0;
    VString source;
    VString message;
    EXPECT_EQ(ILoggerBagKeys::level.Get(entry), EML_Error);
    EXPECT_TRUE(ILoggerBagKeys::error_code.Get(entry, code));
    EXPECT_EQ(code, kCode);
    EXPECT_TRUE(ILoggerBagKeys::component_signature.Get(entry, signature));
    EXPECT_EQ(signature, kSIGNATURE_UPOT);
    EXPECT_TRUE(ILoggerBagKeys::task_id.Get(entry, taskID));
    EXPECT_EQ(taskID, VTask::GetCurrentID());
    EXPECT_TRUE(ILoggerBagKeys::source.Get(entry, source));
    EXPECT_TRUE(source.EqualToStringRaw(VProcess::GetDefaultLogSourceIdentifier()));
    EXPECT_TRUE(ILoggerBagKeys::message.Get(entry, message));
    // The error was made from a code alone, yet a message text has to be there.
    EXPECT_FALSE(message.IsEmpty());
    entries[0]->Release();

    logger->WithError(false);
    logger->LogErrorIfNecessary(error.Get());
    EXPECT_TRUE(logger->Read().empty());
}

TEST(VLogger, CleanedCrawlText)
{
    struct Row {
        const char* dump;
        const char* cleaned;
    };
    // Each frame loses its leading blanks, the namespace, a thunk prefix and the parameter list
    // with a const at the line end, and its line feed becomes an arrow. A ")" that comes before
    // "(" is no pair and stays, and a const in the middle of a line is kept.
    const Row rows[] = {
        {"   {3} 4A2F00 - vemo::VTask::Run(int) const\n", "{3} 4A2F00 - VTask::Run <- "},
        {"   {1} 1000 - non-virtual thunk to vemo::VObject::Dump() const\n   {0} 2000 - main\n",
         "{1} 1000 - VObject::Dump <- {0} 2000 - main <- "},
        {"a) (b", "a) (b"},
        {"f(x) const g", "f const g"},
        {"", ""},
    };
    for (const Row& row : rows) {
        VString cleaned;
        ILogger::CleanStackCrawl(VString(row.dump), cleaned);
        EXPECT_EQ(to_string(cleaned), row.cleaned) << row.dump;
    }
}

TEST(VProcess, LoggerFlagMakesAStartedLogger)
{
    test::StOwnProcess own;
    VProcess process;
    ASSERT_TRUE(process.Init(VProcess::kLoggerFlag));
    ASSERT_NE(process.GetLogger(), nullptr);
    EXPECT_TRUE(process.GetLogger()->IsStarted());
    // Asked with a level, the process gives out its logger only if that level is being logged.
    // Debug is off by default, so the next call gets null.
    EXPECT_EQ(process.GetLogger(EML_Information), process.GetLogger());
    EXPECT_EQ(process.GetLogger(EML_Debug), nullptr);
    process.DeInit();
    // DeInit drops the logger and also leaves no current process behind for VProcess::Get.
    EXPECT_EQ(process.GetLogger(), nullptr);
    EXPECT_EQ(VProcess::Get(), nullptr);
}

}  // namespace

}  // namespace vemo
