#pragma once
// A small pop-up menu on the X11 display: a title and a list of entries at
// a point of a window (or of the screen), chosen with the mouse or with the
// arrow keys and Return; Escape, a click outside or the time limit close
// it without a choice.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// A menu nobody answers closes by itself after this long.
inline constexpr std::chrono::seconds kPopupMenuTimeLimit{300};

struct PopupMenuRequest {
    std::string title;                 // UTF-8
    std::vector<std::string> entries;  // UTF-8
    // The X11 window the point is in, or 0 for the screen.
    unsigned long window = 0;
    int x = 0;  // from the left of the window
    int y = 0;  // from the top of the window
};

// Whether a display is there to show a menu on ($DISPLAY can be opened).
bool PopupMenuDisplayAvailable();

// Shows the menu and returns when it has closed: the chosen entry's index,
// or nullopt when it closed without a choice or cannot be shown.
std::optional<size_t> ShowPopupMenu(const PopupMenuRequest& request);

// The X11 class ("WM_CLASS") of the menu's window, by which tests find it.
inline constexpr const char* kPopupMenuWindowClass = "vemo-import-menu";

}  // namespace vemo::platform
