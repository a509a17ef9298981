/*
 * Shows a menu in a bare X11 window and blocks until the user chooses, dismisses it or the time
 * runs out. Each call opens its own display connection, silences X errors, and lets a Menu object
 * measure its texts, place and map its window and grab the input. An event loop then turns mouse
 * and key events into a highlighted entry and at last into an answer. The window and its grabs are
 * released before the earlier error handler comes back, and the connection is closed last.
 */
#include "platform/plugins/PopupMenu.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <memory>

namespace vemo::platform {

namespace {

constexpr int kPadding = 6;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Errors of requests on windows that are not there (a window reference that
// is not an X11 window) are expected; no error may end the process.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The core fonts have no glyphs past Latin-1: every other character is
// drawn as '?'.
std::string Drawable(const std::string& utf8)
{
    std::string text;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the UTF-8 sequence: 110xxxxx starts two bytes,
        // 1110xxxx three and 11110xxx four. A stray byte, or a sequence cut off by the end of the
        // text, counts as one byte, so the reads below stay inside the string.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + length > utf8.size())
            length = 1;
        uint32_t code = c;
        if (length == 2)
            code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        // "é" (C3 A9) has code 0xE9 and becomes that single Latin-1 byte; "€" takes three bytes
        // and becomes one '?'. A lone byte A9 also becomes '?', because only a two-byte sequence
        // counts as Latin-1.
        text += length == 1 && c < 0x80 ? char(c) : code >= 0xA0 && code <= 0xFF && length == 2 ? char(code) : '?';
        i += length;
    }
    return text;
}

// One menu on a display it borrows: Open must succeed before Run is called, and both the display
// and the request must outlive the object. The destructor also copes with an Open that stopped
// halfway, as it frees only what was made.
class Menu {
public:
    Menu(Display* display, const PopupMenuRequest& request) : fDisplay(display), fRequest(request) {}
    ~Menu()
    {
        if (fWindow) {
            XUngrabPointer(fDisplay, CurrentTime);
            XUngrabKeyboard(fDisplay, CurrentTime);
            XDestroyWindow(fDisplay, fWindow);
        }
        if (fGC)
            XFreeGC(fDisplay, fGC);
        if (fFont)
            XFreeFont(fDisplay, fFont);
        // Waits until the server has handled everything above, so that late errors still arrive
        // while IgnoreXError is installed.
        XSync(fDisplay, False);
    }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool Open()
    {
        const int screen = DefaultScreen(fDisplay);
        const Window root = RootWindow(fDisplay, screen);
        fFont = XLoadQueryFont(fDisplay, "fixed");
        // Without the font the sizes are fixed guesses: lines of 17 pixels, and 6 pixels a
        // character in TextWidth.
        fLineHeight = fFont ? fFont->ascent + fFont->descent + 4 : 17;
        fAscent = fFont ? fFont->ascent : 11;
        fTitle = Drawable(fRequest.title);
        for (const std::string& entry : fRequest.entries)
            fEntries.push_back(Drawable(entry));
        int width = TextWidth(fTitle);
        for (const std::string& entry : fEntries)
            width = std::max(width, TextWidth(entry));
        fWidth = width + 2 * kPadding;
        // The title takes a line of its own: three entries at 17 pixels a line give 4 * 17 + 6 =
        // 74.
        fHeight = int(fEntries.size() + 1) * fLineHeight + kPadding;

        // The point on the screen: the window's origin plus the point, or the
        // point itself when the window is not one of this display's.
        int x = fRequest.x, y = fRequest.y;
        if (fRequest.window) {
            Window child;
            int rootX = 0, rootY = 0;
            XWindowAttributes attributes;
            // Both calls return zero for a window they cannot use, and the point then stays as
            // given, read as a point of the screen.
            if (XGetWindowAttributes(fDisplay, Window(fRequest.window), &attributes) &&
                XTranslateCoordinates(fDisplay, Window(fRequest.window), root, fRequest.x, fRequest.y, &rootX, &rootY,
                                      &child)) {
                x = rootX;
                y = rootY;
            }
        }
        const int screenWidth = DisplayWidth(fDisplay, screen), screenHeight = DisplayHeight(fDisplay, screen);
        // Keeps the menu on the screen: 132 pixels wide on a screen of 1920, it starts at 1788 at
        // most. The inner max keeps the upper bound from falling below 0 when the menu is larger
        // than the screen, since std::clamp needs ordered bounds.
        x = std::clamp(x, 0, std::max(0, screenWidth - fWidth));
        y = std::clamp(y, 0, std::max(0, screenHeight - fHeight));

        XSetWindowAttributes attributes{};
        // Keeps the window manager from placing or decorating the window. It will not give the
        // window the focus either, so keys depend on the keyboard grab below.
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(fDisplay, screen);
        attributes.border_pixel = BlackPixel(fDisplay, screen);
        attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        fWindow =
            XCreateWindow(fDisplay, root, x, y, unsigned(fWidth), unsigned(fHeight), 1, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
        if (!fWindow)
            return false;
        XStoreName(fDisplay, fWindow, fTitle.c_str());
        XClassHint hint;
        std::string name = kPopupMenuWindowClass;
        hint.res_name = name.data();
        hint.res_class = name.data();
        XSetClassHint(fDisplay, fWindow, &hint);
        fGC = XCreateGC(fDisplay, fWindow, 0, nullptr);
        if (fFont)
            XSetFont(fDisplay, fGC, fFont->fid);
        XMapRaised(fDisplay, fWindow);
        // The server must have mapped the window before the grabs, which fail on a window that is
        // not viewable.
        XSync(fDisplay, False);
        // The menu takes the pointer and the keyboard while it is open, as a
        // menu does; where another program holds them, the menu still works
        // with what reaches its window.
        XGrabPointer(fDisplay, fWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(fDisplay, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        return true;
    }

    std::optional<size_t> Run()
    {
        const auto end = std::chrono::steady_clock::now() + kPopupMenuTimeLimit;
        const int connection = ConnectionNumber(fDisplay);
        for (;;) {
            // Events that Xlib has already read into its queue no longer show on the socket, so
            // the queue is emptied before poll waits. XPending also sends the requests still
            // buffered.
            while (XPending(fDisplay) > 0) {
                XEvent event;
                XNextEvent(fDisplay, &event);
                // The outer optional says whether the menu closes, the inner one what was chosen.
                // A set outer with an empty inner thus means closed without a choice.
                if (std::optional<std::optional<size_t>> closed = Handle(event))
                    return *closed;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd wait{connection, POLLIN, 0};
            // Waits a second at most, then goes round again to look at the queue and the time
            // left. An interrupted poll takes the same path.
            const int ready = ::poll(&wait, 1, int(std::min<long long>(left.count(), 1000)));
            if (ready > 0 && (wait.revents & (POLLERR | POLLHUP)) != 0)
                return std::nullopt;
        }
    }

private:
    int TextWidth(const std::string& text) const
    {
        return fFont ? XTextWidth(fFont, text.data(), int(text.size())) : int(text.size()) * 6;
    }

    // The entry under a point of the window, if any.
    std::optional<size_t> EntryAt(int x, int y) const
    {
        // The title line belongs to no entry, and turning it away here keeps the subtraction below
        // from going negative. With lines of 17 pixels, y from 17 to 33 is entry 0 and 34 starts
        // entry 1; the padding under the last entry gives an index past the end.
        if (x < 0 || x >= fWidth || y < fLineHeight)
            return std::nullopt;
        const size_t index = size_t((y - fLineHeight) / fLineHeight);
        if (index >= fEntries.size())
            return std::nullopt;
        return index;
    }

    void Draw()
    {
        const int screen = DefaultScreen(fDisplay);
        XClearWindow(fDisplay, fWindow);
        XSetForeground(fDisplay, fGC, BlackPixel(fDisplay, screen));
        XDrawString(fDisplay, fWindow, fGC, kPadding, 2 + fAscent, fTitle.data(), int(fTitle.size()));
        XDrawLine(fDisplay, fWindow, fGC, 0, fLineHeight - 1, fWidth, fLineHeight - 1);
        for (size_t i = 0; i < fEntries.size(); ++i) {
            const int top = int(i + 1) * fLineHeight;
            const bool highlighted = fHighlight && *fHighlight == i;
            // A highlighted entry is a black bar with white text; the colour goes back to black
            // for the entries after it.
            if (highlighted) {
                XFillRectangle(fDisplay, fWindow, fGC, 0, top, unsigned(fWidth), unsigned(fLineHeight));
                XSetForeground(fDisplay, fGC, WhitePixel(fDisplay, screen));
            }
            XDrawString(fDisplay, fWindow, fGC, kPadding, top + 2 + fAscent, fEntries[i].data(),
                        int(fEntries[i].size()));
            if (highlighted)
                XSetForeground(fDisplay, fGC, BlackPixel(fDisplay, screen));
        }
        XFlush(fDisplay);
    }

    void Move(int step)
    {
        if (fEntries.empty())
            return;
        const size_t count = fEntries.size();
        // With nothing highlighted, Down starts at the first entry and Up at the last. Otherwise
        // the step wraps: with three entries, Up from 0 gives (0 + 2) % 3 = 2. Adding the count
        // first avoids a negative number.
        if (!fHighlight)
            fHighlight = step > 0 ? 0 : count - 1;
        else
            fHighlight = (*fHighlight + size_t(int(count) + step)) % count;
        Draw();
    }

    // The menu's answer when the event closes it.
    std::optional<std::optional<size_t>> Handle(const XEvent& event)
    {
        switch (event.type) {
            case Expose:
                // One uncovering can send several Expose events; the count reaches 0 with the
                // last, so the menu is drawn once.
                if (event.xexpose.count == 0)
                    Draw();
                break;
            case MotionNotify: {
                const std::optional<size_t> under = EntryAt(event.xmotion.x, event.xmotion.y);
                // Redraws only when the pointer crosses into another entry, or leaves them all,
                // which clears the highlight.
                if (under != fHighlight) {
                    fHighlight = under;
                    Draw();
                }
                break;
            }
            case ButtonPress:
                // The pointer grab reports clicks anywhere on the screen relative to this window,
                // so a click outside shows as coordinates beyond its edges.
                if (event.xbutton.x < 0 || event.xbutton.y < 0 || event.xbutton.x >= fWidth ||
                    event.xbutton.y >= fHeight)
                    return std::optional<size_t>();
                break;
            case ButtonRelease:
                // The choice falls on release, so pressing, dragging to an entry and letting go
                // works too. A release over no entry leaves the menu open.
                if (std::optional<size_t> under = EntryAt(event.xbutton.x, event.xbutton.y))
                    return under;
                break;
            case KeyPress: {
                XKeyEvent key = event.xkey;
                const KeySym symbol = XLookupKeysym(&key, 0);
                if (symbol == XK_Escape)
                    return std::optional<size_t>();
                if (symbol == XK_Down)
                    Move(1);
                else if (symbol == XK_Up)
                    Move(-1);
                else if ((symbol == XK_Return || symbol == XK_KP_Enter) && fHighlight)
                    return fHighlight;
                break;
            }
            default: break;
        }
        return std::nullopt;
    }

    Display* fDisplay;
    const PopupMenuRequest& fRequest;
    Window fWindow = 0;
    GC fGC = nullptr;
    XFontStruct* fFont = nullptr;
    std::string fTitle;
    std::vector<std::string> fEntries;
    int fLineHeight = 17;
    int fAscent = 11;
    int fWidth = 0;
    int fHeight = 0;
    std::optional<size_t> fHighlight;
};

DisplayPtr OpenDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    return DisplayPtr(XOpenDisplay(name));
}

}  // namespace

bool PopupMenuDisplayAvailable()
{
    // The connection opened for this test is closed again at once; ShowPopupMenu opens its own and
    // can still fail.
    return OpenDisplay() != nullptr;
}

std::optional<size_t> ShowPopupMenu(const PopupMenuRequest& request)
{
    DisplayPtr display = OpenDisplay();
    if (!display)
        return std::nullopt;
    // The handler is shared by the whole process, so the earlier one is kept and put back below.
    XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    std::optional<size_t> chosen;
    {
        // The inner scope destroys the menu, with its final XSync, before the error handler is
        // restored.
        Menu menu(display.get(), request);
        if (menu.Open())
            chosen = menu.Run();
    }
    XSetErrorHandler(previous);
    return chosen;
}

}  // namespace vemo::platform
