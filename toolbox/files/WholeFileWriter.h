#pragma once
// A file's whole content written at once, never losing the file already
// there: the bytes go to a new file beside it, which is then renamed over
// it (platform::ReplaceFileContent). The one door of the writers that save
// a whole document (JSON text, value bags and DOM trees in XML).

#include <cstddef>

#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

class VString;

// Writes the bytes as the whole content of the file at the POSIX path. A
// failure pushes the system's error ("POSX" and errno) with the path under
// the parameter `pathParameter`, and answers that error; VE_OK otherwise.
VError WriteWholeFile(const VString& posixPath, const void* bytes, std::size_t size,
                      const char* pathParameter = "path");

}  // namespace vemo
