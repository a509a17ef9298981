/*
 * Shows an alert as a zenity child process, or as text on standard error where no dialog can run,
 * and turns the way it ends into one AlertAnswer. Show picks between an installed responder,
 * headless output and a dialog; for a dialog, a detached thread runs _Watch, which reads the
 * child's output to its end, reaps the child and decodes its exit status. Answers from every route
 * go through Answer, which keeps the first one, wakes the waiters and runs the handler. Each
 * alert's own mutex guards its answer, handler and process ID, while one process-wide mutex guards
 * the responder.
 */
#include "platform/Alert.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/FileQueries.h"

extern char** environ;

namespace vemo::platform {

namespace {

// The dialog program, by its absolute path: never looked up through PATH or
// the current folder.
constexpr const char* kDialogProgram = "/usr/bin/zenity";

// zenity's exit statuses.
constexpr int kDialogOK = 0;
constexpr int kDialogCancel = 1;
constexpr int kDialogTimeout = 5;

// Guards Responder(). Both are function-local statics made on first use, so a call from another
// file's static initialiser finds them constructed.
std::mutex& SeamMutex()
{
    static std::mutex mutex;
    return mutex;
}

AlertResponder& Responder()
{
    static AlertResponder responder;
    return responder;
}

// Atomic because Show reads it without taking SeamMutex.
std::atomic<bool> sForceHeadless{false};

// A variable that is set but empty counts as no display, and the dialog program must also be
// executable by this process.
bool HasDisplay()
{
    const auto set = [](const char* name) {
        const auto value = EnvironmentVariable(name);
        return value && !value->empty();
    };
    return (set("DISPLAY") || set("WAYLAND_DISPLAY")) && ::access(kDialogProgram, X_OK) == 0;
}

// With the default "OK" and the alternate "Cancel" this gives "OK (default), Cancel".
std::string ButtonList(const AlertRequest& request)
{
    std::string list = request.defaultButton + " (default)";
    if (!request.alternateButton.empty())
        list += ", " + request.alternateButton;
    if (!request.otherButton.empty())
        list += ", " + request.otherButton;
    return list;
}

void WriteHeadless(const AlertRequest& request)
{
    std::string text = request.level == AlertLevel::Caution ? "Alert (caution): " : "Alert: ";
    text += request.header + "\n";
    if (!request.message.empty())
        text += request.message + "\n";
    text += "Buttons: " + ButtonList(request) + "\n";
    text += "Answer: " + request.defaultButton + " (nobody to ask)\n";
    // The whole text goes out in one call, so other stdio output of this process cannot land
    // between its lines.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The dialog's argument vector; every text is one argument of its own and is
// shown as plain text (no markup).
std::vector<std::string> DialogArguments(const AlertRequest& request)
{
    std::vector<std::string> arguments = {kDialogProgram};
    // Any button besides the default one needs the question dialog, whose cancel button carries
    // the alternate title. The caution level then shows only in the icon.
    const bool question = !request.alternateButton.empty() || !request.otherButton.empty();
    if (question)
        arguments.emplace_back("--question");
    else
        arguments.emplace_back(request.level == AlertLevel::Caution ? "--warning" : "--info");
    if (question && request.level == AlertLevel::Caution)
        arguments.emplace_back("--icon-name=dialog-warning");
    arguments.emplace_back("--no-markup");
    // Option and text are joined into one argument, so a header that begins with "-" is not read
    // as an option.
    arguments.push_back("--title=" + request.header);
    arguments.push_back("--text=" +
                        (request.message.empty() ? request.header : request.header + "\n\n" + request.message));
    arguments.push_back("--ok-label=" + request.defaultButton);
    if (!request.alternateButton.empty())
        arguments.push_back("--cancel-label=" + request.alternateButton);
    if (!request.otherButton.empty())
        arguments.push_back("--extra-button=" + request.otherButton);
    arguments.push_back("--timeout=" + std::to_string(kAlertTimeoutSeconds));
    if (!request.iconPath.empty())
        arguments.push_back("--window-icon=" + request.iconPath);
    return arguments;
}

// Starts the dialog with its output on a pipe; the pid, or 0.
int StartDialog(const AlertRequest& request, int& output)
{
    int pipe[2];
    // O_CLOEXEC keeps the pipe out of other programs started meanwhile; one that inherited the
    // write end would keep _Watch from seeing the end of the output. The dialog still gets its
    // copy, because dup2 onto descriptor 1 leaves the flag off there.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    const std::vector<std::string> arguments = DialogArguments(request);
    std::vector<char*> argv;
    // argv only points into the strings of arguments, so that vector must stay alive and unchanged
    // until the spawn returns.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno. This process's own write end is closed
    // right afterwards, since holding it open would keep _Watch reading forever.
    const int error = ::posix_spawn(&pid, kDialogProgram, &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        return 0;
    }
    output = pipe[0];
    return pid;
}

}  // namespace

std::shared_ptr<Alert> Alert::Show(const AlertRequest& request)
{
    auto alert = std::make_shared<Alert>(Private{});
    // The responder is copied under the lock and called outside it, so it may itself install
    // another responder without deadlocking.
    AlertResponder responder;
    {
        std::lock_guard lock(SeamMutex());
        responder = Responder();
    }
    if (responder) {
        const AlertScript script = responder(request);
        if (script.refuse)
            return nullptr;
        // Without answerNow the alert is returned unanswered and waits for a later Cancel or
        // Answer.
        if (script.answerNow)
            alert->Answer(script.answer);
        return alert;
    }
    if (sForceHeadless.load() || !HasDisplay()) {
        WriteHeadless(request);
        alert->Answer(AlertAnswer::Default);
        return alert;
    }
    int output = -1;
    const int pid = StartDialog(request, output);
    if (pid == 0)
        return nullptr;
    // Set before the thread starts: no other thread knows the alert yet, so no lock is needed, and
    // the value cannot overwrite the 0 that _Watch stores at the end.
    alert->fDialogPid = pid;
    // The captured pointer keeps the alert alive until _Watch returns, even if the caller drops
    // its own at once.
    std::thread([alert, pid, output, request] { alert->_Watch(pid, output, request); }).detach();
    return alert;
}

void Alert::_Watch(int pid, int output, AlertRequest request)
{
    std::string printed;
    char buffer[256];
    // Reads to the end before waiting for the process, since a child blocked on a full pipe would
    // never exit. An interrupted read is repeated; any other error ends the loop.
    for (;;) {
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got > 0)
            printed.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(output);
    // Wait without reaping, so that the ID cannot name another process while
    // Cancel may still signal it; then forget it and reap.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(fMutex);
        fDialogPid = 0;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    AlertAnswer answer = AlertAnswer::None;
    // The printed title is tested first because zenity exits with 1 both for the extra button and
    // for cancel. For example, "Discard\n" with status 1 becomes Other when that is the third
    // button's title, while no output with status 1 becomes Alternate, or None if there is no
    // alternate button. A dialog ended by a signal fails WIFEXITED and leaves None.
    if (!request.otherButton.empty() && printed == request.otherButton)
        answer = AlertAnswer::Other;
    else if (WIFEXITED(status) && (WEXITSTATUS(status) == kDialogOK || WEXITSTATUS(status) == kDialogTimeout))
        answer = AlertAnswer::Default;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kDialogCancel && !request.alternateButton.empty())
        answer = AlertAnswer::Alternate;
    Answer(answer);
}

Alert::~Alert() = default;

void Alert::Answer(AlertAnswer answer)
{
    std::function<void(AlertAnswer)> handler;
    {
        std::lock_guard lock(fMutex);
        if (fHasAnswer)
            return;
        fHasAnswer = true;
        fAnswer = answer;
        // Taking the handler out under the lock means it can run only once; clearing the member
        // also drops whatever the handler captured.
        handler = std::move(fHandler);
        fHandler = nullptr;
    }
    fAnswered.notify_all();
    // Outside the lock: the handler may take locks of its own that a thread
    // cancelling this alert holds.
    if (handler)
        handler(answer);
}

AlertAnswer Alert::WaitForAnswer()
{
    std::unique_lock lock(fMutex);
    // The predicate covers spurious wake-ups and an answer recorded before this call.
    fAnswered.wait(lock, [this] { return fHasAnswer; });
    return fAnswer;
}

// Testing for an answer and storing the handler happen under one lock, so an answer cannot slip in
// between and leave the handler waiting. One handler is kept: a second call before the answer
// replaces the first.
void Alert::OnAnswer(std::function<void(AlertAnswer)> handler)
{
    AlertAnswer answer;
    {
        std::lock_guard lock(fMutex);
        if (!fHasAnswer) {
            fHandler = std::move(handler);
            return;
        }
        answer = fAnswer;
    }
    if (handler)
        handler(answer);
}

void Alert::Cancel()
{
    {
        // _Watch zeroes fDialogPid under this same lock before it reaps the child, so a nonzero ID
        // here still names the dialog. The lock is released before Answer, which takes it again.
        std::lock_guard lock(fMutex);
        if (fDialogPid != 0)
            ::kill(fDialogPid, SIGTERM);
    }
    Answer(AlertAnswer::None);
}

bool Alert::IsAnswered() const
{
    std::lock_guard lock(fMutex);
    return fHasAnswer;
}

void AlertSound()
{
    if (::isatty(2) == 1) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

// Affects alerts shown from now on; a Show that has already copied the old responder still uses
// it.
void SetAlertResponderForTests(AlertResponder responder)
{
    std::lock_guard lock(SeamMutex());
    Responder() = std::move(responder);
}

void SetHeadlessAlertsForTests(bool headless)
{
    sForceHeadless.store(headless);
}

}  // namespace vemo::platform
