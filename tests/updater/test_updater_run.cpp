// Whole update runs of the built program in temporary folders: the log file,
// the wait for the caller, the swap, the relaunch, the Trash, each failing
// stage, and the failure alert.

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>

#include "tests/support/ChildProcess.h"
#include "tests/updater/UpdaterFixture.h"

namespace vemo::test {
namespace {

// The command of a child that stands for the caller: it runs until it is
// killed.
std::vector<std::string> CallerCommand()
{
    return {SleepProgram(), "300"};
}

// Whether the program let go of the output streams it was given: both lead
// to /dev/null now.
bool LetGoOfItsStreams(pid_t pid)
{
    // Each entry under /proc/<pid>/fd is a symbolic link to what the descriptor has open, so
    // descriptors 1 and 2 can be examined from outside the process.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    // With an error code, read_symlink returns an empty path instead of throwing. A process that
    // has already ended, or a closed descriptor, therefore compares unequal and gives false.
    std::error_code error;
    return fs::read_symlink(fds + "1", error) == "/dev/null" && fs::read_symlink(fds + "2", error) == "/dev/null";
}

// It adds nothing to UpdaterTest. TEST_F takes the name of the class as the name of the suite, so
// the derived class sets these tests apart from others built on the same base.
class UpdaterRun : public UpdaterTest {};

// Runs the whole path once with all restart options set: the wait for a process that is already
// gone, the swap, the relaunch, the Trash, and then the log checked entry by entry.
TEST_F(UpdaterRun, ASuccessfulUpdateLogsEveryStepInOrder)
{
    // Names with blanks, quotes and non-ASCII letters reach the relaunched
    // application whole.
    fInstalled = fTemp.Path() / "Mon \"appli\" été.app";
    // Split at its blank or at its quote, this path would turn into several arguments, one of them
    // starting with "--evil". The relaunch check below expects it back as a single one.
    const fs::path params = fTemp.Path() / "link \" --evil.4DLink";
    MakeAppliBundle(fInstalled, "old", 40);
    MakeAppliBundle(fUpdate, "new", 50);
    // Both trees are recorded before the run, because afterwards the old bundle has moved and the
    // new one stands in its place.
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    pid_t gone = 0;
    {
        // Leaving this block destroys the child, so the program is given the pid of a process that
        // has already quit. The number is saved outside the block for that reason.
        const ChildProcess caller(CallerCommand());
        ASSERT_TRUE(caller.Started()) << caller.Failure();
        gone = caller.Pid();
    }

    const RunResult result =
        RunProgram({"--log-dir=" + fLogs.string(), "--pid=" + std::to_string(gone),
                    "--restart-params=" + params.string(), "--restart-headless", fInstalled.string(), fUpdate.string()},
                   Options());
    // A failed run ends the test here, as the checks below assume that every stage was reached.
    // The time limit that follows stays 0.1 s under the 1.5 s which the poll and the pause add up
    // to.
    ASSERT_EQ(result.status, 0) << result.err;
    // One 500 ms poll and the pause of a second.
    EXPECT_GE(result.seconds, 1.4);

    // The update has to be found twice, in the installed place and still whole in its own folder:
    // it is copied, not moved.
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(Difference(update, Snapshot(fUpdate)), "");
    // The old bundle reaches the Trash under its backup name, with the number set before the
    // extension, and the next check makes sure that it no longer stands beside the new one.
    EXPECT_EQ(Difference(before, Snapshot(Trashed("Mon \"appli\" été_old0001.app"))), "");
    EXPECT_FALSE(fs::exists(fTemp.Path() / "Mon \"appli\" été_old0001.app"));
    // The closing "detached" is no part of the logged command. It is expected after each relaunch,
    // also when no restart option was given.
    EXPECT_EQ(RelaunchArguments(), (std::vector<std::string>{params.string(), "--headless", "detached"}));

    fs::path logFile;
    const std::vector<std::string> lines = LogLines(fLogs, &logFile);
    EXPECT_TRUE(
        std::regex_match(logFile.filename().string(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_log_1\.txt)")))
        << logFile;
    const std::string pid = std::to_string(gone);
    // The log puts the paths between quotes and leaves quotes inside a name as they are. The text
    // therefore shows less than the arguments the application received, which are checked
    // separately above.
    const std::string command = "open -a \"" + fInstalled.string() + "\" --args \"" + params.string() + "\" --headless";
    // These entries are regular expressions, so the command, made of real paths, has to be
    // escaped. Each special character is replaced by a backslash and itself ($& stands for the
    // match): ".app" becomes "\.app". Without this, the brackets, dots or signs in a path would
    // change the pattern.
    const std::vector<std::string> expected = {
        "Updater starting - .+ - .+",
        "Waiting for external process to quit",
        "Waiting for process " + pid + " to quit",
        "Process " + pid + " has quit\\. Proceeding\\.",
        "Proceeding with up-to-date application install\\.\\.\\.",
        "Proceeding with up-to-date application restart\\.\\.\\.",
        "Restarting installed application \\(" +
            std::regex_replace(command, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\\)\\.\\.\\.",
        "Updated application restarted, returned 0",
        "Up-to-date application restarted",
        "Update successful - .+ - .+",
    };
    const std::vector<std::string> messages = Messages(lines);
    // MissingInOrder allows other messages in between, as its use with partial lists in later
    // tests shows. The equal counts on the next line rule those out, so the log holds these ten
    // messages and no more.
    EXPECT_EQ(MissingInOrder(messages, expected), "");
    EXPECT_EQ(messages.size(), expected.size());
    // The raw lines are checked here, with the prefix that Messages leaves out. Requiring INFO on
    // each one means that a successful run logs no warning and no error.
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" INFO - "), std::string::npos) << line;
        EXPECT_NE(line.find(".OTUP] "), std::string::npos) << line;
    }
    EXPECT_EQ(result.err, "");
}

// A caller that reads the updater's output to its end before quitting would wait for ever if the
// updater kept the streams open while waiting for that caller. This test plays such a caller and
// ends it during the run.
TEST_F(UpdaterRun, TheCallerReadsOneLineThenTheEndWhileTheUpdaterWaitsForIt)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot update = Snapshot(fUpdate);
    // Held in an optional so that the hook below can end the child at a chosen moment with
    // reset(). If the hook never does so, the child ends with the test.
    std::optional<ChildProcess> caller(std::in_place, CallerCommand());
    ASSERT_TRUE(caller->Started()) << caller->Failure();
    const pid_t callerPid = caller->Pid();

    // The runner reads both streams to their end, which comes while the
    // caller still runs: the updater lets go of them before it waits. The
    // caller ends once the updater holds them no more.
    const std::vector<std::string> arguments = {"--caller-log=yes", "--pid=" + std::to_string(callerPid),
                                                "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()};
    RunOptions options = Options();
    std::chrono::steady_clock::time_point stopped;
    // The predicate is used as a hook into the running program: it always returns false, so it
    // never asks for a kill. Once the caller is reset the condition stays false, so the time is
    // taken once.
    options.killWhen = [&](pid_t pid) {
        if (caller && LetGoOfItsStreams(pid)) {
            caller.reset();
            stopped = std::chrono::steady_clock::now();
        }
        return false;
    };
    const RunResult result = RunProgram(arguments, options);
    // Taken straight after the run so that the difference to the moment the caller ended covers
    // the pause and the rest of the update.
    const auto ended = std::chrono::steady_clock::now();
    // If the hook never saw the streams released, the stop time would still be its default value
    // and the time check below would say nothing. This check makes that case fail visibly.
    EXPECT_FALSE(caller) << "the updater kept its streams while it waited";
    EXPECT_EQ(result.status, 0);
    // Compared as a whole: one line and then the end of the stream, with nothing written after it.
    EXPECT_EQ(result.out, "waitquit,-1\n");
    EXPECT_EQ(result.err, "");
    // The pause of a second after the caller quit.
    EXPECT_GE(ended - stopped, std::chrono::seconds(1));
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    const std::vector<std::string> messages = Messages(LogLines(fLogs));
    EXPECT_EQ(MissingInOrder(messages, {"Waiting for process " + std::to_string(callerPid) + " to quit",
                                        "Process " + std::to_string(callerPid) + " has quit\\. Proceeding\\.",
                                        "Update successful - .+"}),
              "");
}

// The pid is left out, and the log reports it as negative. The wait is then passed over, not
// treated as an error.
TEST_F(UpdaterRun, WithoutAPidTheWaitIsSkipped)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const RunResult result =
        RunProgram({"--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, Options());
    EXPECT_EQ(result.status, 0) << result.err;
    // Less than a second leaves no room for the pause that follows a caller's exit, so both the
    // polling and that pause must have been skipped.
    EXPECT_LT(result.seconds, 1.0);
    EXPECT_EQ(MissingInOrder(Messages(LogLines(fLogs)),
                             {"Waiting for external process to quit", "Skipping process wait \\(negative pid\\)",
                              "Proceeding with up-to-date application install\\.\\.\\."}),
              "");
    EXPECT_EQ(RelaunchArguments(), (std::vector<std::string>{"detached"}));
}

// Each restart flag is tried alone here. The test of a successful update sets both, and the one
// without a pid sets neither.
TEST_F(UpdaterRun, RestartFlagsMakeTheirArguments)
{
    // PARAMS holds the place of the parameter path, which depends on the temporary folder and is
    // filled in for both the logged command and the received arguments.
    struct Row {
        bool params;
        bool headless;
        std::string command;  // after the install path's closing quote
        std::vector<std::string> received;
    } rows[] = {
        {false, true, " --args --headless", {"--headless", "detached"}},
        {true, false, " --args \"PARAMS\"", {"PARAMS", "detached"}},
    };
    for (const Row& row : rows) {
        // The run before has replaced the bundle and left its log and relaunch record. They are
        // removed so that this row cannot pass on the results of the previous one.
        fs::remove_all(fInstalled);
        fs::remove_all(fLogs);
        fs::remove(fRecord);
        MakeAppliBundle(fInstalled, "old");
        MakeAppliBundle(fUpdate, "new");
        const std::string params = (fTemp.Path() / "restart.4DLink").string();
        std::vector<std::string> arguments = {"--log-dir=" + fLogs.string()};
        if (row.params)
            arguments.push_back("--restart-params=" + params);
        if (row.headless)
            arguments.push_back("--restart-headless");
        arguments.push_back(fInstalled.string());
        arguments.push_back(fUpdate.string());
        const RunResult result = RunProgram(arguments, Options());
        EXPECT_EQ(result.status, 0) << row.command;
        // For the second row this gives: Restarting installed application (open -a "<installed>"
        // --args "<params>")... It is searched for as plain text, so nothing is escaped here.
        std::string command = "Restarting installed application (open -a \"" + fInstalled.string() + "\"" +
                              std::regex_replace(row.command, std::regex("PARAMS"), params) + ")...";
        const std::vector<std::string> messages = Messages(LogLines(fLogs));
        EXPECT_NE(std::find(messages.begin(), messages.end(), command), messages.end()) << command;
        std::vector<std::string> received;
        for (const std::string& text : row.received)
            received.push_back(text == "PARAMS" ? params : text);
        EXPECT_EQ(RelaunchArguments(), received) << row.command;
    }
}

TEST_F(UpdaterRun, BackupNamesPassOverEarlierBackups)
{
    // Whatever stands at a backup name takes it: an earlier backup, a plain
    // file, a link that leads nowhere.
    enum Kind { kBundle, kFile, kDanglingLink };
    // The first free number is taken. With a dangling link at 0001 and a plain file at 0002, the
    // backup becomes Appli_old0003.app. A name without an extension gets the number at its end:
    // Appli becomes Appli_old0001.
    struct Row {
        std::string installed;
        std::vector<std::pair<std::string, Kind>> present;
        std::string backup;
    } rows[] = {
        {"Appli.app", {}, "Appli_old0001.app"},
        {"Appli.app", {{"Appli_old0001.app", kBundle}}, "Appli_old0002.app"},
        {"Appli.app", {{"Appli_old0001.app", kBundle}, {"Appli_old0002.app", kBundle}}, "Appli_old0003.app"},
        {"Appli.app", {{"Appli_old0001.app", kFile}}, "Appli_old0002.app"},
        {"Appli.app", {{"Appli_old0001.app", kDanglingLink}, {"Appli_old0002.app", kFile}}, "Appli_old0003.app"},
        {"Appli", {}, "Appli_old0001"},
    };
    for (const Row& row : rows) {
        // A new folder for each row, so that backups and other leftovers of one case cannot take a
        // name in the next.
        TempFolder temp;
        const fs::path installed = temp.Path() / row.installed;
        const fs::path update = temp.Path() / "new" / row.installed;
        MakeAppliBundle(installed, "old");
        MakeAppliBundle(update, "new");
        for (const auto& [name, kind] : row.present) {
            if (kind == kBundle)
                MakeAppliBundle(temp.Path() / name, "earlier");
            else if (kind == kFile)
                WriteWholeFile(temp.Path() / name, "a file");
            else
                fs::create_symlink("nowhere", temp.Path() / name);
        }
        const TreeSnapshot before = Snapshot(installed);
        // Each case has a Trash of its own, where the backup ends.
        RunOptions options = Options();
        // The value of the first environment entry is the folder that holds Trash/files. It is
        // replaced by position, so this depends on the order in which Options() lists its entries.
        options.environment[0].second = (temp.Path() / "data").string();
        const RunResult result = RunProgram({"--silent", installed.string(), update.string()}, options);
        EXPECT_EQ(result.status, 0) << row.backup;
        // Finding the old tree under the expected name in the Trash proves the choice of the
        // number, since the backup keeps its name when it is moved there.
        EXPECT_EQ(Difference(before, Snapshot(temp.Path() / "data" / "Trash" / "files" / row.backup)), "")
            << row.backup;
        // What already stood at a backup name must survive. symlink_status looks at the link
        // itself, whereas exists() on the path would follow the dangling link and report it as
        // absent.
        for (const auto& [name, kind] : row.present)
            EXPECT_TRUE(fs::exists(fs::symlink_status(temp.Path() / name))) << name;
    }
}

// The rows fall into two groups: input refused before the swap begins, and pairs of folders that
// the swap itself refuses. In both, the status is 2, the installed tree is unchanged and nothing
// is relaunched.
TEST_F(UpdaterRun, EachFailingStageKeepsTheInstalledBundle)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    // A whole bundle inside the installed one.
    const fs::path nested = fInstalled / "Contents" / "Resources" / "Inner.app";
    // Made before the snapshot below, so that the inner bundle counts as part of the tree that
    // must stay unchanged.
    MakeAppliBundle(nested, "inner", 1);
    const TreeSnapshot before = Snapshot(fInstalled);
    const fs::path folderInfo = fTemp.Path() / "info-folder";
    fs::create_directories(folderInfo);
    const fs::path notJSON = fTemp.Path() / "not-json.json";
    WriteWholeFile(notJSON, "{ this is not JSON");
    const fs::path noPlatform = fTemp.Path() / "no-platform.json";
    // Valid JSON in which the platform key is present but holds a number instead of text, which
    // has to fail like a missing one.
    WriteWholeFile(noPlatform, R"({"ServerPlatform": 12, "BuildIPAdress": "10.0.0.1"})");
    const fs::path arrayRoot = fTemp.Path() / "array.json";
    // The object inside would do by itself. What is wrong is the array around it.
    WriteWholeFile(arrayRoot, R"([{"ServerPlatform": "Linux"}])");
    const std::string a = fInstalled.string();
    const std::string b = fUpdate.string();
    struct Row {
        std::string name;
        std::vector<std::string> arguments;
        bool reachesSwap;  // the swap itself refuses the bundles
    } rows[] = {
        {"no installed bundle", {(fTemp.Path() / "Absent.app").string(), b}, false},
        {"no update", {a, (fTemp.Path() / "Absent.app").string()}, false},
        {"same folder", {a, a}, true},
        {"update inside the installed bundle", {a, nested.string()}, true},
        {"client information not JSON", {"--client-info=" + notJSON.string(), a, b}, false},
        {"client information without platform", {"--client-info=" + noPlatform.string(), a, b}, false},
        {"client information not an object", {"--client-info=" + arrayRoot.string(), a, b}, false},
        {"client information missing", {"--client-info=" + (fTemp.Path() / "none.json").string(), a, b}, false},
    };
    for (const Row& row : rows) {
        // Each row needs a log of its own, because the messages are searched for a line that must
        // be absent in some rows. The bundles are not made again, as no row may change them.
        fs::remove_all(fLogs);
        std::vector<std::string> arguments = {"--silent", "--log-dir=" + fLogs.string()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const RunResult result = RunProgram(arguments, Options());
        EXPECT_EQ(result.status, 2) << row.name;
        EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "") << row.name;
        // The record is written when the application is relaunched, so its absence shows that no
        // restart took place.
        EXPECT_FALSE(fs::exists(fRecord)) << row.name;
        EXPECT_FALSE(fs::exists(fTemp.Path() / "Appli_old0001.app")) << row.name;
        const std::vector<std::string> messages = Messages(LogLines(fLogs));
        EXPECT_EQ(MissingInOrder(messages, {"Updater starting - .+", "Update failed - .+"}), "") << row.name;
        // An exact comparison with the message, so the dots are not escaped as they are in the
        // patterns given to MissingInOrder.
        const bool swapped = std::find(messages.begin(), messages.end(),
                                       "Proceeding with up-to-date application install...") != messages.end();
        EXPECT_EQ(swapped, row.reachesSwap) << row.name;
        if (row.reachesSwap) {
            EXPECT_EQ(MissingInOrder(messages, {"Up-to-date application install failed", "Update failed - .+"}), "")
                << row.name;
        }
        EXPECT_EQ(std::find(messages.begin(), messages.end(), "Proceeding with up-to-date application restart..."),
                  messages.end())
            << row.name;
        EXPECT_EQ(result.err, "") << row.name;
    }
    // A client-information path naming a folder is passed over.
    const RunResult passed = RunProgram({"--silent", "--client-info=" + folderInfo.string(), a, b}, Options());
    // This run really installs the update, so it has to come after the loop, whose rows rely on
    // the old bundle.
    EXPECT_EQ(passed.status, 0);
}

// Sets or clears the immutable flag of a folder: it can then not be
// renamed, even by root. False when the file system has no such flag.
bool SetImmutable(const fs::path& folder, bool immutable)
{
    // O_DIRECTORY makes the call fail for anything but a folder. The flags are read and written
    // through this descriptor.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The set call replaces all flags at once. The present ones are therefore read first and just
    // the immutable bit is changed, which keeps the others as they were.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Linux also refuses this change to a process without the capability for it, even where
        // the file system knows the flag. The tests then get false and are skipped.
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// One line of the status file of a process's main thread ("State:",
// "voluntary_ctxt_switches:"), without its name.
std::string MainThreadStatus(pid_t pid, const std::string& field)
{
    // Read as a stream: the system gives its files no size.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    // The name must stand at the very start of the line. A search anywhere in it would also find
    // "voluntary_ctxt_switches:" within "nonvoluntary_ctxt_switches:". The result keeps the blank
    // space after the colon.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0)
            return line.substr(field.size());
    }
    // Reached when the field is absent or the process is gone and its file cannot be opened.
    // MainThreadRests then finds no state and returns false.
    return std::string();
}

// Whether the main thread of the process waits, and has not woken up
// between two looks: the pause before a retry, not a passing lock.
bool MainThreadRests(pid_t pid)
{
    // The kernel raises this count each time the thread gives up the processor to wait. An equal
    // count 50 ms later means that the thread is still in the same sleep, while two looks at the
    // state alone could fall into two different short sleeps.
    const std::string switches = MainThreadStatus(pid, "voluntary_ctxt_switches:");
    // The value looks like "S (sleeping)". The capital letter is the state code, and a running
    // thread shows "R (running)", which has none.
    if (MainThreadStatus(pid, "State:").find('S') == std::string::npos)
        return false;
    ::usleep(50000);
    return MainThreadStatus(pid, "State:").find('S') != std::string::npos &&
           MainThreadStatus(pid, "voluntary_ctxt_switches:") == switches;
}

// Status 2 although the new bundle is in place: once a rename has failed, the run counts as failed
// even if a later try succeeds. No relaunch follows and the backup stays beside the bundle.
TEST_F(UpdaterRun, ARenameThatSucceedsOnARetryInstallsButReportsTheRunAsFailed)
{
    fInstalled = fTemp.Path() / "apps" / "Appli.app";
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    // The flag has to be set after the bundle is written and recorded, since an immutable folder
    // takes no new entries.
    if (!SetImmutable(fInstalled, true))
        GTEST_SKIP() << "no immutable flag on this file system";
    // The first rename fails; the flag goes once the update is copied beside
    // the bundle and the updater rests before its first retry.
    const fs::path staged = fInstalled.parent_path() / ".Appli.app.vmo-update" / "Appli.app";
    RunOptions options = Options();
    bool released = false;
    // The copy must exist and the main thread must be at rest before the flag is cleared. Cleared
    // sooner, the first rename could succeed and no retry would happen. If clearing fails,
    // released stays false and the next call tries again.
    options.killWhen = [&](pid_t pid) {
        if (!released && fs::exists(staged) && MainThreadRests(pid))
            released = SetImmutable(fInstalled, false);
        return false;
    };
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, options);
    // Comes before any check that could end the test, because the temporary folder cannot be
    // removed while the flag is set. Where the hook has already cleared it, this changes nothing.
    SetImmutable(fInstalled, false);
    // Without this, a run in which the flag was never cleared would be judged by checks meant for
    // a retry that succeeds.
    ASSERT_TRUE(released);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(Difference(before, Snapshot(fTemp.Path() / "apps" / "Appli_old0001.app")), "");
    EXPECT_FALSE(fs::exists(fRecord));
    // The errors are logged after the message of the failed stage, code 100 ahead of code 11.
    EXPECT_EQ(MissingInOrder(
                  Messages(LogLines(fLogs)),
                  {"Proceeding with up-to-date application install\\.\\.\\.", "Up-to-date application install failed",
                   ".*Error code: 100 \\(UPOT\\).*", ".*Error code: 11 \\(UPOT\\).*", "Update failed - .+"}),
              "");
}

// Here the flag stays set for the whole run, so no try can succeed. The old bundle must remain and
// the staged copy must be gone.
TEST_F(UpdaterRun, WhenEveryRenameFailsTheCopyMadeBesideIsRemoved)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    if (!SetImmutable(fInstalled, true))
        GTEST_SKIP() << "no immutable flag on this file system";
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, Options());
    SetImmutable(fInstalled, false);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    // The full list of names: a leftover backup or staging folder would show up as one more entry.
    EXPECT_EQ(NamesIn(fTemp.Path()), (std::vector<std::string>{"Appli.app", "logs", "update"}));
    const std::vector<std::string> messages = Messages(LogLines(fLogs));
    // Four entries with code 11 are expected when no rename succeeds. The search is for plain
    // text, so the brackets are not escaped.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("Error code: 11 (UPOT)") != std::string::npos; }),
              4);
    EXPECT_EQ(MissingInOrder(messages, {"Up-to-date application install failed", ".*Error code: 100 \\(UPOT\\).*",
                                        "Update failed - .+"}),
              "");
}

// The swap is not undone when the relaunch fails: the new bundle stays installed, and the old one
// stays beside it instead of going to the Trash.
TEST_F(UpdaterRun, AFailedRelaunchKeepsTheBackupBesideTheNewBundle)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    RunOptions options = Options();
    // The second environment entry, again chosen by position, now names a folder that does not
    // exist, so the command that opens the application cannot be found there.
    options.environment[1].second = (fTemp.Path() / "no-open-here").string();
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(Difference(before, Snapshot(fTemp.Path() / "Appli_old0001.app")), "");
    // The error number and the exit status are left open as digits, so the test does not depend on
    // the values the system reports.
    EXPECT_EQ(MissingInOrder(Messages(LogLines(fLogs)),
                             {"Restarting installed application .+",
                              "Failed to restart updated application \\(returned error \\d+ - exit status \\d+\\)",
                              "Up-to-date application restart failed", ".*120.*", "Update failed - .+"}),
              "");
}

TEST_F(UpdaterRun, AFailedTrashDeletesTheBackupAndReportsTheRunAsFailed)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot update = Snapshot(fUpdate);
    // The Trash would lie below a plain file: it cannot be made.
    WriteWholeFile(fTemp.Path() / "plain", "x");
    RunOptions options = Options();
    // A folder cannot be created below a plain file, whatever rights the user has, so this fails
    // for root as well.
    options.environment[0].second = (fTemp.Path() / "plain" / "data").string();
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, options);
    // The Trash comes after the relaunch. The new bundle is therefore installed and running its
    // course when the failure occurs, and the status is the sign of it.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    // Unlike after a failed relaunch, the backup is deleted here and not left beside the new
    // bundle.
    EXPECT_FALSE(fs::exists(fTemp.Path() / "Appli_old0001.app"));
    EXPECT_EQ(RelaunchArguments(), (std::vector<std::string>{"detached"}));
    EXPECT_EQ(MissingInOrder(Messages(LogLines(fLogs)), {"Up-to-date application restarted", "Update failed - .+"}),
              "");
}

TEST_F(UpdaterRun, ACopyFailureRollsBack)
{
    MakeAppliBundle(fInstalled, "old", 30);
    MakeAppliBundle(fUpdate, "new", 30);
    // One file of the update is larger than the run may write.
    WriteWholeFile(fUpdate / "Contents" / "Resources" / "group3" / "large.bin", std::string(256 * 1024, 'L'));
    const TreeSnapshot before = Snapshot(fInstalled);
    RunOptions options = Options();
    // The large file has 262144 bytes against a limit of 65536, so its copy must fail. The log is
    // written by the same run and has to stay below the limit, since its messages are checked
    // afterwards.
    options.fileSizeLimit = 64 * 1024;
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), fInstalled.string(), fUpdate.string()}, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    // Nothing else is left beside it: no backup, no part of a copy.
    EXPECT_EQ(NamesIn(fTemp.Path()), (std::vector<std::string>{"Appli.app", "logs", "update"}));
    const std::vector<std::string> messages = Messages(LogLines(fLogs));
    // The rollback is logged between the start of the install and the report of its failure.
    EXPECT_EQ(MissingInOrder(messages, {"Proceeding with up-to-date application install\\.\\.\\.",
                                        "Rolling back up-to-date application install",
                                        "Up-to-date application install failed", "Update failed - .+"}),
              "");
    EXPECT_FALSE(fs::exists(fRecord));
}

// The same failure, an absent update, is used for three runs. It occurs before the swap, so the
// installed bundle can serve all of them.
TEST_F(UpdaterRun, TheFailureAlertNeverWaitsWithoutADisplayAndSilentHidesIt)
{
    MakeAppliBundle(fInstalled, "old");
    const std::string missing = (fTemp.Path() / "Absent.app").string();
    // Not silent: the alert is written out, answered at once, and names the
    // run's first log file.
    const RunResult shown = RunProgram({"--log-dir=" + fLogs.string(), fInstalled.string(), missing}, Options());
    EXPECT_EQ(shown.status, 2);
    // A wide limit that is there to catch an alert waiting for an answer, not to measure speed.
    EXPECT_LT(shown.seconds, 10.0);
    fs::path logFile;
    // Called for the path it stores in logFile. The lines themselves are not needed.
    LogLines(fLogs, &logFile);
    EXPECT_NE(shown.err.find("Alert: "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("More information is available in the log file '" + logFile.string() + "'"),
              std::string::npos)
        << shown.err;
    EXPECT_NE(shown.err.find("Buttons: No (default), Yes"), std::string::npos) << shown.err;

    // Silent: no alert.
    const RunResult silent = RunProgram({"--silent", fInstalled.string(), missing}, Options());
    EXPECT_EQ(silent.status, 2);
    EXPECT_EQ(silent.err.find("Alert: "), std::string::npos) << silent.err;

    // Without a log file the alert has no hint.
    const RunResult noLog = RunProgram({fInstalled.string(), missing}, Options());
    EXPECT_NE(noLog.err.find("Alert: "), std::string::npos) << noLog.err;
    EXPECT_EQ(noLog.err.find("More information"), std::string::npos) << noLog.err;
}

// Both bundles are valid, so the log folder alone stops the run. With no log to hold the reason,
// the alert appears despite the silent option.
TEST_F(UpdaterRun, AFailedLogSetUpSkipsTheUpdateAndAlertsEvenWhenSilent)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    WriteWholeFile(fTemp.Path() / "plain", "x");
    // The log folder would lie below a plain file and cannot be created.
    const RunResult result = RunProgram(
        {"--silent", "--log-dir=" + (fTemp.Path() / "plain" / "logs").string(), fInstalled.string(), fUpdate.string()},
        Options());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    EXPECT_NE(result.err.find("Alert: "), std::string::npos) << result.err;
    // No relaunch record: the program stops at the log and does not go on without one.
    EXPECT_FALSE(fs::exists(fRecord));
}

}  // namespace
}  // namespace vemo::test
