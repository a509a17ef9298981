/*
 * Derives locales and preferred languages from the POSIX environment variables, with ICU parsing
 * the names. Locale's two factories build shared objects from a tag and an ICU locale ID: one
 * starts from the caller's tag, the other from the variables for formats. PreferredLanguages reads
 * the variables for messages and passes each entry through CanonicalLanguageIdentifier;
 * MainBundlePreferredLocalization then matches that list against the main bundle's .lproj folders.
 * The environment is read anew on each call that needs it, and a name for the C or POSIX locale
 * counts as no language.
 */
#include "platform/Locale.h"

#include <dirent.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>

#include "platform/Bundle.h"

namespace vemo::platform {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The "C." forms matter to callers that pass a raw variable, such as PreferredLanguages with
// "C.UTF-8".
bool NamesNoLanguage(std::string_view name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::shared_ptr<const Locale> Locale::Create(std::string_view bcp47Tag)
{
    const std::string tag(bcp47Tag);
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    uloc_forLanguageTag(tag.c_str(), id, sizeof(id), &parsed, &status);
    // The warning is not a failure to U_FAILURE, but it means the ID filled the buffer with no
    // closing null, so it is tested separately. The given tag is kept even when the ID falls back
    // to root.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        id[0] = '\0';  // the root locale
    try {
        return std::make_shared<const Locale>(tag, std::string(id));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<const Locale> Locale::CreateUserFormatsLocale()
{
    std::string name;
    // The first non-empty variable wins, so one set to an empty string counts as unset.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = Environment(variable);
        if (!name.empty())
            break;
    }
    // "de_DE.UTF-8@euro" becomes "de_DE.UTF-8" here and "de_DE" below.
    if (const size_t at = name.find('@'); at != std::string::npos)
        name.erase(at);
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    if (NamesNoLanguage(name))
        return nullptr;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(name.c_str(), id, sizeof(id), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || id[0] == '\0')
        return nullptr;
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_toLanguageTag(id, tag, sizeof(tag), false, &status);
    // A failed conversion costs only the tag; the locale is still made from the ID.
    if (U_FAILURE(status))
        tag[0] = '\0';
    try {
        return std::make_shared<const Locale>(std::string(tag), std::string(id));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string Locale::GetLanguage() const
{
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(fID.c_str(), language, sizeof(language), &status);
    if (U_FAILURE(status))
        return std::string();
    return language;
}

std::string CanonicalLanguageIdentifier(std::string_view identifier)
{
    // A POSIX locale name: language[_REGION][.codeset][@modifier].
    std::string name(identifier);
    // The modifier can carry the script: "sr_RS@latin" has none in its ID, so "latin" gives
    // "sr-Latn".
    std::string modifier;
    if (const size_t at = name.find('@'); at != std::string::npos) {
        modifier = AsciiLower(name.substr(at + 1));
        name.erase(at);
    }
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    if (NamesNoLanguage(name))
        return std::string();

    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    if (name.find('-') != std::string::npos) {
        int32_t parsed = 0;
        uloc_forLanguageTag(name.c_str(), id, sizeof(id), &parsed, &status);
    } else {
        uloc_canonicalize(name.c_str(), id, sizeof(id), &status);
    }
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::string();

    char language[ULOC_LANG_CAPACITY] = {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    char region[ULOC_COUNTRY_CAPACITY] = {};
    // ICU calls return at once when status already holds a failure, so one check after the three
    // is enough.
    status = U_ZERO_ERROR;
    uloc_getLanguage(id, language, sizeof(language), &status);
    uloc_getScript(id, script, sizeof(script), &status);
    uloc_getCountry(id, region, sizeof(region), &status);
    if (U_FAILURE(status) || language[0] == '\0')
        return std::string();

    std::string result = language;
    std::string scriptText = script;
    // A script already in the ID wins over the modifier and the region.
    if (scriptText.empty()) {
        if (modifier == "latin")
            scriptText = "Latn";
        else if (modifier == "cyrillic")
            scriptText = "Cyrl";
        else if (result == "zh" && std::string_view(region) == "CN")
            scriptText = "Hans";
        else if (result == "zh" && std::string_view(region) == "TW")
            scriptText = "Hant";
    }
    // A script replaces the region: "zh_TW" gives "zh-Hant", while "zh_HK" matches no script rule
    // and gives "zh-HK".
    if (!scriptText.empty())
        result += "-" + scriptText;
    else if (region[0] != '\0')
        result += std::string("-") + region;
    return result;
}

std::vector<std::string> PreferredLanguages()
{
    std::string messages;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = Environment(name);
        if (!messages.empty())
            break;
    }
    std::vector<std::string> languages;
    // A C or POSIX messages locale switches translation off, so LANGUAGE is not even read, as in
    // gettext.
    if (NamesNoLanguage(messages))
        return languages;
    auto add = [&languages](std::string_view entry) {
        std::string tag = CanonicalLanguageIdentifier(entry);
        if (tag.empty())
            return;
        for (const std::string& known : languages) {
            if (known == tag)
                return;
        }
        languages.push_back(std::move(tag));
    };
    const std::string list = Environment("LANGUAGE");
    // For "sr:de" the rounds take 0 to 2 and 3 to 5, and from = 6 ends the loop. An empty list
    // gives one empty entry, which add drops.
    for (size_t from = 0; from <= list.size();) {
        size_t to = list.find(':', from);
        if (to == std::string::npos)
            to = list.size();
        add(std::string_view(list).substr(from, to - from));
        from = to + 1;
    }
    add(messages);
    return languages;
}

namespace {

// A language tag in one spelling: lower case, '-' between its parts.
std::string NormalTag(std::string_view tag)
{
    std::string normal;
    for (const char c : tag)
        normal += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return normal;
}

std::string LanguageOf(const std::string& normalTag)
{
    return normalTag.substr(0, normalTag.find('-'));
}

}  // namespace

std::optional<std::string> MainBundlePreferredLocalization()
{
    if (!IsInsideBundle())
        return std::nullopt;
    const std::string resources = MainBundleFolder() + "/Contents/Resources";
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(resources.c_str())) {
        while (const struct dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            // Six is the length of ".lproj", so an entry with nothing before the suffix is
            // skipped.
            if (name.size() > 6 && NormalTag(name.substr(name.size() - 6)) == ".lproj")
                names.push_back(name.substr(0, name.size() - 6));
        }
        ::closedir(folder);
    }
    if (names.empty())
        return std::nullopt;
    // Folder order is arbitrary; sorting makes the choice repeatable, including the last fallback.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> preferred = PreferredLanguages();
    // Each language is tried in full and then by its bare language before the next one: with
    // "de-AT" and "fr" preferred and folders "de" and "fr", "de" is chosen.
    for (const std::string& language : preferred) {
        const std::string wanted = NormalTag(language);
        for (const std::string& name : names) {
            if (NormalTag(name) == wanted)
                return name;
        }
        for (const std::string& name : names) {
            if (NormalTag(name) == LanguageOf(wanted))
                return name;
        }
    }
    for (const std::string& name : names) {
        if (name == "en" || name == "English")
            return name;
    }
    return names.front();
}

}  // namespace vemo::platform
