#pragma once
// A bundle in the macOS layout, made in a test's folder: Name.app (or
// Name.bundle) with its Contents/Info.plist and its executable in
// Contents/MacOS.

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

namespace vemo::test {

// Makes the bundle at `bundle`: its Info.plist holds the key/value lines
// (already XML, as for InfoPlist) and, when `executable` is named,
// Contents/MacOS/<executable> is a copy of `program` with its modes. Answers
// the executable's path, empty without one.
inline std::filesystem::path MakeBundle(const std::filesystem::path& bundle, std::string_view infoBody,
                                        const std::string& executable = {}, const std::filesystem::path& program = {})
{
    const std::filesystem::path folder = bundle / "Contents" / "MacOS";
    std::filesystem::create_directories(folder);
    WriteWholeFile(bundle / "Contents" / "Info.plist", InfoPlist(infoBody));
    if (executable.empty())
        return {};
    std::filesystem::copy_file(program, folder / executable, std::filesystem::copy_options::overwrite_existing);
    return folder / executable;
}

// A key of an Info.plist with its string value, for MakeBundle and InfoPlist.
inline std::string PlistString(std::string_view key, std::string_view value)
{
    return "<key>" + std::string(key) + "</key><string>" + std::string(value) + "</string>\n";
}

}  // namespace vemo::test
