#pragma once
// Application icons for the application-control plug-in: where an
// application's icon file lies, and the icon encoded as TIFF.

#include <optional>
#include <string>

namespace vemo::platform {

// The icon of a bundle: Contents/Resources/<CFBundleIconFile>, ".icns" added
// when the name has no extension; empty when there is none.
std::string BundleIconPath(const std::string& bundlePath);
// The icon a desktop entry names: an absolute path as it is, a theme name
// looked up in the hicolor theme (largest size first) and then in pixmaps;
// empty when none is found.
std::string DesktopIconPath(const std::string& icon);
// The picture of a PNG file, or the largest PNG picture of an ICNS file,
// encoded as one RGBA TIFF image; nullopt when the file cannot be read,
// decoded or encoded.
std::optional<std::string> EncodeIconAsTiff(const std::string& iconPath);

}  // namespace vemo::platform
