// VIntlMgr: the dialect table and every mapping between dialect codes and
// language codes, the user's preferred dialects and the localization folders
// of a dialect.

#include <atomic>
#include <string>
#include <system_error>

#include "platform/Locale.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

// One dialect and its names. A missing name is an empty string and not a null pointer, so the code
// can compare and copy the fields without checking them. The subtag may name a script instead of a
// region, as "Hant" and "Cyrl" do.
struct DialectRow {
    int32 fCode;
    const char* fISO6391;
    const char* fISO6392;
    const char* fName;
    const char* fISO3166;
    const char* fSubTag;  // RFC 3066bis region subtag

    bool HasSubTag() const { return fSubTag[0] != '\0'; }
};

// Lookups by code take the first row with the code (1044, 1050 and 1065 have
// two rows each). Rows are grouped by language; within a language only the
// rows that a region tag must find carry a subtag.
constexpr DialectRow kDialects[] = {
    {1078, "af", "afr", "afrikaans", "ZA", ""},
    {1052, "sq", "alb", "albanian", "AL", ""},
    {94, "am", "amh", "amharic", "", ""},
    {1, "ar", "ara", "arabic", "", ""},
    {1025, "ar", "ara", "arabic", "SA", "sa"},
    {2049, "ar", "ara", "arabic", "IQ", "iq"},
    {3073, "ar", "ara", "arabic", "EG", "eg"},
    {4097, "ar", "ara", "arabic", "LY", "ly"},
    {5121, "ar", "ara", "arabic", "DZ", "dz"},
    {6145, "ar", "ara", "arabic", "MA", "ma"},
    {7169, "ar", "ara", "arabic", "TN", "tn"},
    {8193, "ar", "ara", "arabic", "OM", "om"},
    {9217, "ar", "ara", "arabic", "YE", "ye"},
    {10241, "ar", "ara", "arabic", "SY", "sy"},
    {11265, "ar", "ara", "arabic", "JO", "jo"},
    {12289, "ar", "ara", "arabic", "LB", "lb"},
    {13313, "ar", "ara", "arabic", "KW", "kw"},
    {14337, "ar", "ara", "arabic", "AE", "ae"},
    {15361, "ar", "ara", "arabic", "BH", "bh"},
    {16385, "ar", "ara", "arabic", "QA", "qa"},
    {1067, "hy", "hye", "armenian", "AM", ""},
    {44, "az", "aze", "azerbaijani", "", ""},
    {1069, "eu", "baq", "spanish", "ES", "es"},
    {1059, "be", "bel", "belarusian", "BY", ""},
    {1093, "bn", "ben", "bangladesh", "BD", "bd"},
    {1026, "bg", "bul", "bulgarian", "BG", ""},
    {1027, "ca", "cat", "catalan", "ES", ""},
    {1028, "zh", "chi", "chinese", "TW", "Hant"},
    {2052, "zh", "chi", "chinese", "CN", "Hans"},
    {3076, "zh", "chi", "chinese", "HK", "hk"},
    {4100, "zh", "chi", "chinese", "SG", "sg"},
    {1050, "hr", "scr", "croatian", "HR", ""},
    {1029, "cs", "cze", "czech", "CZ", ""},
    {1030, "da", "dan", "danish", "DK", ""},
    {1043, "nl", "dut", "dutch", "NL", ""},
    {2067, "nl", "dut", "dutch", "BE", "be"},
    {1122, "fy", "dut", "dutch", "NL", "nl"},
    {1033, "en", "eng", "english", "US", ""},
    {2057, "en", "eng", "english", "GB", "gb"},
    {3081, "en", "eng", "english", "AU", "au"},
    {4105, "en", "eng", "english", "CA", "ca"},
    {5129, "en", "eng", "english", "NZ", "nz"},
    {6153, "en", "eng", "english", "IE", "ie"},
    {7177, "en", "eng", "english", "ZA", "za"},
    {8201, "en", "eng", "english", "JM", "jm"},
    {9225, "en", "eng", "english", "CB", "cb"},
    {10249, "en", "eng", "english", "BZ", "bz"},
    {11273, "en", "eng", "english", "TT", "tt"},
    {18441, "en", "eng", "english", "SG", "sg"},
    {1061, "et", "est", "estonian", "EE", ""},
    {1080, "fo", "fao", "faorese", "FO", ""},
    {1065, "fa", "per", "persian", "IR", ""},
    {1035, "fi", "fin", "finnish", "FI", ""},
    {1036, "fr", "fre", "french", "FR", ""},
    {2060, "fr", "fre", "french", "BE", "be"},
    {3084, "fr", "fre", "french", "CA", "ca"},
    {4108, "fr", "fre", "french", "CH", "ch"},
    {5132, "fr", "fre", "french", "LU", "lu"},
    {8192, "fr", "fre", "french", "NC", ""},
    {11264, "fr", "fre", "french", "NC", ""},
    {1169, "gd", "eng", "english", "GB", ""},
    {1110, "gl", "spa", "spanish", "ES", ""},
    {1031, "de", "ger", "german", "DE", ""},
    {2055, "de", "ger", "german", "CH", "ch"},
    {3079, "de", "ger", "german", "AT", "at"},
    {4103, "de", "ger", "german", "LU", "lu"},
    {5127, "de", "ger", "german", "LI", "li"},
    {1032, "el", "gre", "greek", "GR", ""},
    {1095, "gu", "guj", "india", "IN", ""},
    {1037, "he", "heb", "hebrew", "IL", ""},
    {1081, "hi", "hin", "india", "IN", ""},
    {1038, "hu", "hun", "hungarian", "HU", ""},
    {1039, "is", "ice", "iceland", "IS", ""},
    {1057, "id", "ind", "indonesian", "ID", ""},
    {2108, "ga", "gle", "ireland", "IE", ""},
    {1040, "it", "ita", "italian", "IT", ""},
    {2064, "it", "ita", "italian", "CH", "ch"},
    {1041, "ja", "jpn", "japanese", "JP", ""},
    {83, "km", "khm", "khmer", "", ""},  // ISO 639-1 for Khmer is "km"
    {1159, "rw", "kin", "kinyarwanda", "RW", ""},
    {1089, "sw", "swk", "kiswahili", "KE", ""},
    {1042, "ko", "kor", "korean", "", ""},
    {2066, "ko", "kor", "korean", "", ""},
    {1062, "lv", "lav", "latvian", "LV", ""},
    {1063, "lt", "lit", "lithuanian", "LT", ""},
    {1134, "lb", "ltz", "luxembourg", "LU", "lu"},
    {1071, "mk", "mkd", "macedonian", "MK", ""},
    {1086, "ms", "may", "malaysian", "MY", "my"},
    {58, "mt", "mlt", "malte", "", ""},
    {129, "mi", "mao", "new zealand", "", ""},
    {1102, "mr", "mar", "india", "IN", ""},
    {1100, "ml", "mal", "india", "IN", ""},
    {1104, "mn", "mon", "mongolian", "MN", ""},
    {1121, "ne", "nep", "nepali", "NP", ""},
    {1044, "no", "nor", "norwegian", "NO", ""},
    {1044, "nb", "nob", "bokmal", "NO", "no"},
    {2068, "nn", "nno", "nynorsk", "NO", "no"},
    {1154, "oc", "oci", "french", "FR", "fr"},
    {72, "or", "ori", "oriya", "", ""},
    {1065, "fa", "peo", "persian", "IR", "ir"},
    {1045, "pl", "pol", "polish", "PL", ""},
    {2070, "pt", "por", "portuguese", "PT", "pt"},  // Portugal: found by its region (pt-PT)
    {1046, "pt", "por", "portuguese", "BR", ""},    // Brazil: the language's primary dialect
    {70, "pa", "pan", "punjabi", "", ""},
    {1131, "qu", "que", "bolivia", "BO", ""},
    {1048, "ro", "rum", "romanian", "RO", ""},
    {1049, "ru", "rus", "russian", "RU", ""},
    {1083, "se", "sme", "Sami", "", ""},
    {2107, "se", "sme", "Sami", "", ""},
    {3131, "se", "sme", "Sami", "", ""},
    {4155, "smj", "smj", "Sami", "", ""},
    {5179, "smj", "smj", "Sami", "", ""},
    {6203, "sma", "sma", "Sami", "", ""},
    {7227, "sma", "sma", "Sami", "", ""},
    {8251, "sms", "sms", "Sami", "", ""},
    {9275, "smn", "smn", "Sami", "", ""},
    {1050, "sr", "scc", "serbian", "", ""},
    {2074, "sr", "scc", "serbian", "RS", "Latn"},
    {3098, "sr", "scc", "serbian", "RS", "Cyrl"},
    {1074, "tn", "afr", "afrikaans", "ZA", ""},
    {1115, "si", "sin", "sri lanka", "LK", ""},
    {1051, "sk", "slo", "slovak", "SK", ""},
    {1060, "sl", "slv", "slovenian", "SI", ""},
    {1034, "es", "spa", "spanish", "ES", "es"},
    {2058, "es", "spa", "spanish", "MX", "mx"},
    {3082, "es", "spa", "spanish", "", ""},
    {4106, "es", "spa", "spanish", "GT", "gt"},
    {5130, "es", "spa", "spanish", "CR", "cr"},
    {6154, "es", "spa", "spanish", "PA", "pa"},
    {7178, "es", "spa", "spanish", "DO", "do"},
    {8202, "es", "spa", "spanish", "VE", "ve"},
    {9226, "es", "spa", "spanish", "CO", "co"},
    {10250, "es", "spa", "spanish", "PE", "pe"},
    {11274, "es", "spa", "spanish", "AR", "ar"},
    {12298, "es", "spa", "spanish", "EC", "ec"},
    {13322, "es", "spa", "spanish", "CL", "cl"},
    {14346, "es", "spa", "spanish", "UY", "uy"},
    {15370, "es", "spa", "spanish", "PY", "py"},
    {16394, "es", "spa", "spanish", "BO", "bo"},
    {17418, "es", "spa", "spanish", "SV", "sv"},
    {18442, "es", "spa", "spanish", "HN", "hn"},
    {19466, "es", "spa", "spanish", "NI", "ni"},
    {20490, "es", "spa", "spanish", "PR", "pr"},
    {1053, "sv", "swe", "swedish", "SE", ""},
    {2077, "sv", "swe", "swedish", "FI", "fi"},
    {73, "ta", "tam", "indian", "", ""},
    {1054, "th", "tha", "thai", "TH", ""},
    {1055, "tr", "tur", "turkish", "TR", ""},
    {1058, "uk", "ukr", "ukrainian", "UA", ""},
    {1056, "ur", "urd", "pakistan", "PK", "pk"},
    {1066, "vi", "vie", "vietnamese", "VN", ""},
    {1106, "cy", "wel", "english", "GB", "gb"},
    {1076, "xh", "xho", "afrikaans", "ZA", ""},
    {1077, "zu", "zul", "afrikaans", "ZA", ""},
};

constexpr size_t kDialectCount = sizeof(kDialects) / sizeof(kDialects[0]);
// Stops the build when a row is lost or added by accident; a deliberate change to the table has to
// update the number.
static_assert(kDialectCount == 154);

// Both values ask for the system's dialect. ResolveDialectCode replaces them; FindRow doesn't know
// them, so code that accepts them must resolve first.
constexpr uint32 kSystemDialect = 0;
constexpr uint32 kSystemDialectToo = 0xFFFFFFFFu;

// Row order matters here: 1044 gives the "no" row and not the "nb" one after it. An unknown code
// gives null, which callers have to test.
const DialectRow* FindRow(uint32 dialect)
{
    for (const DialectRow& row : kDialects) {
        if (static_cast<uint32>(row.fCode) == dialect)
            return &row;
    }
    return nullptr;
}

constexpr uint32 PrimaryCode(uint32 dialect)
{
    // The low 10 bits of a code are the language and the bits above them the variant. This keeps
    // the language and sets variant 1: 2057 has language 9 and becomes 9 + 1024 = 1033.
    return (dialect & 0x3FF) | 0x400;
}

// The first row of the language without a subtag.
const DialectRow* FindLanguageRow(const char* language)
{
    // A subtag hides a row from this search, which is how the table chooses the row for a bare
    // language: "pt" finds 1046 because 2070 has a subtag. A language whose rows all have one,
    // such as "zh", finds nothing.
    for (const DialectRow& row : kDialects) {
        if (!row.HasSubTag() && EqualsIgnoringASCIICase(row.fISO6391, language))
            return &row;
    }
    return nullptr;
}

// The text is overwritten in either case; an empty value leaves it empty and returns false. The
// getters below rely on this to report an unknown code and an empty field in the same way.
bool SetText(VString& text, const char* value)
{
    text.FromCString(value);
    return !text.IsEmpty();
}

// A part of a language tag as UTF-8 of at most 255 bytes; false when it does
// not fit.
bool TagPart(const VString& tag, int32 from, int32 count, std::string& part)
{
    part = to_string(tag.GetSubString(from, count));
    return part.size() <= 255;
}

// The process-wide system dialect: computed once on first need; every thread
// that computes it finds the same value.
std::atomic<uint32> sSystemDialect{VIntlMgr::kDialectNotFound};

// Turns an identifier from the platform into a code that can be used without checking. An unlisted
// region falls back to the language, so "en-GB" gives 2057 and "en-XX" 1033. A tag that can't be
// resolved, or one with three parts such as "zh-Hans-CN", gives kDefaultDialect.
uint32 DialectOfLanguage(const std::string& identifier)
{
    uint32 code = VIntlMgr::kDialectNotFound;
    // At most 79 bytes of the identifier.
    std::string tag = identifier.substr(0, 79);
    if (!tag.empty() && VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(tag.c_str()), code, true, true))
        return code;
    return VIntlMgr::kDefaultDialect;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialect codes

uint32 VIntlMgr::ResolveDialectCode(uint32 dialect)
{
    // An ordinary code passes through unchanged, even when the table has no row for it. Three
    // values mean "use the system": 0, all bits set, and kDialectNotFound.
    if (dialect != kSystemDialect && dialect != kSystemDialectToo && dialect != kDialectNotFound)
        return dialect;
    // Relaxed ordering is enough, since no other data depends on this value. Two threads may both
    // find it missing and compute it; the second store then just repeats the first.
    uint32 system = sSystemDialect.load(std::memory_order_relaxed);
    if (system == kDialectNotFound) {
        // The first preferred language decides, with kDefaultDialect when there is none. The
        // result is kept, so a preference changed later isn't seen here, unlike in
        // GetSystemUIDialectCode.
        const std::vector<std::string> languages = platform::PreferredLanguages();
        system = languages.empty() ? kDefaultDialect : DialectOfLanguage(languages.front());
        sSystemDialect.store(system, std::memory_order_relaxed);
    }
    return system;
}

bool VIntlMgr::IsDialectCode(uint32 dialect)
{
    return FindRow(dialect) != nullptr;
}

// The pointer refers to a constant of the table: it stays valid for the whole run and must not be
// freed. Null means that the code is unknown.
const char* VIntlMgr::GetISO6391LanguageCode(uint32 dialect)
{
    const DialectRow* row = FindRow(dialect);
    return row != nullptr ? row->fISO6391 : nullptr;
}

bool VIntlMgr::GetISO6391LanguageCode(uint32 dialect, VString& code)
{
    const DialectRow* row = FindRow(dialect);
    return SetText(code, row != nullptr ? row->fISO6391 : "");
}

bool VIntlMgr::GetISO6392LanguageCode(uint32 dialect, VString& code)
{
    const DialectRow* row = FindRow(dialect);
    return SetText(code, row != nullptr ? row->fISO6392 : "");
}

bool VIntlMgr::GetISOLanguageName(uint32 dialect, VString& name)
{
    const DialectRow* row = FindRow(dialect);
    return SetText(name, row != nullptr ? row->fName : "");
}

// Null means an unknown code, while an empty string means a known dialect without a region, such
// as 1. The overload that fills a VString returns false for both.
const char* VIntlMgr::GetISO3166RegionCode(uint32 dialect)
{
    const DialectRow* row = FindRow(dialect);
    return row != nullptr ? row->fISO3166 : nullptr;
}

bool VIntlMgr::GetISO3166RegionCode(uint32 dialect, VString& code)
{
    const DialectRow* row = FindRow(dialect);
    return SetText(code, row != nullptr ? row->fISO3166 : "");
}

// Not the same as the region code: 1033 has the region "US" but no subtag, so this returns false
// for it.
bool VIntlMgr::GetRFC3066BisSubTagRegionCode(uint32 dialect, VString& code)
{
    const DialectRow* row = FindRow(dialect);
    return SetText(code, row != nullptr ? row->fSubTag : "");
}

// Gives the language and, when the row has one, the subtag: 2057 with '-' becomes "en-gb", 1028
// becomes "zh-Hant", and 1033 stays "en". On false the tag is left empty.
bool VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(uint32 dialect, VString& tag, char separator)
{
    const DialectRow* row = FindRow(dialect);
    if (!SetText(tag, row != nullptr ? row->fISO6391 : ""))
        return false;
    // The row can't be null here, because a missing row gave an empty language and returned above.
    if (row->HasSubTag()) {
        // Going through unsigned char keeps a separator of 0x80 or above from being sign-extended
        // into a different 16-bit unit.
        tag.AppendUniChar(static_cast<UniChar>(static_cast<unsigned char>(separator)));
        tag.AppendCString(row->fSubTag);
    }
    return true;
}

// Uses the region and not the subtag, so 1033 gives "en-US" and 1028 gives "zh-TW". A dialect
// without a region, such as 1042, gives the bare "ko".
bool VIntlMgr::GetBCP47LanguageCode(uint32 dialect, VString& tag)
{
    const DialectRow* row = FindRow(dialect);
    if (!SetText(tag, row != nullptr ? row->fISO6391 : ""))
        return false;
    if (row->fISO3166[0] != '\0') {
        tag.AppendUniChar(u'-');
        tag.AppendCString(row->fISO3166);
    }
    return true;
}

// Splits a tag at its one separator, which may be "-" or "_", and passes the parts to the overload
// below. On failure the code is kDialectNotFound, because both functions set it before anything
// else.
bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const VString& tag, uint32& code, bool fallbackToLanguage,
                                                        bool primaryForLanguage)
{
    code = kDialectNotFound;
    // FindUniChar counts from 1 and gives 0 when the unit is absent. For "en-GB" it returns 3, so
    // the language takes units 1 to 2 and the region starts at 4.
    const int32 dash = tag.FindUniChar(u'-');
    const int32 underscore = tag.FindUniChar(u'_');
    if (dash == 0 && underscore == 0) {
        std::string language;
        if (!TagPart(tag, 1, tag.GetLength(), language))
            return false;
        return GetDialectCodeWithRFC3066BisLanguageCode(language.c_str(), nullptr, code, fallbackToLanguage,
                                                        primaryForLanguage);
    }
    // A tag that mixes both separators has no clear split and is refused.
    if (dash != 0 && underscore != 0)
        return false;
    const UniChar separator = dash != 0 ? u'-' : u'_';
    const int32 at = dash != 0 ? dash : underscore;
    // Exactly two parts, neither empty.
    if (at == 1 || at == tag.GetLength() || tag.FindUniChar(separator, at + 1) != 0)
        return false;
    std::string language;
    std::string region;
    if (!TagPart(tag, 1, at - 1, language) || !TagPart(tag, at + 1, tag.GetLength() - at, region))
        return false;
    return GetDialectCodeWithRFC3066BisLanguageCode(language.c_str(), region.c_str(), code, fallbackToLanguage,
                                                    primaryForLanguage);
}

// First looks for a row whose language and subtag both match, then falls back to the language
// alone if the caller allows it. Case doesn't matter in either search. A null or empty region goes
// straight to the language.
bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const char* language, const char* region, uint32& code,
                                                        bool fallbackToLanguage, bool primaryForLanguage)
{
    code = kDialectNotFound;
    if (language == nullptr)
        return false;
    const bool hasRegion = region != nullptr && region[0] != '\0';
    if (hasRegion) {
        // The region is compared with the subtag and not with the ISO 3166 field. "en-GB" finds
        // 2057 here, but "en-US" matches no row, since 1033 has no subtag; it reaches 1033 through
        // the fallback, or fails when that is off.
        for (const DialectRow& row : kDialects) {
            if (row.HasSubTag() && EqualsIgnoringASCIICase(row.fISO6391, language) &&
                EqualsIgnoringASCIICase(row.fSubTag, region)) {
                code = static_cast<uint32>(row.fCode);
                return true;
            }
        }
        if (!fallbackToLanguage)
            return false;
        // After a region that wasn't found the caller's choice no longer counts: the answer is the
        // primary dialect of the language.
        primaryForLanguage = true;
    }
    const DialectRow* row = FindLanguageRow(language);
    if (row == nullptr)
        return false;
    const auto own = static_cast<uint32>(row->fCode);
    // The row found need not hold the primary code. "es" finds 3082, because 1034 has a subtag,
    // and PrimaryCode turns it into 1034; "ar" finds 1 and gives 1025. Without the flag the row's
    // own code is returned.
    code = primaryForLanguage ? PrimaryCode(own) : own;
    return true;
}

// Searches by language name among the rows without a subtag. Several languages may share a name,
// and then the first row in table order wins: "india" gives 1095. On failure the code is not
// touched, unlike in the functions that take a tag, so the caller must test the result.
bool VIntlMgr::GetDialectCodeWithISOLanguageName(const VString& name, uint32& code)
{
    VString lower(name);
    ToUpperLowerCase(lower, false, false);
    for (const DialectRow& row : kDialects) {
        if (!row.HasSubTag() && lower.EqualToString(VString(row.fName), false)) {
            // Rebuilds the code from its low byte with variant 1: "arabic" finds the row with code
            // 1 and gives 1025.
            code = 0x400 + (static_cast<uint32>(row.fCode) & 0xFF);
            return true;
        }
    }
    return false;
}

// Grades how well two tags match: 4 the same, 3 when only the first has a second part, 2 when only
// the second has one, 1 the same language with different second parts, 0 different languages, and
// -1 when either can't be resolved. So "en-GB" gives 3 against "en", 1 against "en-US" and 0
// against "fr".
int32 VIntlMgr::Compare2RFC3066LanguageCodes(const VString& a, const VString& b)
{
    VString first(a);
    VString second(b);
    ToUpperLowerCase(first, false, false);
    ToUpperLowerCase(second, false, false);
    uint32 code = 0;
    // Used purely as a validity check; the code it yields is not read. With the fallback on, an
    // unknown region is accepted as long as the language has a row without a subtag.
    if (!GetDialectCodeWithRFC3066BisLanguageCode(first, code, true, true) ||
        !GetDialectCodeWithRFC3066BisLanguageCode(second, code, true, true))
        return -1;
    if (first.EqualToString(second, false))
        return 4;
    const int32 firstDash = first.FindUniChar(u'-');
    const int32 secondDash = second.FindUniChar(u'-');
    // Two parts: one "-" that is not followed by another.
    auto parts = [](const VString& tag, int32 dash) {
        return dash == 0 ? 1 : tag.FindUniChar(u'-', dash + 1) == 0 ? 2 : 3;
    };
    const int32 firstParts = parts(first, firstDash);
    const int32 secondParts = parts(second, secondDash);
    const VString firstLanguage = firstDash == 0 ? first : first.GetSubString(1, firstDash - 1);
    const VString secondLanguage = secondDash == 0 ? second : second.GetSubString(1, secondDash - 1);
    // From here on the tags differ, so if the languages agree the difference lies in the second
    // part.
    if (!firstLanguage.EqualToString(secondLanguage, false))
        return 0;
    if (firstParts == 2 && secondParts == 1)
        return 3;
    if (firstParts == 1 && secondParts == 2)
        return 2;
    if (firstParts == 2 && secondParts == 2)
        return 1;
    return 0;
}

bool VIntlMgr::IsRightToLeftDialect(uint32 dialect)
{
    // Without the variant bits one test covers all dialects of a language: 3073 and 1025 both
    // reduce to 1. The four numbers are Arabic, Hebrew (1037), Urdu (1056) and Persian (1065). The
    // code is resolved first, so 0 asks about the system's dialect.
    const uint32 language = ResolveDialectCode(dialect) & 0x3FF;
    return language == 1 || language == 13 || language == 32 || language == 41;
}

// Finds the group of a dialect in a table of inclusive ranges. The full code counts, not just the
// language: Serbian 2074 is in group 9 and 3098 in group 8. System values are not resolved here,
// and a code outside the ranges, such as 1081, gives 0xFFFFFFFF.
uint32 VIntlMgr::DialectCodeToScriptCode(uint32 dialect)
{
    struct Script {
        uint32 fScript;
        uint32 fFirst;
        uint32 fLast;
    };
    static constexpr Script kScripts[] = {
        {0, 1027, 1027},   {0, 1030, 1031},   {0, 1033, 1036},   {0, 1040, 1040},   {0, 1043, 1044},
        {0, 1046, 1046},   {0, 1052, 1053},   {0, 1057, 1057},   {0, 1068, 1070},   {0, 1078, 1078},
        {0, 1083, 1083},   {0, 1086, 1086},   {0, 1106, 1106},   {0, 1122, 1122},   {0, 1134, 1134},
        {0, 2055, 2055},   {0, 2057, 2058},   {0, 2060, 2060},   {0, 2064, 2064},   {0, 2067, 2068},
        {0, 2070, 2070},   {0, 2077, 2077},   {0, 2094, 2094},   {0, 2107, 2108},   {0, 3079, 3079},
        {0, 3081, 3082},   {0, 3084, 3084},   {0, 3131, 3131},   {0, 4103, 4103},   {0, 4105, 4106},
        {0, 4108, 4108},   {0, 4155, 4155},   {0, 5127, 5127},   {0, 5129, 5130},   {0, 5132, 5132},
        {0, 5146, 5146},   {0, 5179, 5179},   {0, 6153, 6154},   {0, 6203, 6203},   {0, 7177, 7178},
        {0, 7227, 7227},   {0, 8192, 8192},   {0, 8201, 8202},   {0, 8251, 8251},   {0, 9225, 9226},
        {0, 9275, 9275},   {0, 10249, 10250}, {0, 11273, 11274}, {0, 12298, 12298}, {0, 13322, 13322},
        {0, 14346, 14346}, {0, 15370, 15370}, {0, 16394, 16394}, {0, 17418, 17418}, {0, 18441, 18442},
        {0, 19466, 19466}, {0, 20490, 20490}, {1, 1041, 1041},   {2, 1028, 1028},   {2, 4100, 4100},
        {3, 2052, 2052},   {3, 3076, 3076},   {4, 1042, 1042},   {4, 2066, 2066},   {5, 1025, 1025},
        {5, 2049, 2049},   {5, 3073, 3073},   {5, 4097, 4097},   {5, 5121, 5121},   {5, 6145, 6145},
        {5, 7169, 7169},   {5, 8193, 8193},   {5, 9217, 9217},   {5, 10241, 10241}, {5, 11265, 11265},
        {5, 12289, 12289}, {5, 13313, 13313}, {5, 14337, 14337}, {5, 15361, 15361}, {5, 16385, 16385},
        {6, 1037, 1037},   {7, 1032, 1032},   {8, 1026, 1026},   {8, 1049, 1049},   {8, 1058, 1059},
        {8, 1064, 1064},   {8, 1071, 1071},   {8, 1092, 1092},   {8, 1104, 1104},   {8, 2092, 2092},
        {8, 2115, 2115},   {8, 3098, 3098},   {8, 7194, 7194},   {9, 1029, 1029},   {9, 1038, 1038},
        {9, 1045, 1045},   {9, 1051, 1051},   {9, 1061, 1063},   {9, 1091, 1091},   {9, 2074, 2074},
        {9, 6170, 6170},   {10, 1050, 1050},  {10, 1060, 1060},  {10, 4122, 4122},  {11, 1039, 1039},
        {11, 1080, 1080},  {12, 1065, 1065},  {13, 1048, 1048},  {14, 1054, 1054},  {15, 1066, 1066},
        {16, 1055, 1055},
    };
    // The ranges are sorted by group and not by code, so the scan can't stop early at a larger
    // start. They don't overlap, so the order has no effect on the result.
    for (const Script& script : kScripts) {
        if (dialect >= script.fFirst && dialect <= script.fLast)
            return script.fScript;
    }
    return 0xFFFFFFFFu;
}

void VIntlMgr::GetAllDialects(std::vector<uint32>& dialects)
{
    // Appends without clearing. A code with two rows, such as 1044, is listed twice.
    for (const DialectRow& row : kDialects)
        dialects.push_back(static_cast<uint32>(row.fCode));
}

// Lists each row of the table, appended to what the caller passed, without asking a collator.
void VIntlMgr::GetDialectsHavingCollator(std::vector<std::pair<VString, uint32>>& dialects)
{
    for (const DialectRow& row : kDialects) {
        const auto code = static_cast<uint32>(row.fCode);
        // Looks the language up by code instead of reading it from the row, so it agrees with
        // GetISO6391LanguageCode: both entries for 1044 say "no", and "nb" doesn't appear.
        dialects.emplace_back(VString(FindRow(code)->fISO6391), code);
    }
}

// ---------------------------------------------------------------------------
// The user's interface languages

uint32 VIntlMgr::GetSystemUIDialectCode()
{
    // Asks the platform on every call, so a changed preference shows at once. ResolveDialectCode
    // keeps its first answer, and the two can therefore differ later in the run.
    const std::vector<std::string> languages = platform::PreferredLanguages();
    return languages.empty() ? kDefaultDialect : DialectOfLanguage(languages.front());
}

void VIntlMgr::GetSystemUIDialectCodes(std::vector<uint32>& dialects)
{
    // The result has one entry per preferred language, in the user's order. Languages that can't
    // be resolved become kDefaultDialect, so the same code may appear more than once.
    dialects.clear();
    for (const std::string& language : platform::PreferredLanguages())
        dialects.push_back(DialectOfLanguage(language));
}

bool VIntlMgr::IsSystemUIDialectIdeographic()
{
    // The cases are the table's Chinese (1028, 2052, 3076, 4100), Japanese (1041) and Korean
    // (1042, 2066) dialects. A new dialect of these languages has to be added here too.
    switch (GetSystemUIDialectCode()) {
        case 1028:
        case 1041:
        case 1042:
        case 2052:
        case 2066:
        case 3076:
        case 4100: return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Localization folders

namespace {

constexpr char kLocalizationExtension[] = ".lproj";

}  // namespace

// Lists the folder names under which a dialect's resources may be stored, starting with its own
// tag. For 2057 they are en-gb, en_gb, en, en_GB and English, each with the extension. An unknown
// dialect gives an empty list.
void VIntlMgr::GetLocalizationFolderNames(uint32 dialect, std::vector<VString>& names)
{
    names.clear();
    VString first;
    if (!GetRFC3066BisLanguageCodeWithDialectCode(dialect, first, '-'))
        return;
    first.AppendCString(kLocalizationExtension);
    names.push_back(first);
    // Compares with the first name and not with the later ones. For 1033 the first three forms are
    // all "en.lproj", so the second and third are dropped and the list is en, en_US and English.
    auto addWhenNotFirst = [&](const VString& name) {
        if (!name.EqualToString(first, false))
            names.push_back(name);
    };
    VString second;
    // The result needs no test: the same lookup has just succeeded for this dialect, and the
    // separator can't make it fail.
    GetRFC3066BisLanguageCodeWithDialectCode(dialect, second, '_');
    second.AppendCString(kLocalizationExtension);
    addWhenNotFirst(second);
    VString language;
    GetISO6391LanguageCode(dialect, language);
    VString third(language);
    third.AppendCString(kLocalizationExtension);
    addWhenNotFirst(third);
    VString region;
    // A dialect without a region skips this form, which would otherwise end in a bare underscore.
    if (GetISO3166RegionCode(dialect, region)) {
        VString fourth(language);
        fourth.AppendUniChar(u'_');
        fourth.AppendString(region);
        fourth.AppendCString(kLocalizationExtension);
        addWhenNotFirst(fourth);
    }
    VString name;
    if (GetISOLanguageName(dialect, name)) {
        // The names are stored mostly in lower case, while the folder has a capital: the first
        // unit is mapped to upper case by itself and the rest is appended unchanged, so "english"
        // becomes "English.lproj".
        VString initial = name.GetSubString(1, 1);
        ToUpperLowerCase(initial, false, true);
        VString fifth(initial);
        fifth.AppendString(name.GetSubString(2, name.GetLength() - 1));
        fifth.AppendCString(kLocalizationExtension);
        names.push_back(fifth);
    }
}

}  // namespace vemo
