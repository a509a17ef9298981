/*
 * Answers the commands from plain fields instead of from the system: a test fills them, runs a
 * command and then reads `fActions`. Every request except List and Current adds a line there, in
 * the order made, and the log grows until the test clears it. The answers do not depend on which
 * application is asked about, so the process id in the log tells which one the command chose.
 */
#pragma once
// A registry of applications scripted by a test, which records what the
// commands ask of it.

#include <string>
#include <vector>

#include "platform/plugins/RunningApplications.h"

class FakeApplications : public vemo::platform::ApplicationRegistry {
public:
    using App = vemo::platform::RunningApplication;

    std::vector<App> fApps;
    std::optional<App> fCurrent;
    std::optional<std::string> fBundle;  // what FindBundle answers
    std::optional<std::string> fIcon;
    bool fActive = false;
    bool fHidden = false;
    // "terminate 12", "activate 12", ... one line per action asked.
    std::vector<std::string> fActions;

    std::vector<App> List() override { return fApps; }
    std::optional<App> Current() override { return fCurrent; }
    std::optional<std::string> FindBundle(std::string_view identifier) override
    {
        fActions.push_back("find " + std::string(identifier));
        return fBundle;
    }
    bool Terminate(const App& app) override { return Act("terminate", app); }
    bool ForceTerminate(const App& app) override { return Act("force", app); }
    // Act comes first so that the question is logged even when the flag is false.
    bool IsActive(const App& app) override { return Act("active?", app) && fActive; }
    bool IsHidden(const App& app) override { return Act("hidden?", app) && fHidden; }
    bool Activate(const App& app) override { return Act("activate", app); }
    bool Hide(const App& app) override { return Act("hide", app); }
    bool Show(const App& app) override { return Act("show", app); }
    std::optional<std::string> IconTiff(const App& app) override
    {
        Act("icon", app);
        return fIcon;
    }

private:
    // Answers true so that callers can join it with a flag by &&.
    bool Act(const char* what, const App& app)
    {
        fActions.push_back(std::string(what) + " " + std::to_string(app.pid));
        return true;
    }
};
