#pragma once
// The system's own file trees (/proc, /sys, /dev, /etc) as the platform layer
// reads them.
//
// Every read of those trees goes through SystemFilePath, so that tests can
// point the layer at a fake tree in a temporary folder and show cases the
// real machine cannot (a process table, a disk set, a network counter going
// back).

#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

// The real file path of a system path such as "/proc/stat": the path itself,
// or the path below the fake root.
std::string SystemFilePath(std::string_view absolutePath);
// Whether the real trees are read (no fake root is set).
bool ReadsRealSystemFiles();

// Reads a whole system file (text of any size); false when it cannot be read.
bool ReadSystemFile(std::string_view absolutePath, std::string& content);
// The first line of a system file without its line end, spaces trimmed at
// both ends; false when the file cannot be read.
bool ReadSystemFileLine(std::string_view absolutePath, std::string& line);
// The names in a system folder ("." and ".." left out), in the order the
// folder lists them; false when it cannot be read.
bool ListSystemFolder(std::string_view absolutePath, std::vector<std::string>& names);

// Test seam: reads the system trees below `root` from now on; an empty root
// goes back to the real trees.
void SetSystemFilesRootForTests(std::string root);

}  // namespace vemo::platform
