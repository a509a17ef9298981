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
// went. 0 or the errno value; nothing is left half done.
int MoveToTrash(const char* path, std::string* trashedPath = nullptr);

}  // namespace vemo::platform
