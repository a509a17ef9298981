#pragma once
// Locales and the user's preferred languages.
//
// A locale is named by a BCP 47 language tag ("en-US", "zh-TW", "am"). The
// user's preferred interface languages come from the environment, the way
// gettext reads it: the messages locale is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; when it is "C" or "POSIX" (or nothing
// is set) the user has no preferred language. Otherwise the entries of
// LANGUAGE (a list separated by ':') come first, in order, then the messages
// locale itself.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

class Locale {
public:
    // The locale of a BCP 47 tag; an empty or unknown tag gives the root
    // locale, whose rules are the language-neutral ones. Null only when
    // memory runs out.
    static std::shared_ptr<const Locale> Create(std::string_view bcp47Tag);
    // The locale of the user's formats: the first of LC_ALL, LC_TIME and
    // LANG that is set and not empty ("en_IN.UTF-8"); null when that names
    // no language ("C", "POSIX" or nothing set).
    static std::shared_ptr<const Locale> CreateUserFormatsLocale();

    explicit Locale(std::string tag, std::string id) : fTag(std::move(tag)), fID(std::move(id)) {}

    // The tag the locale was made from.
    const std::string& GetTag() const { return fTag; }
    // The locale's identifier in the platform's own form ("fr_CA").
    const std::string& GetID() const { return fID; }
    // The identifier's language ("fr"); empty for the root locale.
    std::string GetLanguage() const;

private:
    std::string fTag;
    std::string fID;
};

// A language identifier in its canonical tag form: a POSIX locale name
// ("fr_CA.UTF-8", "sr_RS@latin") or a language tag ("fr-ca") becomes
// language, then "-" and a script or a region ("fr-CA", "sr-Latn"). Chinese
// of China and of Taiwan become "zh-Hans" and "zh-Hant", the way the user's
// language preference names them. Empty for "C", "POSIX" and text that names
// no language.
std::string CanonicalLanguageIdentifier(std::string_view identifier);

// The user's preferred interface languages, most preferred first, each in
// canonical form (see above); empty when the environment names none.
std::vector<std::string> PreferredLanguages();


// The localization of the running program's bundle that suits the user's
// preferred languages best: among the names of the "*.lproj" folders in
// Contents/Resources (without the extension), the first preferred language
// found as it is, else as a language without its region; when none fits,
// "en" or "English" when the bundle has it, else the first name in byte
// order. Nullopt outside a real bundle or when it has no localization.
std::optional<std::string> MainBundlePreferredLocalization();

}  // namespace vemo::platform
