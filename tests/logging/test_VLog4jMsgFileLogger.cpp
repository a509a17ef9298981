/*
 * Log entries are sent through a process's logger into numbered text files in a temporary folder,
 * and the text found on disk is compared with what is expected. FileLoggerTest starts a file
 * logger on that folder, logs through the process's own logger, stops the file logger and reads
 * the files back. SplitFileTest leaves the logger out and drives the splitting file class
 * directly, on files grown to the size limit beforehand. A file logger appends to what it finds,
 * so a test that runs one twice has to count or delete the earlier lines.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/logging/LoggingTestSupport.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/logging/VLog4jMsgFileLogger.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/logging/VSplitableLogFile.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

namespace fs = std::filesystem;
using test::MakeEntry;
using test::ReadWholeFile;

// A line feed ends a line and does not open another, so "a\nb\n" gives two lines and an empty text
// gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file of `size` bytes (sparse, so it costs nothing).
void MakeFileOfSize(const fs::path& path, uintmax_t size, const std::string& start = "old\n")
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << start;
    }
    fs::resize_file(path, size);
}

// A process object with its logger, and a temporary log folder.
class FileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fProcess.Init(VProcess::kLoggerFlag));
        fFolder.Adopt(new VFolder(VString((fTemp.Path().string() + "/").c_str()), FPS_POSIX));
    }
    // One test ends the process itself, so DeInit then runs a second time here and has to bear it.
    void TearDown() override { fProcess.DeInit(); }

    // Usable only between Init and DeInit; afterwards the process has no logger and this would
    // dereference null.
    VLogger& Logger() { return *fProcess.GetLogger(); }
    fs::path File(const char* name) const { return fTemp.Path() / name; }
    std::string Source() const { return to_string(fProcess.GetLogSourceIdentifier()); }

    // Logs the entries and writes them through the file logger of name R.
    std::vector<std::string> LinesOf(std::initializer_list<VValueBag*> entries)
    {
        VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
        fileLogger.Start();
        EXPECT_TRUE(fileLogger.IsStarted());
        // The reference from MakeEntry is given up right after logging. The logger has to hold its
        // own until the entry is written, and callers must not touch the entries once this
        // returns.
        for (VValueBag* entry : entries) {
            Logger().LogBag(entry);
            entry->Release();
        }
        // Stop brings entries still waiting in the process's logger into the file; read earlier,
        // the file could lack the last lines.
        fileLogger.Stop();
        return Lines(ReadWholeFile(File("R_1.txt")));
    }

    test::TempFolder fTemp;
    test::StOwnProcess fOwn;
    VProcess fProcess;
    VRefPtr<VFolder> fFolder;
};

// "<sequence> <time> " in front of every line.
const std::string kStamp = R"(^\d+ \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} )";

// The entry names no source, so the process's identifier stands in the brackets. The error code is
// printed in two places: its signature after the source as ".UPOT", its number 101 in front of the
// message.
TEST_F(FileLoggerTest, ErrorLineWithCodeTaskAndSource)
{
    VValueBag* entry = MakeEntry("Copy failed", EML_Error);
    ILoggerBagKeys::error_code.Set(*entry, MakeVError(kSIGNATURE_UPOT, 101));
    ILoggerBagKeys::task_id.Set(*entry, 1);
    ILoggerBagKeys::task_name.Set(*entry, VString("main"));
    const std::vector<std::string> lines = LinesOf({entry});
    ASSERT_EQ(lines.size(), 1u);
    const std::regex expected(kStamp + R"(\[)" + Source() +
                              R"(\.UPOT\] ERROR - \[101\] Copy failed \(task=1, taskName=main\)$)");
    EXPECT_TRUE(std::regex_match(lines[0], expected)) << lines[0];
}

TEST_F(FileLoggerTest, InformationLineWithLabels)
{
    VValueBag* entry = MakeEntry("Step done\nnext");
    ILoggerBagKeys::source.Set(*entry, VString("Updater"));
    ILoggerBagKeys::file_name.Set(*entry, VString("c.cpp"));
    ILoggerBagKeys::line_number.Set(*entry, 12);
    ILoggerBagKeys::ms_spent.Set(*entry, 40);
    // A key without a fixed label is printed under its own name. A line feed in its value becomes
    // " ; ", so "a\nb" reads "a ; b".
    entry->SetString(VValueBag::StKey("custom"), VString("a\nb"));
    ILoggerBagKeys::component_signature.Set(*entry, 0u);  // a present 0: no signature
    // This code carries the UPOT signature, but the zero set above wins and nothing follows the
    // source. Its number is printed as [0] all the same, because the code is present.
    ILoggerBagKeys::error_code.Set(*entry, MakeVError(kSIGNATURE_UPOT, 0));
    // The file is read as one text, since the message spreads this single entry over two lines.
    const std::string text = [&] {
        VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
        fileLogger.Start();
        Logger().LogBag(entry);
        entry->Release();
        fileLogger.Stop();
        return ReadWholeFile(File("R_1.txt"));
    }();
    // The message's own line feed is written as it is.
    const std::regex expected(kStamp + R"(\[Updater\] INFO - \[0\] Step done\nnext \(fileName=c\.cpp, lineNumber=12, )"
                                       R"(executionTime=40, custom=a ; b\)\n$)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(FileLoggerTest, TimesFollowTheClockToTheMillisecond)
{
    // Lines written one at a time, each in a millisecond of its own and on
    // both sides of a second: each time text is the local time's, between
    // the clock before and after, never going back.
    const auto clockText = [] {
        // The text has 23 characters down to the milliseconds, and the first 19 end with the
        // seconds. The fixed width lets string comparison stand for comparing times.
        VTime now;
        VTime::Now(now);
        VString text;
        now.GetRfc3339String(text, eRfc3339_LocalNoOffset);
        return to_string(text);
    };
    const std::string before = clockText();
    {
        VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
        fileLogger.Start();
        for (int32 i = 0; i < 60; ++i) {
            VValueBag* entry = MakeEntry("tick");
            Logger().LogBag(entry);
            entry->Release();
            Logger().Flush();
            // The next line a millisecond later; halfway, a second later.
            const std::string written = clockText();
            // The thirtieth round compares only up to the seconds and so spins until the next
            // second begins; the others wait for the next millisecond. That one long wait
            // guarantees the two different seconds checked at the end.
            const size_t part = i == 29 ? 19 : 23;
            while (clockText().compare(0, part, written, 0, part) == 0)
                std::this_thread::yield();
        }
        fileLogger.Stop();
    }
    const std::string after = clockText();
    const std::vector<std::string> lines = Lines(ReadWholeFile(File("R_1.txt")));
    ASSERT_EQ(lines.size(), 60u);
    std::string previous = before;
    std::set<std::string> seconds;
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_search(line, std::regex(kStamp))) << line;
        const std::string time = line.substr(line.find(' ') + 1, 23);
        // The first line may share a millisecond with the clock text taken before it, while later
        // ones follow a wait. Comparing addresses works because line refers to the element itself,
        // not to a copy.
        if (&line == &lines.front())
            EXPECT_LE(previous, time) << line;
        else
            EXPECT_LT(previous, time) << line;  // a millisecond of its own
        EXPECT_LE(time, after) << line;
        previous = time;
        seconds.insert(time.substr(0, 19));
    }
    EXPECT_GE(seconds.size(), 2u);
}

TEST_F(FileLoggerTest, LineWithoutLabelsEndsWithEmptyParentheses)
{
    struct Row {
        int32 level;
        const char* name;
        bool enabled;
    };
    // Levels 4 to 7 pass the default mask. Levels 3 and 9 do not, so their rows end at the check
    // for an empty file and their names go unused.
    const Row rows[] = {{4, "INFO", true},  {5, "WARN", true},   {6, "ERROR", true},
                        {7, "FATAL", true}, {3, "DEBUG", false}, {9, "INFO", false}};
    for (const Row& row : rows) {
        // Each row starts a new file logger, which would append to the file of the row before and
        // spoil the count of one.
        fs::remove(File("R_1.txt"));
        const std::vector<std::string> lines = LinesOf({MakeEntry("m", row.level)});
        if (!row.enabled) {
            EXPECT_TRUE(lines.empty()) << row.level;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << row.level;
        const std::regex expected(kStamp + R"(\[)" + Source() + R"(\] )" + row.name + R"( - m \(\)$)");
        EXPECT_TRUE(std::regex_match(lines[0], expected)) << lines[0];
    }
}

TEST_F(FileLoggerTest, LevelNamesByNumber)
{
    // Numbers 8 and 9 have no name of their own and fall back to INFO, the name of level 4.
    const char* const names[] = {"DUMP", "TRACE", "ASSERT", "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "INFO", "INFO"};
    for (int32 level = 0; level < 10; ++level)
        EXPECT_STREQ(VLog4jMsgFileLogger::GetMessageLevelName(static_cast<EMessageLevel>(level)), names[level]);
}

TEST_F(FileLoggerTest, SequenceNumbersFollowTheLines)
{
    const std::vector<std::string> lines = LinesOf({MakeEntry("a"), MakeEntry("b"), MakeEntry("c")});
    ASSERT_EQ(lines.size(), 3u);
    const uint64 first = std::stoull(lines[0]);
    EXPECT_EQ(std::stoull(lines[1]), first + 1);
    EXPECT_EQ(std::stoull(lines[2]), first + 2);
}

TEST_F(FileLoggerTest, PausedLoggerDropsEntries)
{
    VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
    fileLogger.Start();
    fileLogger.Pause();
    VRefPtr<VValueBag> dropped(MakeEntry("dropped"));
    Logger().LogBag(dropped.Get());
    // Hands the entry over while the file logger is still paused. Without this it could wait in
    // the ring until after Resume and be written after all.
    Logger().Flush();
    fileLogger.Resume();
    VRefPtr<VValueBag> kept(MakeEntry("kept"));
    Logger().LogBag(kept.Get());
    fileLogger.Stop();
    const std::vector<std::string> lines = Lines(ReadWholeFile(File("R_1.txt")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

TEST_F(FileLoggerTest, NamingAndContinuation)
{
    VString name;
    VLog4jMsgFileLogger::BuildLogFileName(VString("R"), 12, name);
    EXPECT_EQ(to_string(name), "R_12.txt");

    // Each call makes a new file logger on the same folder, as a restarted program would, so the
    // file number has to be found from what is on disk.
    auto runOnce = [&](const char* message) {
        VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
        fileLogger.Start();
        EXPECT_TRUE(fileLogger.IsStarted());
        VFilePath folder;
        fileLogger.GetLogFolderPath(folder);
        EXPECT_TRUE(folder.GetPath().EqualToStringRaw(fFolder->GetPath().GetPath()));
        VRefPtr<VValueBag> entry(MakeEntry(message));
        Logger().LogBag(entry.Get());
        fileLogger.Stop();
        EXPECT_FALSE(fileLogger.IsStarted());
    };
    runOnce("first");
    EXPECT_EQ(Lines(ReadWholeFile(File("R_1.txt"))).size(), 1u);
    runOnce("second");  // appends to R_1
    EXPECT_EQ(Lines(ReadWholeFile(File("R_1.txt"))).size(), 2u);
    EXPECT_FALSE(fs::exists(File("R_2.txt")));
    {
        std::ofstream(File("R_2.txt")) << "x\n";
    }
    runOnce("third");  // appends to the newest, R_2
    EXPECT_EQ(Lines(ReadWholeFile(File("R_1.txt"))).size(), 2u);
    const std::vector<std::string> two = Lines(ReadWholeFile(File("R_2.txt")));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[1].find("third"), std::string::npos);
}

TEST_F(FileLoggerTest, MissingFolderIsMadeAndNoFolderOrNameDoesNothing)
{
    // Neither a nor b exists yet: Start has to create both folders, and it makes the log file
    // before anything is logged.
    VRefPtr<VFolder> nested(new VFolder(VString(((fTemp.Path() / "a" / "b").string() + "/").c_str()), FPS_POSIX));
    VLog4jMsgFileLogger fileLogger(nested.Get(), VString("R"));
    fileLogger.Start();
    EXPECT_TRUE(fileLogger.IsStarted());
    EXPECT_TRUE(fs::exists(fTemp.Path() / "a" / "b" / "R_1.txt"));
    VLog4jMsgFileLogger noFolder(nullptr, VString("R"));
    noFolder.Start();
    EXPECT_FALSE(noFolder.IsStarted());
    VLog4jMsgFileLogger noName(fFolder.Get(), VString());
    noName.Start();
    EXPECT_FALSE(noName.IsStarted());
}

TEST_F(FileLoggerTest, AFileThatCannotBeOpenedIsLeftAlone)
{
    // A folder in place of the log file: the logger stays stopped and
    // reports why; nothing there is touched.
    fs::create_directory(File("R_1.txt"));
    {
        std::ofstream(File("R_1.txt") / "inside") << "keep";
    }
    VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
    fileLogger.Start();
    EXPECT_FALSE(fileLogger.IsStarted());
    EXPECT_NE(fileLogger.GetLastWriteError(), VE_OK);
    EXPECT_EQ(ReadWholeFile(File("R_1.txt") / "inside"), "keep");
}

TEST_F(FileLoggerTest, AnUnreadableFileIsNeverTruncated)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    {
        std::ofstream(File("R_1.txt")) << "precious\n";
    }
    // The file can now be neither read nor written, but its folder would still allow deleting or
    // replacing it. The content check below shows that a failed open leads to neither.
    fs::permissions(File("R_1.txt"), fs::perms::none);
    VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
    fileLogger.Start();
    EXPECT_FALSE(fileLogger.IsStarted());
    fs::permissions(File("R_1.txt"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadWholeFile(File("R_1.txt")), "precious\n");
}

TEST_F(FileLoggerTest, WriteErrorsAreReported)
{
    VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
    fileLogger.Start();
    ASSERT_TRUE(fileLogger.IsStarted());
    EXPECT_EQ(fileLogger.Flush(), VE_OK);
    // A file-size limit below what is written makes the write fail.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write call fails with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process may raise that again without privileges.
    // Sixteen bytes are less than the 200 characters of the message, so the line cannot fit.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    VRefPtr<VValueBag> entry(MakeEntry(std::string(200, 'x')));
    Logger().LogBag(entry.Get());
    Logger().Flush();
    // The result is not checked, since the failure may already have been met when the logger
    // flushed. What counts is the error the file logger keeps.
    const VError flushed = fileLogger.Flush();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(fileLogger.GetLastWriteError(), VE_OK);
    (void)flushed;
    fileLogger.Stop();
    // Stop runs with the old limit back in place and still does not wipe out the error.
    EXPECT_NE(fileLogger.GetLastWriteError(), VE_OK);
}

TEST_F(FileLoggerTest, FourThreadsLogAndTheProcessEndsAtOnce)
{
    constexpr int kThreads = 4;
    // The four shares together do not exceed the ring, so no entry is pushed out even if the
    // logger's task takes nothing meanwhile. A ring of 1000 gives 250 entries to each thread.
    constexpr int kPerThread = VLogger::kRingSize / kThreads;
    VLog4jMsgFileLogger fileLogger(fFolder.Get(), VString("R"));
    fileLogger.Start();
    ASSERT_TRUE(fileLogger.IsStarted());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                Logger().LogMessage(EML_Information,
                                    VString(("t" + std::to_string(t) + " " + std::to_string(i)).c_str()), VString("T"));
        });
    }
    // The threads must be done before DeInit takes away the logger they call.
    for (std::thread& thread : threads)
        thread.join();
    // The process ends: the logger hands over what its task has not.
    fProcess.DeInit();
    // The process has no logger any more at this point, and Stop still has to leave a complete
    // file.
    fileLogger.Stop();
    const std::vector<std::string> lines = Lines(ReadWholeFile(File("R_1.txt")));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kPerThread));
    // Holds the number expected next from each thread, starting at 0. A lost, doubled or swapped
    // entry of one thread fails the comparison, while the mixing of threads is left open.
    std::map<int, int> next;
    const std::regex line(R"(^\d+ \S+ \[T\] INFO - t(\d) (\d+) \(\)$)");
    for (const std::string& text : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        const int thread = std::stoi(match[1]);
        ASSERT_EQ(std::stoi(match[2]), next[thread]++) << text;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kPerThread);
}

// ---- Split files ------------------------------------------------------------

class SplitFileTest : public ::testing::Test {
protected:
    void SetUp() override { fFolder.Adopt(new VFolder(VString((fTemp.Path().string() + "/").c_str()), FPS_POSIX)); }
    fs::path File(int number) const { return fTemp.Path() / ("R_" + std::to_string(number) + ".txt"); }

    test::TempFolder fTemp;
    VRefPtr<VFolder> fFolder;
};

TEST_F(SplitFileTest, SplitsOnlyAboveTenMebibytes)
{
    struct Row {
        uintmax_t size;
        bool splits;
    };
    // The limit is 10 * 1024 * 1024 = 10485760 bytes. At exactly that size the five bytes of the
    // line still go into file 1; one byte more, and file 1 stays as it is while the line goes to
    // file 2.
    const Row rows[] = {{10485760, false}, {10485761, true}};
    for (const Row& row : rows) {
        fs::remove(File(1));
        fs::remove(File(2));
        MakeFileOfSize(File(1), row.size);
        VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
        // The first argument empties an existing file and the second looks for a free number; with
        // both false the given file is continued.
        ASSERT_TRUE(file.Open(false, false));
        file.AppendString("line\n");
        file.Close();
        EXPECT_EQ(fs::exists(File(2)), row.splits) << row.size;
        if (row.splits) {
            EXPECT_EQ(file.GetLogNumber(), 2);
            EXPECT_EQ(ReadWholeFile(File(2)), "line\n");
            EXPECT_EQ(fs::file_size(File(1)), row.size);
        } else {
            EXPECT_EQ(fs::file_size(File(1)), row.size + 5);
        }
    }
}

TEST_F(SplitFileTest, TheSplitThatMakesFileFiftyOneDeletesFileOne)
{
    {
        std::ofstream(File(1)) << "oldest\n";
    }
    {
        std::ofstream(File(2)) << "second\n";
    }
    MakeFileOfSize(File(50), 10485761);
    // Only files 1, 2 and 50 exist, far fewer than the 50 to keep, so the number decides: making
    // file 51 removes 51 - 50 = 1, and file 2 stays.
    VSplitableLogFile file(fFolder.Get(), VString("R"), 50, false);
    EXPECT_EQ(file.GetMaxLogsToKeep(), 50);
    ASSERT_TRUE(file.Open(false, false));
    file.AppendString("new\n");
    file.Close();
    EXPECT_FALSE(fs::exists(File(1)));
    EXPECT_TRUE(fs::exists(File(2)));
    EXPECT_EQ(ReadWholeFile(File(51)), "new\n");
}

TEST_F(SplitFileTest, KeepsTheMaximumOfNewestFiles)
{
    VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
    file.SetMaxLogsToKeep(3);
    ASSERT_TRUE(file.Open(false, false));
    for (int round = 0; round < 5; ++round) {
        file.Close();
        // The current file is grown past the limit while closed, and after reopening the log moves
        // on by one number. Five rounds lead from 1 to 6; with three to keep, 4, 5 and 6 are left.
        fs::resize_file(File(file.GetLogNumber()), 10485761);
        ASSERT_TRUE(file.Open(false, false));
        file.AppendString("x\n");
    }
    file.Close();
    EXPECT_EQ(file.GetLogNumber(), 6);
    for (int number = 1; number <= 6; ++number)
        EXPECT_EQ(fs::exists(File(number)), number >= 4) << number;
}

TEST_F(SplitFileTest, ASplitNeverOverwritesANewerFile)
{
    // After a restart that went on from R_1 while R_2 and R_3 remain from an
    // earlier rotation, the split goes to the first free number.
    MakeFileOfSize(File(1), 10485761);
    {
        std::ofstream(File(2)) << "newer\n";
    }
    {
        std::ofstream(File(3)) << "newest\n";
    }
    // Files 2 and 3 are far below the limit, yet the line is added to neither; the split needs a
    // number without a file.
    VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
    ASSERT_TRUE(file.Open(false, false));
    file.AppendString("line\n");
    file.Close();
    EXPECT_EQ(file.GetLogNumber(), 4);
    EXPECT_EQ(ReadWholeFile(File(2)), "newer\n");
    EXPECT_EQ(ReadWholeFile(File(3)), "newest\n");
    EXPECT_EQ(ReadWholeFile(File(4)), "line\n");
}

TEST_F(SplitFileTest, FindFreeTakesTheFirstMissingNumber)
{
    {
        std::ofstream(File(1)) << "a\n";
    }
    {
        std::ofstream(File(2)) << "b\n";
    }
    VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
    // File 1 has room, but the second argument asks for a new file. Numbers 1 and 2 are taken, so
    // Open settles on 3 before anything is written.
    ASSERT_TRUE(file.Open(false, true));
    EXPECT_EQ(file.GetLogNumber(), 3);
    VString name;
    file.GetCurrentFileName(name);
    EXPECT_EQ(to_string(name), "R_3.txt");
}

TEST_F(SplitFileTest, TruncateEmptiesAndAppendKeeps)
{
    {
        std::ofstream(File(1)) << "before\n";
    }
    {
        // Close is not called: leaving the block destroys the object, and the text has to be on
        // disk by then.
        VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
        ASSERT_TRUE(file.Open(false, false));
        file.AppendFormattedString("%s %d\n", "after", 1);
    }
    EXPECT_EQ(ReadWholeFile(File(1)), "before\nafter 1\n");
    {
        VSplitableLogFile file(fFolder.Get(), VString("R"), 1, false);
        ASSERT_TRUE(file.Open(true, false));
        file.AppendString(VString("fresh\n"));
    }
    EXPECT_EQ(ReadWholeFile(File(1)), "fresh\n");
}

}  // namespace

}  // namespace vemo
