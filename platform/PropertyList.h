#pragma once
// A small reader of XML property lists (Info.plist).
//
// It reads the top-level dictionary's scalar values (string, integer, real,
// true, false, date) as text, skipping nested dictionaries and arrays. It uses
// nothing of the toolbox, so it can run before main, before the toolbox's
// memory manager exists.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vemo::platform {

class PropertyList {
public:
    // Parses XML property-list text. Answers nullopt when the text is no
    // well-formed property list whose root is a dictionary.
    static std::optional<PropertyList> Parse(std::string_view xml);
    // Reads and parses a file; nullopt when it cannot be read or parsed.
    static std::optional<PropertyList> ReadFile(const std::string& path);

    // The text of a top-level scalar value; "true" or "false" for booleans;
    // nullopt when the key is missing or holds a dictionary or an array.
    std::optional<std::string> GetString(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> fValues;
};

}  // namespace vemo::platform
