#pragma once
// A virtual X display (Xvfb) with a small EWMH window manager (openbox) for
// one test, and a window of the test process on it. DISPLAY points at it
// while it lives. Start() answers why it could not start, or "" when it runs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"

extern char** environ;

namespace vemo::test {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay()
    {
        if (fDisplay) {
            if (fWindow)
                XDestroyWindow(fDisplay, fWindow);
            XCloseDisplay(fDisplay);
        }
        Stop(fManager);
        Stop(fServer);
        if (fHadDisplay)
            ::setenv("DISPLAY", fOldDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string Start()
    {
        if (const char* old = std::getenv("DISPLAY")) {
            fHadDisplay = true;
            fOldDisplay = old;
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        const std::string fd = std::to_string(fds[1]);
        fServer = Spawn({"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        if (fServer <= 0) {
            ::close(fds[0]);
            return "Xvfb cannot be started";
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c;
        // As generous as WaitUntil: a loaded machine starts Xvfb late.
        while (::poll(&wait, 1, 60000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return "Xvfb gave no display";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        fDisplay = XOpenDisplay(nullptr);
        if (!fDisplay)
            return "the display cannot be opened";
        fManager = Spawn({"openbox", "--sm-disable"});
        if (fManager <= 0)
            return "openbox cannot be started";
        const Atom check = XInternAtom(fDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        if (!WaitUntil([&] { return HasProperty(DefaultRootWindow(fDisplay), check); }))
            return "openbox did not come up";
        return "";
    }

    // Maps a window that says it belongs to pid; answers once the window
    // manager manages it.
    bool OpenWindow(int pid)
    {
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 10, 10, 200, 100, 0, 0, 0);
        const unsigned long owner = static_cast<unsigned long>(pid);
        XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&owner), 1);
        XStoreName(fDisplay, fWindow, "vemo test");
        // A window mapped while the window manager still starts up is never
        // managed: map it again, each second, until the manager lists it.
        const Atom list = XInternAtom(fDisplay, "_NET_CLIENT_LIST", False);
        return WaitUntil([&] {
            XUnmapWindow(fDisplay, fWindow);
            XMapWindow(fDisplay, fWindow);
            XSync(fDisplay, False);
            return WaitUntil([&] { return HasProperty(DefaultRootWindow(fDisplay), list); }, std::chrono::seconds(1));
        });
    }

private:
    static pid_t Spawn(std::initializer_list<const char*> arguments)
    {
        std::vector<char*> argv;
        for (const char* argument : arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return 0;
        return pid;
    }

    static void Stop(pid_t pid)
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool HasProperty(Window window, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(fDisplay, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                                              &count, &after, &data) == Success &&
                           type != None && count > 0;
        if (data)
            XFree(data);
        return found;
    }

    pid_t fServer = 0;
    pid_t fManager = 0;
    Display* fDisplay = nullptr;
    Window fWindow = 0;
    bool fHadDisplay = false;
    std::string fOldDisplay;
};

}  // namespace vemo::test
