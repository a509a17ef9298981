#pragma once
// The session's window manager as the application-control plug-in uses it:
// which application is active, and activating, hiding and showing the
// windows of one application, by the process that owns them. On X11 it
// speaks EWMH to the window manager of $DISPLAY. Without a display or a
// window manager every query answers false and every action does nothing
// and answers false; nothing ever waits for an answer.

namespace vemo::platform {

// Whether the active window belongs to the process.
bool IsProcessActive(int pid);
// Whether the process has windows and all of them are hidden (minimised).
bool IsProcessHidden(int pid);
// Asks the window manager to activate the process's first window.
bool ActivateProcess(int pid);
// Minimises every window of the process.
bool HideProcess(int pid);
// Brings back every hidden window of the process, without activating it.
bool ShowProcess(int pid);

}  // namespace vemo::platform
