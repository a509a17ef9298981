// The updater's command line: its options, the two positional bundle paths
// and what they become in the engine's fields.

#include <vector>

#include "toolbox/logging/VCommandLineParser.h"
#include "updater/VUpdateEngine.h"

namespace vemo {

namespace {

// Turns the command line into the engine fields that the run later reads. DoParseCommandLine
// declares the options against local variables and fields, lets the parser fill them, merges the
// positional paths with the matching options, and only then converts the texts into paths. Both
// bundle paths must be known by the end, from options, positional arguments or both; otherwise the
// result is kCommandLineError and the path fields are not assigned.
const char* const kMessageNotEnough = "not enough arguments from the command line (required <dest> <src>)\n";
const char* const kMessageTooMany = "two many arguments from the command line";
const char* const kMessageOutdatedMismatch = "mismatched value for option --outdated-app\n";
const char* const kMessageUpToDateMismatch = "mismatched value for option --uptodate-app\n";

// An empty option text takes the positional argument; a given one must name
// the same path, letter case and diacritics aside.
bool MatchPositional(VString& optionText, const VString& positional)
{
    // The texts are compared as typed, before any final '/' is added: "/Apps/A.app" matches
    // "/apps/a.app" but not "/Apps/A.app/".
    if (optionText.IsEmpty()) {
        optionText = positional;
        return true;
    }
    return optionText.EqualToString(positional, false);
}

}  // namespace

void VUpdateEngine::FixFolderPathSpec(const VString& text, FilePathStyle style, VFilePath& path)
{
    // An empty text gives a cleared path rather than the root folder "/", which appending the
    // slash would produce.
    if (text.IsEmpty()) {
        path.Clear();
        return;
    }
    VString folder(text);
    // The final '/' marks the path as a folder: "/Apps/A.app" becomes "/Apps/A.app/", and a text
    // that already ends in one is left as it is.
    if (!folder.EndsWithRawString(VString("/")))
        folder.AppendUniChar(u'/');
    path.FromFullPath(folder, style);
}

int VUpdateEngine::DoParseCommandLine(VCommandLineParser& parser)
{
    VString installPath;
    VString restartParams;
    VString callerLog;
    VString logDir;
    VString clientInfo;
    VString outdatedApp;
    VString upToDateApp;
    std::vector<VString> positional;
    bool version = false;

    parser.AddParagraph(VString("\nOstra Updater\n\t\tUpdates an existing Ostra application residing at <path of app "
                                "to update> using \t\tnewer versions tored <path of update>\n\n"));
    // These values stand when the options are not given; a negative pid makes _WaitForPidToQuit
    // return at once without waiting.
    fCallerPid = -1;
    fSilent = false;
    parser.DeclareOption(0, VString("pid"), VString("Wait for the caller's pid"), fCallerPid);
    // Silences only the failure alert; DoRun turns it off again when the log could not be started,
    // so that the failure is still shown somewhere.
    parser.DeclareOption(
        0, VString("silent"),
        VString("ensure that no message is displayed in case of error. Errors are still logged though"), fSilent);
    parser.DeclareOption(
        0, VString("install-path"),
        VString("indicates where the updated app should be installed instead of <path of app to update>."),
        installPath);
    parser.DeclareOption(0, VString("restart-params"),
                         VString("indicates the full path to the OstraLink \t\tfile that will be passed back to the "
                                 "restarted application. This does not \t\tapply if the application is started as a "
                                 "service"),
                         restartParams);
    parser.DeclareOption(0, VString("caller-log"), VString("Restart params"), callerLog);
    parser.DeclareOption(0, VString("log-dir"),
                         VString("specifies a folder for the updater where log file should be written"), logDir);
    parser.DeclareOption(0, VString("client-info"),
                         VString("path of the client customization file. Using this \t\toption IMPLIES that "
                                 "application is a Ostra-based client, which incurs special processing."),
                         clientInfo);
    parser.DeclareOption(0, VString("outdated-app"), VString("Outdated application bundle path"), outdatedApp);
    parser.DeclareOption(0, VString("uptodate-app"), VString("Up-to-date application bundle path"), upToDateApp);
    // Collects the arguments that belong to no option, in the order given: the outdated bundle
    // first, then the up-to-date one.
    parser.DeclarePositionalOption(positional);
    fRestartHeadless = false;
    parser.DeclareOption(0, VString("restart-headless"), VString("Restart the application in headless mode."),
                         fRestartHeadless);
    parser.AddParagraph(VString("\nHelp:\n"));
    parser.DeclareOption(0, VString("version"), VString("Print the version and exits"), version);

    // The declared variables hold their final values only after this call.
    const int parsed = parser.Parse();
    // Handled before the path checks, so --version works without any bundle path.
    if (parsed == kCommandLineGoOn && version) {
        VCommandLineParser::Print(GetProductVersion());
        return kCommandLineStop;
    }
    if (parsed != kCommandLineGoOn)
        return parsed;

    // A single path is refused, but none at all is accepted here, since both bundles may come from
    // their options.
    if (positional.size() == 1) {
        VCommandLineParser::PrintArgumentError(VString(kMessageNotEnough));
        return kCommandLineError;
    }
    if (positional.size() >= 3) {
        VCommandLineParser::PrintArgumentError(VString(kMessageTooMany));
        return kCommandLineError;
    }
    if (positional.size() == 2) {
        // The result is kept instead of returning at once, so that a mismatch in the second path
        // is reported in the same run.
        const bool outdatedMatches = MatchPositional(outdatedApp, positional[0]);
        if (!outdatedMatches)
            VCommandLineParser::PrintArgumentError(VString(kMessageOutdatedMismatch));
        if (!MatchPositional(upToDateApp, positional[1])) {
            VCommandLineParser::PrintArgumentError(VString(kMessageUpToDateMismatch));
            return kCommandLineError;
        }
        if (!outdatedMatches)
            return kCommandLineError;
    }
    // No return yet: when both paths are missing, both messages are printed before the error is
    // returned.
    if (upToDateApp.IsEmpty())
        VCommandLineParser::PrintArgumentError(VString(kMessageUpToDateMismatch));
    if (outdatedApp.IsEmpty()) {
        VCommandLineParser::PrintArgumentError(VString(kMessageOutdatedMismatch));
        return kCommandLineError;
    }
    if (upToDateApp.IsEmpty())
        return kCommandLineError;

    FixFolderPathSpec(outdatedApp, FPS_POSIX, fOutdatedAppPath);
    FixFolderPathSpec(upToDateApp, FPS_POSIX, fUpToDateAppPath);
    fInstallPath = fOutdatedAppPath;
    // This names a file, so it gets no final '/'. A cleared path makes _BuildRelaunchCommand leave
    // it out of the relaunch arguments.
    if (restartParams.IsEmpty())
        fRestartParamsFilePath.Clear();
    else
        fRestartParamsFilePath.FromFullPath(restartParams, FPS_POSIX);
    // Only whether a text was given matters, not what it says. When set, _ApplyUpdate prints one
    // "waitquit,-1" line for the caller and then points the standard streams at /dev/null.
    fCallerLog = !callerLog.IsEmpty();
    // Without a log folder the path is cleared, and _InitLog then returns without an error, so the
    // update goes on with no log file.
    FixFolderPathSpec(logDir, FPS_POSIX, fLogFolderPath);
    // A valid file path here is what makes _ApplyUpdate treat the update as a client build.
    if (!clientInfo.IsEmpty())
        fClientInfoFilePath.FromFullPath(clientInfo, FPS_POSIX);
    return kCommandLineGoOn;
}

}  // namespace vemo
