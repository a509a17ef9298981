#pragma once
// A small reader of XML property lists (Info.plist).
//
// It reads the top-level dictionary's scalar values (string, integer, real,
// true, false, date) as text, skipping nested dictionaries and arrays. It uses
// nothing of the toolbox, so it can run before main, before the toolbox's
// memory manager exists.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vemo::platform {

// The largest property list read (8 MiB): no real one comes near it, and a
// larger file is answered as unreadable rather than read whole.
constexpr std::size_t kPropertyListLimit = std::size_t{8} << 20;

// Reads a small file whole: the property lists, icons and desktop entries
// that a user or another program may replace by anything. The file is
// opened without blocking (a FIFO with no writer never holds the caller)
// and its kind and size are checked on the open descriptor before a byte is
// read: only a regular file of at most limit bytes is read, and never more
// than limit bytes of one that grows meanwhile. Answers false, with the
// reason in *error when one is given, when it cannot be read so.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string* error = nullptr);

class PropertyList {
public:
    // Parses XML property-list text. Answers nullopt when the text is no
    // well-formed property list whose root is a dictionary.
    static std::optional<PropertyList> Parse(std::string_view xml);
    // Reads and parses a file through ReadRegularFile with
    // kPropertyListLimit; nullopt when it cannot be read or parsed, with the
    // reason in *error when one is given.
    static std::optional<PropertyList> ReadFile(const std::string& path, std::string* error = nullptr);

    // The text of a top-level scalar value; "true" or "false" for booleans;
    // nullopt when the key is missing or holds a dictionary or an array.
    std::optional<std::string> GetString(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> fValues;
};

}  // namespace vemo::platform
