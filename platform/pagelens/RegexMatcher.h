// Regular expressions in ICU syntax, searched anywhere in a UTF-8 text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vemo::platform {

class RegexMatcher {
public:
    // The compiled pattern, or nothing when it is not a valid expression.
    static std::optional<RegexMatcher> compile(std::string_view pattern);

    RegexMatcher(RegexMatcher&&) noexcept;
    RegexMatcher& operator=(RegexMatcher&&) noexcept;
    ~RegexMatcher();

    // Whether some part of text matches (the pattern is not anchored).
    bool search(std::string_view text) const;

private:
    struct Compiled;
    explicit RegexMatcher(std::unique_ptr<Compiled> compiled);
    std::unique_ptr<Compiled> compiled_;
};

} // namespace vemo::platform
