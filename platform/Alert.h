#pragma once
// Alerts shown to the user: a header, a message and up to three buttons.
//
// Nobody may be there to answer. Without a display (or without zenity, which
// draws the dialog), an alert writes what it would have shown to standard
// error and answers at once with its default button. A dialog on a display
// goes away by itself after kAlertTimeoutSeconds and then also answers with
// its default button, so that a process nobody watches never hangs on it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vemo::platform {

enum class AlertLevel { Plain, Caution };

struct AlertRequest {
    AlertLevel level = AlertLevel::Plain;
    std::string header;   // UTF-8
    std::string message;  // UTF-8; may be empty
    // Button titles; an empty title means no such button. The default button
    // is always there.
    std::string defaultButton = "OK";
    std::string alternateButton;
    std::string otherButton;
    std::string iconPath;  // an image file for the dialog; may be empty
};

// Which button answered; None when the alert went away without one.
enum class AlertAnswer { None, Default, Alternate, Other };

inline constexpr int kAlertTimeoutSeconds = 300;

class Alert : public std::enable_shared_from_this<Alert> {
public:
    // Shows an alert; null when the system refuses it.
    static std::shared_ptr<Alert> Show(const AlertRequest& request);

    // Blocks until the alert is answered or taken down; the answer.
    AlertAnswer WaitForAnswer();
    // The handler runs once, on some thread, when the alert is answered or
    // taken down; at once, on the calling thread, when that happened already.
    void OnAnswer(std::function<void(AlertAnswer)> handler);
    // Takes the alert off the screen; an alert not answered yet answers None.
    void Cancel();
    bool IsAnswered() const;

    // Records the answer (the first one counts) and runs the handler.
    void Answer(AlertAnswer answer);

    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;
    ~Alert();

private:
    struct Private {};

public:
    explicit Alert(Private) {}

private:
    void _Watch(int pid, int output, AlertRequest request);

    mutable std::mutex fMutex;
    std::condition_variable fAnswered;
    bool fHasAnswer = false;
    AlertAnswer fAnswer = AlertAnswer::None;
    std::function<void(AlertAnswer)> fHandler;
    int fDialogPid = 0;  // the dialog's process while it has not ended
};

// Plays the alert sound: the terminal bell on standard error when that is a
// terminal.
void AlertSound();

// Test seam. A responder replaces the screen: it sees every request and says
// whether the system refuses the alert, and else whether the alert answers at
// once (and with which button) or stays on screen until it is cancelled.
struct AlertScript {
    bool refuse = false;
    bool answerNow = true;
    AlertAnswer answer = AlertAnswer::Default;
};
using AlertResponder = std::function<AlertScript(const AlertRequest&)>;
// An empty responder goes back to the real screen.
void SetAlertResponderForTests(AlertResponder responder);
// Makes every alert headless, display or not.
void SetHeadlessAlertsForTests(bool headless);

}  // namespace vemo::platform
