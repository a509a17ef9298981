#include "platform/plugins/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>
#include <vector>

namespace vemo::platform {

namespace {

// _NET_WM_STATE actions, and the source of a request asked for by the user's
// tool (so the window manager does not refuse it).
constexpr long kStateRemove = 0;
constexpr long kSourceUser = 2;

// X errors (a window that went away meanwhile) must not end the host: they
// are ignored while a connection of ours works.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

std::mutex sHandlerLock;

// One short connection to the display, with the error handler in place.
class Connection {
public:
    Connection()
    {
        sHandlerLock.lock();
        fPrevious = XSetErrorHandler(&IgnoreError);
        fDisplay = XOpenDisplay(nullptr);
    }
    ~Connection()
    {
        if (fDisplay) {
            XSync(fDisplay, False);
            XCloseDisplay(fDisplay);
        }
        XSetErrorHandler(fPrevious);
        sHandlerLock.unlock();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return fDisplay; }
    Window Root() const { return DefaultRootWindow(fDisplay); }
    Atom Intern(const char* name) const { return XInternAtom(fDisplay, name, False); }

    // The values of a 32-bit property (windows, atoms, cardinals).
    std::vector<unsigned long> Property(Window window, const char* name, Atom type) const
    {
        std::vector<unsigned long> values;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(fDisplay, window, Intern(name), 0, 1 << 16, False, type, &actualType, &format, &count,
                               &after, &data) == Success &&
            data) {
            if (format == 32) {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }

    // Whether a window manager says it is there (_NET_SUPPORTING_WM_CHECK).
    bool HasWindowManager() const
    {
        return fDisplay && !Property(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    }

    // The client windows of the process, in the window manager's order.
    std::vector<Window> WindowsOf(int pid) const
    {
        std::vector<Window> windows;
        for (const unsigned long window : Property(Root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
            const auto owner = Property(window, "_NET_WM_PID", XA_CARDINAL);
            if (!owner.empty() && owner.front() == static_cast<unsigned long>(pid))
                windows.push_back(window);
        }
        return windows;
    }

    bool IsHidden(Window window) const
    {
        const Atom hidden = Intern("_NET_WM_STATE_HIDDEN");
        for (const unsigned long state : Property(window, "_NET_WM_STATE", XA_ATOM))
            if (state == hidden)
                return true;
        return false;
    }

    void SendToRoot(Window window, const char* message, long l0, long l1, long l2, long l3 = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern(message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        XSendEvent(fDisplay, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

private:
    Display* fDisplay = nullptr;
    XErrorHandler fPrevious = nullptr;
};

}  // namespace

bool IsProcessActive(int pid)
{
    Connection x;
    if (!x.HasWindowManager() || pid <= 0)
        return false;
    const auto active = x.Property(x.Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active.front() == None)
        return false;
    const auto owner = x.Property(active.front(), "_NET_WM_PID", XA_CARDINAL);
    return !owner.empty() && owner.front() == static_cast<unsigned long>(pid);
}

bool IsProcessHidden(int pid)
{
    Connection x;
    if (!x.HasWindowManager() || pid <= 0)
        return false;
    const auto windows = x.WindowsOf(pid);
    if (windows.empty())
        return false;
    for (const Window window : windows)
        if (!x.IsHidden(window))
            return false;
    return true;
}

bool ActivateProcess(int pid)
{
    Connection x;
    if (!x.HasWindowManager() || pid <= 0)
        return false;
    const auto windows = x.WindowsOf(pid);
    if (windows.empty())
        return false;
    // Asked for by the user's tool, so the window manager does not refuse it
    // as focus stealing.
    x.SendToRoot(windows.front(), "_NET_ACTIVE_WINDOW", kSourceUser, CurrentTime, 0);
    return true;
}

bool HideProcess(int pid)
{
    Connection x;
    if (!x.HasWindowManager() || pid <= 0)
        return false;
    const auto windows = x.WindowsOf(pid);
    for (const Window window : windows)
        XIconifyWindow(x.display(), window, DefaultScreen(x.display()));
    return !windows.empty();
}

bool ShowProcess(int pid)
{
    Connection x;
    if (!x.HasWindowManager() || pid <= 0)
        return false;
    const auto windows = x.WindowsOf(pid);
    for (const Window window : windows) {
        if (!x.IsHidden(window))
            continue;
        // The window manager marks a window hidden before it unmaps it. A
        // map sent in between finds the window still mapped and does
        // nothing, and the window then stays minimised. The request to drop
        // the hidden state reaches the manager as a message, after the
        // minimising it is still busy with; the map serves a manager that
        // only follows the older convention (a map request deiconifies).
        XMapWindow(x.display(), window);
        x.SendToRoot(window, "_NET_WM_STATE", kStateRemove, static_cast<long>(x.Intern("_NET_WM_STATE_HIDDEN")), 0,
                     kSourceUser);
    }
    return !windows.empty();
}

}  // namespace vemo::platform
