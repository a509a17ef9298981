#pragma once
// What the end-to-end tests of the updater share: bundles made in a
// temporary folder, snapshots of whole trees (contents, modes and links) to
// compare byte for byte, and a runner of the built program with its own
// environment, its standard streams read back, and an optional file-size
// limit or kill time.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"
#include "tests/support/UnprivilegedUser.h"
#include "tests/support/WaitUntil.h"

namespace vemo::test {

namespace fs = std::filesystem;

// One item of a tree: its kind, its permission bits and its bytes (a link's
// target for a link).
struct TreeItem {
    char kind = 'f';  // 'f' file, 'd' folder, 'l' link
    unsigned mode = 0;
    std::string bytes;
    bool operator==(const TreeItem&) const = default;
};
using TreeSnapshot = std::map<std::string, TreeItem>;

// Every item below the root, by relative path; empty for no folder.
inline TreeSnapshot Snapshot(const fs::path& root)
{
    TreeSnapshot tree;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return tree;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0)
            continue;
        TreeItem item;
        item.mode = status.st_mode & 07777;
        if (S_ISLNK(status.st_mode)) {
            item.kind = 'l';
            item.bytes = fs::read_symlink(it->path(), error).string();
        } else if (S_ISDIR(status.st_mode)) {
            item.kind = 'd';
        } else {
            item.bytes = ReadWholeFile(it->path());
        }
        // Lexically: a link's own path, never where it leads.
        tree[it->path().lexically_relative(root).string()] = item;
    }
    return tree;
}

// The first difference between two snapshots, for a failure message; empty
// when they are equal.
inline std::string Difference(const TreeSnapshot& expected, const TreeSnapshot& actual)
{
    if (expected == actual)
        return std::string();
    for (const auto& [path, item] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            return "missing: " + path;
        if (!(found->second == item)) {
            std::ostringstream text;
            text << "differs: " << path << " (" << item.kind << " " << std::oct << item.mode << " " << std::dec
                 << item.bytes.size() << " bytes against " << found->second.kind << " " << std::oct
                 << found->second.mode << " " << std::dec << found->second.bytes.size() << " bytes)";
            return text.str();
        }
    }
    for (const auto& [path, item] : actual) {
        if (expected.find(path) == expected.end())
            return "unexpected: " + path;
    }
    return "differs";
}

// The stand-in application of the test bundles: it records its arguments in
// the file named by VEMO_OPEN_TEST_RECORD.
inline constexpr const char* kExecutableName = "Appli";

// The stand-in application's bundle at `bundle`. `variant` tells the two
// builds apart; `files` spreads that many resource files over a few folders,
// with a link and several modes among them.
inline void MakeAppliBundle(const fs::path& bundle, const std::string& variant, int files = 6,
                            unsigned executableMode = 0755)
{
    const fs::path executable = MakeBundle(
        bundle, PlistString("CFBundleExecutable", kExecutableName) + PlistString("CFBundleShortVersionString", variant),
        kExecutableName, VEMO_TEST_RECORDER);
    ::chmod(executable.c_str(), executableMode);
    for (int i = 0; i < files; ++i) {
        const fs::path file = bundle / "Contents" / "Resources" / ("group" + std::to_string(i % 7)) /
                              ("item " + std::to_string(i) + ".txt");
        WriteWholeFile(file, variant + " resource " + std::to_string(i) + "\n");
        ::chmod(file.c_str(), i % 3 == 0 ? 0600 : 0644);
    }
    std::error_code ignored;
    fs::create_symlink("Resources/group0", bundle / "Contents" / "Shortcut", ignored);
}

struct RunResult {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out;  // standard output
    std::string err;  // standard error
    double seconds = 0;
};

struct RunOptions {
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::optional<rlim_t> fileSizeLimit;                           // bytes, SIGXFSZ ignored
    std::optional<int> killAfterMilliseconds;                      // SIGKILL then
    // Asked every few milliseconds while the program runs, with its pid:
    // true sends SIGKILL at once.
    std::function<bool(pid_t)> killWhen;
    // Run as the unprivileged user of tests/support (not as root).
    bool unprivileged = false;
    std::string program = VEMO_UPDATER_PROGRAM;
};

// Runs the program with the arguments; both output streams are read while
// it runs.
inline RunResult RunProgram(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY")
            continue;
        bool replaced = false;
        for (const auto& [key, value] : options.environment)
            replaced = replaced || key == name;
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto& [key, value] : options.environment)
        environment.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    std::string program = options.program;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (options.unprivileged) {
            const gid_t groups[] = {kUnprivilegedGroup};
            if (::setgroups(1, groups) != 0 ||
                ::setresgid(kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) != 0 ||
                ::setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) != 0)
                ::_exit(126);
        }
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        int timeout = -1;
        if (options.killWhen && !killed) {
            if (options.killWhen(pid)) {
                ::kill(pid, SIGKILL);
                killed = true;
            } else {
                timeout = 2;
            }
        }
        if (options.killAfterMilliseconds && !killed) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            timeout = static_cast<int>(std::max<long long>(0, *options.killAfterMilliseconds - elapsed));
            if (timeout == 0) {
                ::kill(pid, SIGKILL);
                killed = true;
                timeout = -1;
            }
        }
        if (::poll(fds, 2, timeout) < 0)
            break;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::read(fd.fd, buffer, sizeof buffer);
            if (count <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
                --open;
            } else {
                (fd.fd == outPipe[0] ? result.out : result.err).append(buffer, static_cast<size_t>(count));
            }
        }
    }
    while (options.killWhen && !killed) {
        // The streams closed early (after "waitquit"): the program is still
        // watched until it ends.
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return result;
        }
        if (options.killWhen(pid)) {
            ::kill(pid, SIGKILL);
            killed = true;
        } else {
            ::usleep(2000);
        }
    }
    if (options.killAfterMilliseconds && !killed) {
        // The streams closed early (after "waitquit"): the kill still comes
        // at its instant.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed < *options.killAfterMilliseconds)
            ::usleep(static_cast<useconds_t>((*options.killAfterMilliseconds - elapsed) * 1000));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// The names in a folder, sorted: what a run left beside the bundle.
inline std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of the one log file in the folder (empty without one).
inline std::vector<std::string> LogLines(const fs::path& folder, fs::path* file = nullptr)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (file != nullptr)
            *file = entry.path();
        std::istringstream in(ReadWholeFile(entry.path()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

// The messages of the log lines, in order: what follows " - " of each line
// whose source carries the updater's signature, without the empty label
// list.
inline std::vector<std::string> Messages(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        if (line.find(".OTUP] ") == std::string::npos)
            continue;
        std::string message = line.substr(line.find(" - ") + 3);
        // The list of labelled attributes, empty for the updater's lines.
        if (message.size() >= 3 && message.compare(message.size() - 3, 3, " ()") == 0)
            message.resize(message.size() - 3);
        messages.push_back(message);
    }
    return messages;
}

// Whether the messages hold the expected ones in this order (others may lie
// between them); the first one missing otherwise.
inline std::string MissingInOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& wanted : expected) {
        const std::regex pattern(wanted);
        while (at < messages.size() && !std::regex_match(messages[at], pattern))
            ++at;
        if (at == messages.size())
            return wanted;
        ++at;
    }
    return std::string();
}

// A temporary folder with an installed bundle, its update, a log folder, a
// Trash of its own and a record file for the relaunched application.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fInstalled = fTemp.Path() / "Appli.app";
        fUpdate = fTemp.Path() / "update" / "Appli.app";
        fLogs = fTemp.Path() / "logs";
        fRecord = fTemp.Path() / "record";
        fDataHome = fTemp.Path() / "data";
    }

    // The environment of a run: the test's Trash, open program and record.
    RunOptions Options() const
    {
        RunOptions options;
        options.environment = {{"XDG_DATA_HOME", fDataHome.string()},
                               {"VEMO_OPEN_PROGRAM", VEMO_TEST_OPEN_PROGRAM},
                               {"VEMO_OPEN_TEST_RECORD", fRecord.string()}};
        return options;
    }

    fs::path Trashed(const std::string& name) const { return fDataHome / "Trash" / "files" / name; }

    // The arguments the relaunched application received, once it wrote them,
    // then "detached" or "attached".
    std::vector<std::string> RelaunchArguments() const
    {
        WaitUntil([&] { return fs::exists(fRecord); });
        std::vector<std::string> arguments;
        std::string record = ReadWholeFile(fRecord);
        size_t from = 0;
        for (size_t end; (end = record.find('\0', from)) != std::string::npos; from = end + 1)
            arguments.push_back(record.substr(from, end - from));
        // Then whether it leads a session of its own.
        if (from < record.size())
            arguments.push_back(record.substr(from));
        return arguments;
    }

    TempFolder fTemp;
    fs::path fInstalled, fUpdate, fLogs, fRecord, fDataHome;
};

}  // namespace vemo::test
