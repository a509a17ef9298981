#pragma once
// The HFS path style of the plug-ins on a system without HFS paths: the
// volume name first, then each name preceded by ':' ("Root:usr:bin:ls"); a
// ':' inside a POSIX name is written '/'. Linux has one tree, whose volume
// has the toolbox's fixed name, so every absolute POSIX path has an HFS form
// and back. Texts are UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace vemo::platform {

// The name of the volume that holds "/" (the toolbox's native paths use the
// same name).
inline constexpr std::string_view kHfsRootVolume = "Root";

// The HFS form of an absolute POSIX path, without a trailing ':' except for
// the volume itself ("Root:"); nullopt for a relative path.
std::optional<std::string> PosixToHfs(std::string_view posix);
// The POSIX form of an HFS path on the root volume; nullopt for another
// volume or a text that is no HFS path.
std::optional<std::string> HfsToPosix(std::string_view hfs);
// "file://" and the percent-encoded POSIX path; nullopt for a relative path.
std::optional<std::string> FileUrlOfPosix(std::string_view posix);
// The POSIX path of a "file:" URL; nullopt for any other text.
std::optional<std::string> PosixOfFileUrl(std::string_view url);

}  // namespace vemo::platform
