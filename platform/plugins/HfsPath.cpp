/*
 * Converts absolute POSIX paths to HFS-style paths and to file URLs, and back. The HFS pair splits
 * the text at one separator, swaps ':' and '/' inside each name and joins the names with the other
 * separator. The URL pair works byte by byte with percent escapes. The functions keep no state and
 * answer nullopt for input they refuse.
 */
#include "platform/plugins/HfsPath.h"

#include <vector>

namespace vemo::platform {

namespace {

// Keeps empty parts, so n separators give n + 1 parts and an empty text gives one; "a::b" gives
// "a", "" and "b". The result is therefore never empty, and its front() may be read.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Exchanges both characters in a single pass, so applying it twice restores the name.
void Swap(std::string& name, char a, char b)
{
    for (char& c : name)
        c = c == a ? b : c == b ? a : c;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PosixToHfs(std::string_view posix)
{
    if (posix.empty() || posix[0] != '/' || posix.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string hfs(kHfsRootVolume);
    bool any = false;
    // "/usr//bin/./a:b" becomes "Root:usr:bin:a/b": empty names and "." are dropped, while ".." is
    // kept as an ordinary name.
    for (std::string& name : Split(posix.substr(1), '/')) {
        if (name.empty() || name == ".")
            continue;
        Swap(name, ':', '/');
        hfs += ':';
        hfs += name;
        any = true;
    }
    if (!any)
        hfs += ':';
    return hfs;
}

std::optional<std::string> HfsToPosix(std::string_view hfs)
{
    if (hfs.find('\0') != std::string_view::npos)
        return std::nullopt;
    // At least one ':' is required: "Root" alone is refused, while "Root:" splits into "Root" and
    // "" and becomes "/".
    std::vector<std::string> parts = Split(hfs, ':');
    if (parts.size() < 2 || parts.front() != kHfsRootVolume)
        return std::nullopt;
    std::string posix;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue;
        Swap(parts[i], ':', '/');
        posix += '/';
        posix += parts[i];
    }
    return posix.empty() ? std::string("/") : posix;
}

std::optional<std::string> FileUrlOfPosix(std::string_view posix)
{
    if (posix.empty() || posix[0] != '/')
        return std::nullopt;
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : posix) {
        // Unsigned, because a negative char shifted right would index outside kHex. UTF-8 is
        // escaped per byte: C3 A9 becomes "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           std::string_view("/-._~").find(c) != std::string_view::npos;
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[u >> 4];
            url += kHex[u & 15];
        }
    }
    return url;
}

std::optional<std::string> PosixOfFileUrl(std::string_view url)
{
    constexpr std::string_view kScheme = "file://";
    if (url.substr(0, kScheme.size()) != kScheme)
        return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    // The host may be absent or "localhost". With any other host the rest does not start with '/',
    // and the URL is refused.
    if (rest.substr(0, 9) == "localhost")
        rest.remove_prefix(9);
    if (rest.empty() || rest[0] != '/')
        return std::nullopt;
    std::string posix;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            posix += rest[i];
            continue;
        }
        // Both digits must be present: in "/a%4" the '%' is at 2 and 2 + 2 reaches the size 4, so
        // it is refused, while "/a%41" yields 4 * 16 + 1 = 65, 'A'.
        if (i + 2 >= rest.size())
            return std::nullopt;
        const int high = HexValue(rest[i + 1]);
        const int low = HexValue(rest[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char c = char(high * 16 + low);
        // An encoded NUL would cut the path short wherever it is used as a C string.
        if (c == '\0')
            return std::nullopt;
        posix += c;
        i += 2;
    }
    return posix;
}

}  // namespace vemo::platform
