#pragma once
// Whole-file writes that never lose the file already there.

#include <cstddef>
#include <string>

namespace vemo::platform {

// Replaces the content of the file at the path: the bytes go to a new file
// beside it in the same folder, are flushed to the disk and the new file is
// renamed over the path. When anything fails the new file is removed and
// the file that was at the path stays as it was. An existing file keeps its
// permission bits; a new one gets 0666 less the umask. Answers 0 or the
// errno value.
int ReplaceFileContent(const std::string& path, const void* data, std::size_t size);

// Whether something exists at the path (a link counts as itself).
bool PathExists(const std::string& path);

}  // namespace vemo::platform
