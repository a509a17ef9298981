// The updater's start-up and command line, through the built program: the
// version, every rejection with its message and status, and what the
// options do to a run.

#include "tests/updater/UpdaterFixture.h"

namespace vemo::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UpdaterCommandLine : public UpdaterTest {};

TEST_F(UpdaterCommandLine, VersionIsPrintedAloneAndWritesNoLog)
{
    // The program inside a bundle of its own, whose Info.plist holds the
    // version.
    const fs::path program =
        MakeBundle(fTemp.Path() / "Updater.app", PlistString("CFBundleShortVersionString", "19.4.2"), "updater",
                   VEMO_UPDATER_PROGRAM);
    RunOptions options = Options();
    options.program = program.string();

    const RunResult alone = RunProgram({"--version"}, options);
    EXPECT_EQ(alone.status, 0);
    // Compared whole: the version and one line end, with nothing else on standard output.
    EXPECT_EQ(alone.out, "19.4.2\n");

    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    // Without --version these arguments would ask for a logged update of two existing bundles. The
    // option takes precedence, so the log folder is not even created.
    const RunResult withOthers = RunProgram({"--version", "--log-dir=" + fLogs.string(), "--pid=1", fInstalled.string(),
                                      fUpdate.string()},
                                     options);
    EXPECT_EQ(withOthers.status, 0);
    EXPECT_EQ(withOthers.out, "19.4.2\n");
    EXPECT_FALSE(fs::exists(fLogs));
    EXPECT_TRUE(fs::exists(fInstalled / "Contents" / "Info.plist"));
}

TEST_F(UpdaterCommandLine, RejectionsGiveTheirMessageAndStatusOneAndRunNothing)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    // Taken once for all rows, since no rejected command line may change the bundle.
    const TreeSnapshot before = Snapshot(fInstalled);
    const std::string a = fInstalled.string();
    const std::string b = fUpdate.string();
    const std::string logs = "--log-dir=" + fLogs.string();
    // With no bundles at all, the up-to-date option is reported before the outdated one; when both
    // options contradict the positional arguments, the order is reversed. One option without its
    // counterpart and without positional arguments is reported as a mismatch of the absent one.
    // The texts are compared whole, so message order and blank lines count.
    struct Row {
        std::vector<std::string> arguments;
        std::string stderrText;  // empty: the parser's own message
    } rows[] = {
        {{}, "mismatched value for option --uptodate-app\n\nmismatched value for option --outdated-app\n\n"},
        {{logs, a}, "not enough arguments from the command line (required <dest> <src>)\n\n"},
        {{logs, a, b, b}, "two many arguments from the command line\n"},
        {{logs, "--outdated-app=/elsewhere/Appli.app", a, b}, "mismatched value for option --outdated-app\n\n"},
        {{logs, "--uptodate-app=/elsewhere/Appli.app", a, b}, "mismatched value for option --uptodate-app\n\n"},
        {{logs, "--outdated-app=/x.app", "--uptodate-app=/y.app", a, b},
         "mismatched value for option --outdated-app\n\nmismatched value for option --uptodate-app\n\n"},
        {{logs, "--outdated-app=" + a}, "mismatched value for option --uptodate-app\n\n"},
        {{logs, "--uptodate-app=" + b}, "mismatched value for option --outdated-app\n\n"},
        {{logs, "--pid"}, ""},
        {{logs, "--pid=twelve", a, b}, ""},
        {{logs, "--no-such-option", a, b}, ""},
    };
    for (const Row& row : rows) {
        // The joined arguments only label a failure, to tell which row it came from.
        std::string text;
        for (const std::string& argument : row.arguments)
            text += argument + " ";
        const RunResult result = RunProgram(row.arguments, Options());
        // Status 1 means the command line was refused. A run that starts and then fails gives 2,
        // as the test with a relative path shows.
        EXPECT_EQ(result.status, 1) << text;
        // The wording of the parser's own messages is not fixed here; such rows only require that
        // something was printed.
        if (!row.stderrText.empty())
            EXPECT_EQ(result.err, row.stderrText) << text;
        else
            EXPECT_FALSE(result.err.empty()) << text;
        EXPECT_FALSE(fs::exists(fLogs)) << text;
        EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "") << text;
        EXPECT_FALSE(fs::exists(fRecord)) << text;
    }
}

TEST_F(UpdaterCommandLine, BundleOptionsAndPositionalArgumentsAgreeIgnoringCase)
{
    const fs::path installed = fTemp.Path() / "Appli.app";
    MakeAppliBundle(installed, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot update = Snapshot(fUpdate);
    std::string upper = installed.string();
    // "Appli.app" has nine characters, so only the bundle's name changes case and the folders
    // above it keep theirs. The bundle's name set above must keep that length for this to hold.
    upper.replace(upper.size() - 9, 9, "APPLI.APP");
    // The option names the real path; the positional one differs in case.
    const RunResult result = RunProgram({"--outdated-app=" + installed.string(), "--uptodate-app=" + fUpdate.string(),
                                  "--install-path=/nowhere/at/all.app", upper, fUpdate.string()},
                                 Options());
    EXPECT_EQ(result.status, 0) << result.err;
    // The new content is at the path the option named, although the positional argument spelled it
    // differently. The --install-path value is accepted but does not redirect the install.
    EXPECT_EQ(Difference(update, Snapshot(installed)), "");
    EXPECT_FALSE(fs::exists("/nowhere/at/all.app"));
}

TEST_F(UpdaterCommandLine, BundleOptionsAloneAndALogFolderWithoutFinalSlash)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    // Here each value is an argument of its own instead of following an equals sign. The log
    // folder is two levels deep and neither level is made by the test, so the program has to
    // create both.
    const RunResult result = RunProgram({"--outdated-app", fInstalled.string(), "--uptodate-app", fUpdate.string(),
                                  "--log-dir", (fLogs / "deeper").string()},
                                 Options());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(LogLines(fLogs / "deeper").empty());
}

TEST_F(UpdaterCommandLine, APathThatIsNotAbsoluteIsAMissingBundle)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    const RunResult result =
        RunProgram({"--silent", "--log-dir=" + fLogs.string(), "relative/Appli.app", fUpdate.string()}, Options());
    // The relative path gets past the command-line checks, so the status is 2 and not 1. The run
    // then fails without touching the installed bundle.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
}

}  // namespace
}  // namespace vemo::test
