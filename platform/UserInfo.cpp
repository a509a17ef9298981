/*
 * Looks up the effective user's login and full name in the user database, and the host's name from
 * the system, leaving the caller's string alone on failure.
 */
#include "platform/UserInfo.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace vemo::platform {

namespace {

// The user database entry of the effective user: login name and comment.
bool ReadOwnEntry(std::string& login, std::string& comment)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096u);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit; doubling from 4096 bytes ends at 1 MiB, after eight
        // rounds, and the lookup then fails.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || entry.pw_name == nullptr)
            return false;
        login = entry.pw_name;
        comment = entry.pw_gecos != nullptr ? entry.pw_gecos : "";
        return true;
    }
}

}  // namespace

bool CurrentUserShortName(std::string& name)
{
    std::string comment;
    return ReadOwnEntry(name, comment);
}

bool CurrentUserFullName(std::string& name)
{
    std::string login, comment;
    if (!ReadOwnEntry(login, comment))
        return false;
    // The comment field's first comma ends the name: "Full Name,Room 1" gives "Full Name"; without
    // a comma the whole text is taken.
    const std::string full = comment.substr(0, comment.find(','));
    name = full.empty() ? login : full;
    return true;
}

bool HostName(std::string& name)
{
    // The last byte stays zero, so a cut name still ends.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return false;
    name = buffer;
    return true;
}

}  // namespace vemo::platform
