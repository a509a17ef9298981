#pragma once
// The user the process runs as, and the machine's name.

#include <string>

namespace vemo::platform {

// The effective user's login name; false when the user database has no entry.
bool CurrentUserShortName(std::string& name);
// The user's full name (the first field of the user database's comment), or
// the login name when the comment gives none; false when there is no entry.
bool CurrentUserFullName(std::string& name);
// The machine's host name; false when the system has none.
bool HostName(std::string& name);

}  // namespace vemo::platform
