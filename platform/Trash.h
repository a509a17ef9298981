#pragma once
// The Trash as freedesktop.org lays it out: the user's trash
// folder is $XDG_DATA_HOME/Trash (else ~/.local/share/Trash), with the
// trashed items in "files" and one "<name>.trashinfo" each in "info" that
// records where the item came from and when it was trashed. Tests point it
// elsewhere through XDG_DATA_HOME.

#include <string>

namespace vemo::platform {

// The user's trash folder, without a final '/'; empty when there is no home.
std::string TrashFolder();
// Moves the item (a symbolic link itself, never its target) into the Trash
// under a name no other trashed item has; `trashedPath` receives where it
// went. An item on another file system than the user's trash goes to that
// file system's own trash, as freedesktop.org lays it out: $top/.Trash/$uid
// when $top/.Trash is a sticky folder and not a link, else $top/.Trash-$uid
// (made with mode 0700), where $top is the file system's top folder and the
// info file records the path relative to it. When neither can be used the
// user's trash is tried, which only a file can reach from another file
// system. 0 or the errno value; nothing is left half done.
int MoveToTrash(const char* path, std::string* trashedPath = nullptr);

}  // namespace vemo::platform
