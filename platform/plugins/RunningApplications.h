#pragma once
// The applications running in the user's session, as the application-control
// plug-in sees them: list, describe, terminate, activate, hide and show.
//
// The system's registry reads the calling user's processes from /proc; an
// application whose executable lies in a bundle takes its identifier, name
// and icon from the bundle's Info.plist, any other from its freedesktop
// desktop entry. Tests give the commands a registry of their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

struct RunningApplication {
    int pid = 0;
    // The process's start time (clock ticks since boot), which tells a
    // process from a later one that reuses its ID.
    unsigned long long startTime = 0;
    std::string identifier;      // bundle identifier or desktop-file ID; empty when none
    std::string name;            // the name shown to the user
    std::string bundlePath;      // the bundle folder; empty outside a bundle
    std::string executablePath;  // empty when it cannot be read
    std::string iconPath;        // the icon file; empty when none is known
};

class ApplicationRegistry {
public:
    virtual ~ApplicationRegistry() = default;

    // The applications of the session, in the registry's order.
    virtual std::vector<RunningApplication> List() = 0;
    // The application this code runs in.
    virtual std::optional<RunningApplication> Current() = 0;
    // The path of the bundle with this identifier, installed or running.
    virtual std::optional<std::string> FindBundle(std::string_view identifier) = 0;

    // Polite and forced ends (SIGTERM, SIGKILL); false when the process is
    // gone, was replaced, or is not the user's.
    virtual bool Terminate(const RunningApplication& app) = 0;
    virtual bool ForceTerminate(const RunningApplication& app) = 0;

    // Through the window manager; false (and nothing done) without one.
    virtual bool IsActive(const RunningApplication& app) = 0;
    virtual bool IsHidden(const RunningApplication& app) = 0;
    virtual bool Activate(const RunningApplication& app) = 0;
    virtual bool Hide(const RunningApplication& app) = 0;
    virtual bool Show(const RunningApplication& app) = 0;

    // The application's icon encoded as TIFF; nullopt when it has none or
    // it cannot be encoded.
    virtual std::optional<std::string> IconTiff(const RunningApplication& app) = 0;
};

// The registry of the running system.
ApplicationRegistry& SystemApplications();

}  // namespace vemo::platform
