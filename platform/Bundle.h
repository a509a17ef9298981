#pragma once
// The running program's own application bundle.
//
// A bundle keeps the macOS layout: Name.app/Contents/Info.plist,
// Contents/MacOS/<executable>, Contents/Resources/. The running program's
// bundle is the nearest ancestor folder of its executable whose name ends in
// ".app" and that has Contents/Info.plist. A program outside any bundle uses
// its executable's folder as its bundle folder and has no Info.plist values.
//
// Everything here works before main and uses nothing of the toolbox.

#include <optional>
#include <string>
#include <string_view>

namespace vemo::platform {

class PropertyList;

// Absolute path of the running executable (links resolved); empty when the
// system cannot tell.
const std::string& ExecutablePath();
// The folder holding the running executable, without a trailing '/'.
const std::string& ExecutableFolder();

// The bundle folder for an executable path: the nearest ancestor "*.app"
// folder with Contents/Info.plist, or the executable's folder. Answers whether
// a real bundle was found.
bool FindBundleFolder(const std::string& executablePath, std::string& bundleFolder);

// The running program's bundle folder, without a trailing '/'.
const std::string& MainBundleFolder();
// Whether the running program lives in a real bundle.
bool IsInsideBundle();
// The bundle's Info.plist, or null outside a bundle or when it cannot be read.
const PropertyList* MainBundleInfo();
// One scalar value of the bundle's Info.plist.
std::optional<std::string> MainBundleInfoValue(std::string_view key);

// The executable of any bundle: Contents/MacOS/<CFBundleExecutable> of its
// Info.plist, when that is a plain name (no '/', not "." or "..") naming a
// regular file. Nullopt when the Info.plist cannot be read, lacks the key, or
// the file is not there.
std::optional<std::string> BundleExecutablePath(const std::string& bundleFolder);

}  // namespace vemo::platform
