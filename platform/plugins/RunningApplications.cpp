/*
 * Lists the calling user's running processes as applications and acts on them. Each process is
 * described from the bundle its executable lies in or, failing that, from a desktop entry that
 * names its program. Nothing is cached: each listing reads the process table and the desktop
 * folders anew, so a result is a snapshot and a process may have ended since. Signals therefore
 * carry the recorded start time along with the pid, while window requests and icons are handed on
 * to other modules.
 */
#include "platform/plugins/RunningApplications.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/Bundle.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/plugins/ApplicationIcon.h"
#include "platform/plugins/WindowManager.h"

namespace vemo::platform {

namespace {

// What is kept of one .desktop file. The id comes from the file's place under its folder, not from
// its content.
struct DesktopEntry {
    std::string id;
    std::string name;
    std::string program;  // the first word of Exec
    std::string icon;
};

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folders that hold desktop entries, most important first.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        folders.push_back(std::string(dataHome) + "/applications");
    else if (home && *home == '/')
        folders.push_back(std::string(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    // Empty and relative parts are skipped: "/a::b:/c" gives /a/applications and /c/applications.
    // The bound includes the size, so a trailing colon leads to one last empty part and then ends
    // the loop.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir + "/applications");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return folders;
}

// No real desktop entry comes near this size.
constexpr size_t kLargestDesktopEntry = size_t{1} << 20;

bool ReadDesktopEntry(const std::string& path, DesktopEntry& entry)
{
    std::string content;
    if (!ReadRegularFile(path, kLargestDesktopEntry, content))
        return false;
    std::istringstream file(content);
    bool inEntry = false;
    bool hidden = false;
    std::string exec;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] == '[') {
            // Only keys of the main group count; other groups, such as those for actions, may have
            // a Name and an Exec of their own.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        // The first Name is kept, whereas a later Icon or Exec replaces an earlier one. Translated
        // names such as "Name[de]=" do not match the prefix.
        if (line.rfind("Name=", 0) == 0 && entry.name.empty())
            entry.name = line.substr(5);
        else if (line.rfind("Icon=", 0) == 0)
            entry.icon = line.substr(5);
        else if (line.rfind("Exec=", 0) == 0)
            exec = line.substr(5);
        else if (line == "Hidden=true")
            hidden = true;
    }
    if (hidden || exec.empty())
        return false;
    // The program is the first word, quoted or not.
    if (exec[0] == '"') {
        // For "/opt/my app/run" in quotes the closing quote is at 16, so the 15 characters from 1
        // on are taken, space included. Without a closing quote the rest of the line is the
        // program.
        const size_t close = exec.find('"', 1);
        entry.program = exec.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        entry.program = exec.substr(0, exec.find(' '));
    }
    // Describe looks at the first character of the program, so an entry without one must not get
    // into the map.
    return !entry.program.empty();
}

void CollectDesktopEntries(const std::string& folder, const std::string& prefix, int depth,
                           std::map<std::string, DesktopEntry>& byId)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // The names are gathered and the folder closed before any subfolder is entered, so the
    // recursion holds one directory open at a time.
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(dir))
        names.emplace_back(item->d_name);
    ::closedir(dir);
    constexpr std::string_view kSuffix = ".desktop";
    for (const std::string& name : names) {
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
            const std::string id = prefix + name.substr(0, name.size() - kSuffix.size());
            DesktopEntry entry;
            // The first folder that holds an ID wins.
            if (!byId.count(id) && ReadDesktopEntry(path, entry)) {
                entry.id = id;
                byId.emplace(id, std::move(entry));
            }
        } else if (depth < 3) {
            // Subfolders become part of the ID: kde/foo.desktop has the ID "kde-foo". Other files
            // come here too and end at the failed opendir. The depth limit of three levels also
            // stops links that lead back to a parent folder.
            CollectDesktopEntries(path, prefix + name + "-", depth + 1, byId);
        }
    }
}

class SystemRegistry : public ApplicationRegistry {
public:
    std::vector<RunningApplication> List() override
    {
        std::vector<RunningApplication> apps;
        std::vector<int> pids;
        if (!ListProcessIDs(pids))
            return apps;
        // Read once for the whole listing, as it walks every application folder.
        const auto entries = DesktopEntries();
        const unsigned user = CurrentUserID();
        for (const int pid : pids) {
            RunningApplication app;
            if (Describe(pid, entries, app) && OwnerOf(pid) == user)
                apps.push_back(std::move(app));
        }
        return apps;
    }

    std::optional<RunningApplication> Current() override
    {
        RunningApplication app;
        if (!Describe(static_cast<int>(::getpid()), DesktopEntries(), app))
            return std::nullopt;
        return app;
    }

    std::optional<std::string> FindBundle(std::string_view identifier) override
    {
        // Finds running applications only, and among them only those in a bundle; with several of
        // the same identifier, the first in process order wins.
        for (const RunningApplication& app : List())
            if (!app.bundlePath.empty() && app.identifier == identifier)
                return app.bundlePath;
        return std::nullopt;
    }

    bool Terminate(const RunningApplication& app) override { return Signal(app, ProcessSignal::Terminate); }

    bool ForceTerminate(const RunningApplication& app) override { return Signal(app, ProcessSignal::Kill); }

    bool IsActive(const RunningApplication& app) override { return IsProcessActive(app.pid); }
    bool IsHidden(const RunningApplication& app) override { return IsProcessHidden(app.pid); }
    bool Activate(const RunningApplication& app) override { return ActivateProcess(app.pid); }
    bool Hide(const RunningApplication& app) override { return HideProcess(app.pid); }
    bool Show(const RunningApplication& app) override { return ShowProcess(app.pid); }

    std::optional<std::string> IconTiff(const RunningApplication& app) override
    {
        return EncodeIconAsTiff(app.iconPath);
    }

private:
    static unsigned OwnerOf(int pid)
    {
        ProcessIdentity identity;
        // A process whose identity cannot be read, perhaps because it has just ended, gets an ID
        // no real user has, so List drops it.
        return ReadProcessIdentity(pid, identity) ? identity.uid : ~0u;
    }

    static std::map<std::string, DesktopEntry> DesktopEntries()
    {
        std::map<std::string, DesktopEntry> byId;
        for (const std::string& folder : ApplicationFolders())
            CollectDesktopEntries(folder, "", 0, byId);
        return byId;
    }

    // Fills a fresh app for one process and fails only when its identity or executable cannot be
    // read. A bundle takes precedence and ends the search. A process with neither bundle nor
    // desktop entry still succeeds, with a name but an empty identifier.
    static bool Describe(int pid, const std::map<std::string, DesktopEntry>& entries, RunningApplication& app)
    {
        ProcessIdentity identity;
        if (!ReadProcessIdentity(pid, identity) || !ReadProcessExecutable(pid, app.executablePath))
            return false;
        app.pid = pid;
        app.startTime = identity.startTime;
        std::string bundle;
        if (FindBundleFolder(app.executablePath, bundle)) {
            app.bundlePath = bundle;
            if (const auto info = PropertyList::ReadFile(bundle + "/Contents/Info.plist")) {
                app.identifier = info->GetString("CFBundleIdentifier").value_or("");
                app.name = info->GetString("CFBundleName").value_or("");
            }
            app.iconPath = BundleIconPath(bundle);
            if (app.name.empty()) {
                app.name = BaseName(bundle);
                // "Notes.app" becomes "Notes"; this relies on the bundle folder's name ending in
                // those four characters.
                app.name.resize(app.name.size() - 4);  // ".app"
            }
            return true;
        }
        // A desktop entry whose program is this executable, by its path or,
        // for a bare program name, by the executable's name.
        for (const auto& [id, entry] : entries) {
            // A bare "gedit" matches an executable of that name in any folder, while
            // "/usr/bin/gedit" matches that path alone. The map is sorted, so of several matches
            // the lowest ID wins.
            const bool matches = entry.program[0] == '/' ? entry.program == app.executablePath
                                                         : entry.program == BaseName(app.executablePath);
            if (matches) {
                app.identifier = id;
                app.name = entry.name;
                app.iconPath = DesktopIconPath(entry.icon);
                break;
            }
        }
        // Also reached when the matching desktop entry has no Name; the identifier and icon found
        // above then stay.
        if (app.name.empty() && !ReadProcessName(pid, app.name))
            app.name = BaseName(app.executablePath);
        return true;
    }

    static bool Signal(const RunningApplication& app, ProcessSignal signal)
    {
        // Only a process of the calling user, and only the one listed.
        const ProcessIdentity expected{CurrentUserID(), app.startTime};
        return SignalSameProcess(app.pid, expected, signal);
    }
};

}  // namespace

ApplicationRegistry& SystemApplications()
{
    // Built on the first call and kept until the program ends. It has no fields, so callers share
    // no state through it.
    static SystemRegistry registry;
    return registry;
}

}  // namespace vemo::platform
