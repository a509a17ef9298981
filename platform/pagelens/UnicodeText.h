// Unicode text helpers: trimming and user-perceived characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

// The text without the white space and line ends at both of its ends.
std::string trimWhitespace(std::string_view utf8);

// The text cut into user-perceived characters (extended grapheme clusters),
// each as its own UTF-8 string. Bytes that are not UTF-8 come out as U+FFFD.
std::vector<std::string> splitCharacters(std::string_view utf8);

// The number of user-perceived characters of the text.
std::size_t countCharacters(std::string_view utf8);

} // namespace vemo::platform
