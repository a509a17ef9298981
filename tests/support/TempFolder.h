#pragma once
// A temporary folder for one test, removed with everything in it at the end;
// and a scratch folder, the same in memory where the machine allows.

#include <filesystem>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

#include "tests/support/FileContent.h"

namespace vemo::test {

class TempFolder {
public:
    // A new folder in `base`, by default the system's temporary folder.
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / "vemo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        fPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return fPath; }

    // Writes a file below the folder, making its parent folders.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view content) const
    {
        const std::filesystem::path path = fPath / relative;
        WriteWholeFile(path, content);
        return path;
    }

private:
    std::filesystem::path fPath;
};

// Where tests that make many or large trees put them: /dev/shm, a file
// system in memory, when the machine has a writable one; else the
// temporary folder.
inline std::filesystem::path ScratchBase()
{
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A temporary folder in ScratchBase().
class ScratchFolder : public TempFolder {
public:
    ScratchFolder() : TempFolder(ScratchBase()) {}
};

// An Info.plist holding the given key/value lines (already XML).
inline std::string InfoPlist(std::string_view dictBody)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    text += dictBody;
    text += "</dict>\n</plist>\n";
    return text;
}

}  // namespace vemo::test
