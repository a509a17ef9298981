#pragma once
// The path of the running program's bundle, as the diagnostics files beside
// the bundle (the assert file, the leak reports) name themselves after it.

#include <string>
#include <string_view>

namespace vemo {

// The path with the extension of its last name cut off: cut at the last '.'
// of the last name, searched from its last character down to its second one,
// so that a '.' in a parent folder or at the start of the name never counts.
std::string PathWithoutExtension(std::string_view path);

// The main bundle's path (its folder, without a trailing '/'), extension
// kept; empty when it is not known.
std::string MainBundlePath();

// Test seam: a bundle path that MainBundlePath answers instead of the real
// one; an empty path goes back to the real one.
void SetMainBundlePathForTests(std::string path);

}  // namespace vemo
