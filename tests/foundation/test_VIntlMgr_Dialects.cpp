// The intl manager's dialects: creation and fallbacks, the dialect table and
// every mapping between dialect codes and language codes, the user's
// interface languages from the environment, and localization folders.

#include <gtest/gtest.h>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "tests/support/TempFolder.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

// Most tests here walk a table of rows through VIntlMgr's static functions and label a failure
// with the row's key. kNotFound is what the tag lookup leaves in its output when it returns false,
// while a name that is not found is expected to give 0, so the two results cannot share one
// constant.
constexpr uint32 kNotFound = VIntlMgr::kDialectNotFound;

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    // Clears all four variables after saving them, so a test starts with no locale at all and the
    // machine's own settings cannot change its result.
    ScopedEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied before the variable is unset, because the pointer from getenv
            // may no longer be valid once the environment changes. A variable that was not set is
            // kept as nullopt, which differs from one set to an empty text.
            fSaved.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    // Runs also when an ASSERT leaves the test early, so the next test finds the environment as it
    // was. A variable that was unset before is removed again, not set to an empty text.
    ~ScopedEnvironment()
    {
        for (size_t i = 0; i < fSaved.size(); ++i) {
            if (fSaved[i])
                ::setenv(kNames[i], fSaved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    // Replaces a value already set. Only the names in kNames are put back by the destructor, so
    // setting another name here would leak into later tests.
    void Set(const char* name, const char* value) { ::setenv(name, value, 1); }

private:
    // The position of a name here is also the position of its old value in fSaved; the constructor
    // and the destructor both walk the two in this order.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> fSaved;
};

TEST(VIntlMgrDialects, CreateAndFallbacks)
{
    // A manager has a dialect and its collator has another, and each falls back by itself, so the
    // row holds what is asked for and what is expected of both.
    struct Row {
        uint32 dialect;
        uint32 collationDialect;
        uint32 expected;
        uint32 expectedCollation;
    };
    // 11276 is 11 * 1024 + 12 and 1036 is 1 * 1024 + 12: they share the low ten bits, which hold
    // the language, so the unknown variant becomes the language's primary code. 0x7FF has 0x3FF in
    // those bits, no row of the table matches, and the result is 1033.
    const Row rows[] = {
        {1036, 1036, 1036, 1036},   {11276, 11276, 1036, 1036},  // not in the table: its primary code
        {0x7FF, 0x7FF, 1033, 1033},                              // neither is its primary code
        {1033, 1038, 1033, 1033},                                // Hungarian collates as English
        {1041, 1054, 1041, 1033},                                // and so does Thai
        {3084, 1031, 3084, 1031},   {2070, 2070, 2070, 2070},
    };
    for (const Row& row : rows) {
        // The last argument is the comparison kind, which GetComparisonKind must give back below.
        VRefPtr<VIntlMgr> manager(VIntlMgr::Create(row.dialect, row.collationDialect, 1));
        ASSERT_NE(manager.Get(), nullptr) << row.dialect;
        EXPECT_EQ(manager->GetDialectCode(), row.expected) << row.dialect;
        EXPECT_EQ(manager->GetCollator()->GetDialectCode(), row.expectedCollation) << row.dialect;
        EXPECT_EQ(manager->GetComparisonKind(), 1u);
        // Nobody set a wildcard here, so '@' is what a new manager starts with. The clone test
        // further down sets '*' to tell a copied wildcard from this default.
        EXPECT_EQ(manager->GetWildChar(), u'@');
    }
    // The system's dialect, whatever its spelling.
    const uint32 system = VIntlMgr::ResolveDialectCode(0);
    // The system's dialect depends on the machine that runs the test, so no number can be
    // expected. It only has to be in the table, and the results that follow are compared with it.
    EXPECT_TRUE(VIntlMgr::IsDialectCode(system)) << system;
    // 0, 0xFFFFFFFF and 0xFFFFFFFE all stand for the system's dialect. Other values, such as the
    // two below, come back unchanged; falling back to a known dialect is the work of Create.
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(0xFFFFFFFFu), system);
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(0xFFFFFFFEu), system);
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(1036), 1036u);
    EXPECT_EQ(VIntlMgr::ResolveDialectCode(12345), 12345u);
    VRefPtr<VIntlMgr> systemManager(VIntlMgr::Create(0, 0, 1));
    ASSERT_NE(systemManager.Get(), nullptr);
    EXPECT_EQ(systemManager->GetDialectCode(), system);

    // A clone copies the manager and has a collator of its own.
    VRefPtr<VIntlMgr> french(VIntlMgr::Create(1036, 1036, 1));
    // Set before cloning, so that the '*' read from the clone can only have come from this
    // collator and not from a fresh one.
    french->GetCollator()->SetWildChar(u'*');
    VRefPtr<VIntlMgr> clone(french->Clone());
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_EQ(clone->GetDialectCode(), 1036u);
    EXPECT_NE(clone->GetCollator(), french->GetCollator());
    EXPECT_EQ(clone->GetWildChar(), u'*');
    // An accented small letter equals a plain capital one when the last argument is false, which
    // shows that the clone's collator really compares. The numbers are the lengths of the two
    // texts.
    EXPECT_TRUE(clone->EqualString(u"\u00E9", 1, u"E", 1, false));
}

TEST(VIntlMgrDialects, TableShape)
{
    std::vector<uint32> all;
    VIntlMgr::GetAllDialects(all);
    // Rows are counted, not different codes: 1044, 1050 and 1065 each stand in two rows.
    ASSERT_EQ(all.size(), 154u);
    // The first and last codes pin the order of the table. The order matters because several
    // lookups take the first row that matches, so moving a row can change their results.
    EXPECT_EQ(all.front(), 1078u);
    EXPECT_EQ(all.back(), 1077u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1044u), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1050u), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1065u), 2);
    for (const uint32 code : all)
        EXPECT_TRUE(VIntlMgr::IsDialectCode(code)) << code;
    // ResolveDialectCode accepts 0 and Create accepts 11276, but neither is a row of the table,
    // and this check does no fallback.
    EXPECT_FALSE(VIntlMgr::IsDialectCode(0));
    EXPECT_FALSE(VIntlMgr::IsDialectCode(11276));
    // Appended, not replaced.
    VIntlMgr::GetAllDialects(all);
    // 154 codes twice. A caller who wants only the table must pass an empty vector.
    EXPECT_EQ(all.size(), 308u);

    std::vector<std::pair<VString, uint32>> collators;
    VIntlMgr::GetDialectsHavingCollator(collators);
    // One pair for each row, so the codes with two rows come twice here as well.
    ASSERT_EQ(collators.size(), 154u);
    EXPECT_EQ(U8(collators.front().first), "af");
    EXPECT_EQ(collators.front().second, 1078u);
    // The language of the first row with the code: 1050 is Croatian's.
    for (const auto& [language, code] : collators) {
        // The loop meets 1050 twice, and both pairs must name Croatian, even the one that comes
        // from the second row with that code.
        if (code == 1050) {
            EXPECT_EQ(U8(language), "hr");
        }
        if (code == 1044) {
            EXPECT_EQ(U8(language), "no");
        }
    }
}

TEST(VIntlMgrDialects, CodeToTextTable)
{
    struct Row {
        uint32 code;
        const char* iso6391;
        const char* iso6392;
        const char* name;
        const char* iso3166;
        // Empty when the row has no subtag. The subtag lookup then returns false and the RFC 3066
        // tag is the language alone.
        const char* subTag;
        const char* rfcDash;
        const char* rfcUnderscore;
        const char* bcp47;
    };
    // The RFC tag joins the ISO 639-1 code and the subtag, the BCP 47 tag joins the same code and
    // the region. So 3084 gives "fr-ca" and "fr-CA", while 1028 gives "zh-Hant" and "zh-TW"
    // because its subtag is a script. 94 has neither part, and both tags are just "am".
    const Row rows[] = {
        {1033, "en", "eng", "english", "US", "", "en", "en", "en-US"},
        {2057, "en", "eng", "english", "GB", "gb", "en-gb", "en_gb", "en-GB"},
        {3084, "fr", "fre", "french", "CA", "ca", "fr-ca", "fr_ca", "fr-CA"},
        {1028, "zh", "chi", "chinese", "TW", "Hant", "zh-Hant", "zh_Hant", "zh-TW"},
        {2052, "zh", "chi", "chinese", "CN", "Hans", "zh-Hans", "zh_Hans", "zh-CN"},
        {94, "am", "amh", "amharic", "", "", "am", "am", "am"},
        {1078, "af", "afr", "afrikaans", "ZA", "", "af", "af", "af-ZA"},
        {1077, "zu", "zul", "afrikaans", "ZA", "", "zu", "zu", "zu-ZA"},
        {1050, "hr", "scr", "croatian", "HR", "", "hr", "hr", "hr-HR"},  // first of two rows
        {1044, "no", "nor", "norwegian", "NO", "", "no", "no", "no-NO"},
        {1065, "fa", "per", "persian", "IR", "", "fa", "fa", "fa-IR"},
        {2074, "sr", "scc", "serbian", "RS", "Latn", "sr-Latn", "sr_Latn", "sr-RS"},
        {1083, "se", "sme", "Sami", "", "", "se", "se", "se"},
        // Corrected rows: Khmer's code, and Portugal's and Brazil's Portuguese.
        {83, "km", "khm", "khmer", "", "", "km", "km", "km"},
        {2070, "pt", "por", "portuguese", "PT", "pt", "pt-pt", "pt_pt", "pt-PT"},
        {1046, "pt", "por", "portuguese", "BR", "", "pt", "pt", "pt-BR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // One text serves all the calls of a row. It still holds the previous answer when the next
        // call starts, so a call that forgot to write or to empty it would fail the comparison
        // after it.
        VString text("not emptied");
        EXPECT_STREQ(VIntlMgr::GetISO6391LanguageCode(row.code), row.iso6391);
        EXPECT_TRUE(VIntlMgr::GetISO6391LanguageCode(row.code, text));
        EXPECT_EQ(U8(text), row.iso6391);
        EXPECT_TRUE(VIntlMgr::GetISO6392LanguageCode(row.code, text));
        EXPECT_EQ(U8(text), row.iso6392);
        EXPECT_TRUE(VIntlMgr::GetISOLanguageName(row.code, text));
        EXPECT_EQ(U8(text), row.name);
        EXPECT_STREQ(VIntlMgr::GetISO3166RegionCode(row.code), row.iso3166);
        // False here means that the row has no region, not that the code is unknown. For 94 the C
        // string form gives an empty string, and this form returns false with an empty text.
        EXPECT_EQ(VIntlMgr::GetISO3166RegionCode(row.code, text), row.iso3166[0] != '\0');
        EXPECT_EQ(U8(text), row.iso3166);
        EXPECT_EQ(VIntlMgr::GetRFC3066BisSubTagRegionCode(row.code, text), row.subTag[0] != '\0');
        EXPECT_EQ(U8(text), row.subTag);
        EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(row.code, text, '-'));
        EXPECT_EQ(U8(text), row.rfcDash);
        EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(row.code, text, '_'));
        EXPECT_EQ(U8(text), row.rfcUnderscore);
        EXPECT_TRUE(VIntlMgr::GetBCP47LanguageCode(row.code, text));
        EXPECT_EQ(U8(text), row.bcp47);
    }
    // An unknown code: empty text and false, null C strings.
    VString text("not emptied");
    // An unknown code gives a null pointer, whereas a known code without a region gives "". Code
    // that uses the C string form has to check for null before reading it.
    EXPECT_EQ(VIntlMgr::GetISO6391LanguageCode(4242), nullptr);
    EXPECT_EQ(VIntlMgr::GetISO3166RegionCode(4242), nullptr);
    EXPECT_FALSE(VIntlMgr::GetISO6391LanguageCode(4242, text));
    EXPECT_TRUE(text.IsEmpty());
    // Filled again before each call, since the text emptied by the call before would let the next
    // check pass without proving anything.
    text.FromCString("x");
    EXPECT_FALSE(VIntlMgr::GetISOLanguageName(4242, text));
    EXPECT_TRUE(text.IsEmpty());
    text.FromCString("x");
    EXPECT_FALSE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(4242, text, '-'));
    EXPECT_TRUE(text.IsEmpty());
    text.FromCString("x");
    EXPECT_FALSE(VIntlMgr::GetBCP47LanguageCode(4242, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(VIntlMgrDialects, TagToCodeTable)
{
    struct Row {
        const char* tag;
        // Lets a tag whose region matches no row fall back to its language: "fr-xx" then gives
        // 1036, and "en-US" gives 1033 instead of nothing.
        bool fallback;
        // Changes which row a language alone picks: "es" gives 1034, which is 0x400 + 10, with it,
        // and 3082, which is 0xC00 + 10, without it.
        bool primary;
        bool found;
        uint32 code;
    };
    // Case does not matter and '-' and '_' are equal, so "en_GB" and "en-gb" both give 2057. At
    // most one separator is accepted, and both parts around it must be present.
    const Row rows[] = {
        {"EN", false, false, true, 1033},
        {"en", false, true, true, 1033},
        {"en_GB", false, false, true, 2057},
        {"en-gb", false, false, true, 2057},
        {"fr-ca", false, false, true, 3084},
        {"fr-CA", true, true, true, 3084},
        {"de-ch", false, false, true, 2055},
        {"zh-Hans", false, false, true, 2052},
        {"zh-Hant", true, true, true, 1028},
        {"sr-Latn", false, false, true, 2074},
        {"sr-Cyrl", false, false, true, 3098},
        // A region is matched against the subtags only.
        {"en-US", false, false, false, kNotFound},
        {"en-US", true, false, true, 1033},
        {"zh-TW", true, true, false, kNotFound},  // every Chinese row has a subtag
        {"fr-xx", true, false, true, 1036},
        // Portugal's Portuguese is not Brazil's.
        {"pt-PT", true, true, true, 2070},
        {"pt_PT", false, false, true, 2070},
        {"pt-BR", true, true, true, 1046},
        {"pt-BR", false, false, false, kNotFound},
        {"pt", false, true, true, 1046},
        {"km", false, false, true, 83},
        {"kh", false, false, false, kNotFound},
        // The language alone: the first row without a subtag.
        {"ko", false, false, true, 1042},
        {"se", false, true, true, 1083},
        {"es", false, false, true, 3082},
        {"es", false, true, true, 1034},
        // Shapes that are no tag.
        {"zh-Hans-CN", true, true, false, kNotFound},
        {"en-GB_x", true, true, false, kNotFound},
        {"-gb", true, true, false, kNotFound},
        {"en-", true, true, false, kNotFound},
        {"", true, true, false, kNotFound},
        {"xx", true, true, false, kNotFound},
    };
    for (const Row& row : rows) {
        // Starts with a value that no row expects, so a failed lookup passes only if it writes
        // kNotFound itself.
        uint32 code = 12345;
        EXPECT_EQ(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(row.tag), code, row.fallback, row.primary),
                  row.found)
            << row.tag;
        EXPECT_EQ(code, row.code) << row.tag;
    }
    uint32 code = 0;
    // The form with separate parts follows the same rules: capitals match, and a null region means
    // the language alone. A null language finds nothing, even with both flags set, and still
    // writes kNotFound.
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode("FR", "BE", code, false, false));
    EXPECT_EQ(code, 2060u);
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode("fr", nullptr, code, false, true));
    EXPECT_EQ(code, 1036u);
    EXPECT_FALSE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(nullptr, "BE", code, true, true));
    EXPECT_EQ(code, kNotFound);
    // A part longer than 255 bytes finds nothing.
    EXPECT_FALSE(
        VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(std::string(300, 'e').c_str()), code, true, true));

    // Every row's own tag leads back to its first row's code.
    std::vector<uint32> all;
    VIntlMgr::GetAllDialects(all);
    for (const uint32 dialect : all) {
        VString tag;
        ASSERT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(dialect, tag, '-'));
        VString subTag;
        // Without a subtag the tag is only the language, and a language alone finds a single row,
        // so the way back need not lead to the dialect it came from. Such rows are left out.
        if (!VIntlMgr::GetRFC3066BisSubTagRegionCode(dialect, subTag))
            continue;
        // Both flags are off, so that a fallback to the language cannot hide a subtag that fails
        // to match.
        EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(tag, code, false, false)) << U8(tag);
        EXPECT_EQ(code, dialect) << U8(tag);
    }
}

TEST(VIntlMgrDialects, NameToCodeTable)
{
    struct Row {
        const char* name;
        bool found;
        uint32 code;
    };
    // A name leads to a primary code, 0x400 plus the low ten bits of the row's code. Khmer's row
    // is 83, so its name gives 1107 although the tag "km" gives 83. Case does not matter.
    const Row rows[] = {
        {"English", true, 1033},
        {"ENGLISH", true, 1033},
        {"french", true, 1036},
        {"spanish", true, 1110},  // the first row named so without a subtag is Galician's
        {"portuguese", true, 1046},
        {"khmer", true, 0x400 + 83},
        {"Sami", true, 1083},
        {"klingon", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        uint32 code = 0;
        EXPECT_EQ(VIntlMgr::GetDialectCodeWithISOLanguageName(VString(row.name), code), row.found) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
    }
}

TEST(VIntlMgrDialects, CompareLanguageTags)
{
    struct Row {
        const char* a;
        const char* b;
        int32 similarity;
    };
    // The result depends on the order of the arguments. 4 is the same tag, 3 means only the first
    // has a region, 2 only the second, 1 the same language with different regions, and 0 different
    // languages. "xx", which the tag lookup does not know either, gives -1 on either side. An
    // underscore does not separate the parts here, so "fr_ca" and "fr" give 0.
    const Row rows[] = {
        {"fr-ca", "fr", 3}, {"fr", "fr-ca", 2}, {"fr-ca", "fr-be", 1}, {"fr", "de", 0},       {"fr", "xx", -1},
        {"xx", "fr", -1},   {"FR", "fr", 4},    {"fr-CA", "FR-ca", 4}, {"en-gb", "de-ch", 0}, {"fr_ca", "fr", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VIntlMgr::Compare2RFC3066LanguageCodes(VString(row.a), VString(row.b)), row.similarity)
            << row.a << " / " << row.b;
    }
}

TEST(VIntlMgrDialects, DirectionAndScripts)
{
    // 14337 is 14 * 1024 + 1 and 1025 is 1024 + 1, so both have the same language bits, and a
    // regional variant reads in the same direction as its primary code.
    for (const uint32 code : {1025u, 1037u, 1056u, 1065u, 14337u})
        EXPECT_TRUE(VIntlMgr::IsRightToLeftDialect(code)) << code;
    for (const uint32 code : {1033u, 1036u, 1041u, 1049u})
        EXPECT_FALSE(VIntlMgr::IsRightToLeftDialect(code)) << code;

    struct Row {
        uint32 code;
        uint32 script;
    };
    // The whole code decides, not just its language bits: 1050, 2074, 3098 and 4122 all have 26 in
    // the low ten bits, yet give 10, 9, 8 and 10. 0xFFFFFFFF is the answer when there is no script
    // code for the dialect.
    const Row rows[] = {
        {1033, 0},  {1036, 0},  {2070, 0},           {20490, 0},       {1068, 0},     {1041, 1},  {1028, 2},
        {4100, 2},  {2052, 3},  {3076, 3},           {1042, 4},        {2066, 4},     {1025, 5},  {16385, 5},
        {1037, 6},  {1032, 7},  {1049, 8},           {3098, 8},        {1029, 9},     {1062, 9},  {2074, 9},
        {1050, 10}, {4122, 10}, {1039, 11},          {1080, 11},       {1065, 12},    {1048, 13}, {1054, 14},
        {1066, 15}, {1055, 16}, {1067, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {1032 + 1, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VIntlMgr::DialectCodeToScriptCode(row.code), row.script) << row.code;
}

TEST(VIntlMgrDialects, InterfaceLanguagesFromTheEnvironment)
{
    struct Row {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        // In order of preference, so the comparison below checks the order as well as the
        // contents.
        std::vector<uint32> dialects;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. The entries of LANGUAGE come first and
    // the locale's own dialect last: "de:en_GB" with fr_CA gives 1031, 2057, 3084. An empty entry
    // is skipped, and fr_CA is not added again when LANGUAGE already named it. C and POSIX give an
    // empty list, but a real locale with an unknown language gives 1033.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {"fr:de", nullptr, nullptr, "POSIX", {}},  // LANGUAGE counts only with a real locale
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", {3084}},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {1031}},
        {nullptr, nullptr, "en_GB.UTF-8", "fr_FR.UTF-8", {2057}},
        {nullptr, "it_CH.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8", {2064}},
        {"de:en_GB", nullptr, nullptr, "fr_CA.UTF-8", {1031, 2057, 3084}},
        {"fr_CA::fr", nullptr, nullptr, "fr_CA.UTF-8", {3084, 1036}},  // each once
        {"pt_PT", nullptr, nullptr, "pt_BR.UTF-8", {2070, 1046}},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", {2052}},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", {1028}},
        {nullptr, nullptr, nullptr, "zh_HK.UTF-8", {3076}},
        {nullptr, nullptr, nullptr, "sr_RS@latin", {2074}},
        {nullptr, nullptr, nullptr, "xx_YY.UTF-8", {1033}},
    };
    for (const Row& row : rows) {
        // Made anew for each row, so the variables of one row are gone before the next sets its
        // own.
        ScopedEnvironment environment;
        // A null cell means that the variable stays unset; setenv must not be given a null value.
        if (row.language != nullptr)
            environment.Set("LANGUAGE", row.language);
        if (row.lcAll != nullptr)
            environment.Set("LC_ALL", row.lcAll);
        if (row.lcMessages != nullptr)
            environment.Set("LC_MESSAGES", row.lcMessages);
        if (row.lang != nullptr)
            environment.Set("LANG", row.lang);
        const std::string label = std::string(row.language ? row.language : "-") + " " + (row.lcAll ? row.lcAll : "-") +
                                  " " + (row.lcMessages ? row.lcMessages : "-") + " " + (row.lang ? row.lang : "-");
        // The 99 must disappear: this function replaces the contents of the vector, while
        // GetAllDialects adds to them.
        std::vector<uint32> dialects = {99};
        VIntlMgr::GetSystemUIDialectCodes(dialects);
        EXPECT_EQ(dialects, row.dialects) << label;
        // The single dialect is the first of the list, or 1033 when the list is empty, so callers
        // of this form always have a language to use.
        EXPECT_EQ(VIntlMgr::GetSystemUIDialectCode(), row.dialects.empty() ? 1033u : row.dialects.front()) << label;
    }
    // LANG changes twice under one object, and both answers must follow it, so the language has to
    // be read from the environment again at each call.
    ScopedEnvironment environment;
    environment.Set("LANG", "ja_JP.UTF-8");
    EXPECT_TRUE(VIntlMgr::IsSystemUIDialectIdeographic());
    environment.Set("LANG", "fr_FR.UTF-8");
    EXPECT_FALSE(VIntlMgr::IsSystemUIDialectIdeographic());
}

TEST(VIntlMgrDialects, LocalizationFolderNames)
{
    struct Row {
        uint32 code;
        std::vector<std::string> names;
    };
    // The names go from the most exact to the most general: the tag with '-', the tag with '_',
    // the language, the language with its region, and the English name with a capital. A name that
    // would repeat is listed once, so 1036, whose tag is already "fr", has three names where 3084
    // has five.
    const Row rows[] = {
        {3084, {"fr-ca.lproj", "fr_ca.lproj", "fr.lproj", "fr_CA.lproj", "French.lproj"}},
        {1033, {"en.lproj", "en_US.lproj", "English.lproj"}},
        {1036, {"fr.lproj", "fr_FR.lproj", "French.lproj"}},
        {94, {"am.lproj", "Amharic.lproj"}},
        {1083, {"se.lproj", "Sami.lproj"}},
        {2070, {"pt-pt.lproj", "pt_pt.lproj", "pt.lproj", "pt_PT.lproj", "Portuguese.lproj"}},
        {1046, {"pt.lproj", "pt_BR.lproj", "Portuguese.lproj"}},
        {4242, {}},
    };
    for (const Row& row : rows) {
        std::vector<VString> names;
        VIntlMgr::GetLocalizationFolderNames(row.code, names);
        std::vector<std::string> texts;
        for (const VString& name : names)
            texts.push_back(U8(name));
        EXPECT_EQ(texts, row.names) << row.code;
    }
}

// The POSIX path of a folder or file object, without a folder's final '/'.
std::string PosixOf(const IFileSystemObject* object)
{
    // Stays empty for a null object, so a lookup that found nothing shows up as a wrong path
    // instead of a crash.
    VString text;
    if (object != nullptr)
        object->GetPlatformPath(text, FPS_POSIX);
    std::string out = U8(text);
    // The length check keeps the root folder's path, which is nothing but "/".
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

VRefPtr<VFolder> FolderOf(const std::filesystem::path& path)
{
    // The slash is added because a std::filesystem path such as the temporary folder's normally
    // ends without one, and the folder is given here as a POSIX path with its final '/'.
    return VRefPtr<VFolder>(new VFolder(VString((path.string() + "/").c_str()), FPS_POSIX));
}

TEST(VIntlMgrDialects, LocalizationFoldersAndFiles)
{
    test::TempFolder temp;
    const auto& root = temp.Path();
    temp.Write("fr.lproj/Localizable.strings", "fr");
    temp.Write("French.lproj/Localizable.strings", "French");
    temp.Write("fr.lproj/Only.strings", "fr only");
    // Present only to show that a folder of another language is not picked up for 3084. The
    // contents of the files are not read; the checks compare paths.
    temp.Write("de.lproj/Localizable.strings", "de");
    const VRefPtr<VFolder> folder = FolderOf(root);

    std::vector<VRefPtr<IFolder>> folders;
    // No folder carries the Canadian names, so the general ones are found, in the order in which
    // GetLocalizationFolderNames gives them.
    EXPECT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(3084, folder.Get(), folders));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(PosixOf(folders[0].Get()), (root / "fr.lproj").string());
    EXPECT_EQ(PosixOf(folders[1].Get()), (root / "French.lproj").string());

    // French.lproj is tried before fr.lproj.
    bool found = false;
    VRefPtr<IFile> file(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Localizable.strings"), 3084, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(PosixOf(file.Get()), (root / "French.lproj" / "Localizable.strings").string());
    // French.lproj has no such file, so the search goes on to fr.lproj instead of stopping at the
    // first folder.
    file.Adopt(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Only.strings"), 3084, &found));
    EXPECT_EQ(PosixOf(file.Get()), (root / "fr.lproj" / "Only.strings").string());
    // The flag tells whether the dialect has a folder, not whether the file was found: a missing
    // file gives null with true, and a dialect without a folder gives null with false.
    file.Adopt(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Missing.strings"), 3084, &found));
    EXPECT_FALSE(file);
    EXPECT_TRUE(found);

    // No folder of the dialect.
    folders.clear();
    EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(1041, folder.Get(), folders));
    EXPECT_FALSE(
        VRefPtr<IFile>(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Localizable.strings"), 1041, &found)));
    EXPECT_FALSE(found);
    // A folder that does not exist.
    EXPECT_FALSE(VIntlMgr::GetLocalizationFoldersWithDialect(3084, FolderOf(root / "none").Get(), folders));
}

TEST(VIntlMgrDialects, LocalizationFoldersAsFolderObjects)
{
    test::TempFolder temp;
    const auto& root = temp.Path();
    temp.Write("fr.lproj/Localizable.strings", "fr");
    temp.Write("French.lproj/Localizable.strings", "French");
    VRefPtr<VFolder> folder(new VFolder(VString((root.string() + "/").c_str()), FPS_POSIX));
    std::vector<VRefPtr<IFolder>> folders;
    EXPECT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(3084, folder.Get(), folders));
    ASSERT_EQ(folders.size(), 2u);
    VString path;
    folders[1]->GetPlatformPath(path, FPS_POSIX);
    // A folder's own path ends with '/', and a file's does not. This test reads the paths
    // directly, without PosixOf, which would hide the difference.
    EXPECT_EQ(U8(path), (root / "French.lproj").string() + "/");
    bool found = false;
    VRefPtr<IFile> file(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Localizable.strings"), 3084, &found));
    ASSERT_TRUE(file);
    EXPECT_TRUE(found);
    file->GetPlatformPath(path, FPS_POSIX);
    EXPECT_EQ(U8(path), (root / "French.lproj" / "Localizable.strings").string());
    EXPECT_FALSE(VRefPtr<IFile>(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("None"), 3084, &found)));
    EXPECT_TRUE(found);
    // With no parent folder there is nothing to search, so the flag must also go from true back to
    // false.
    EXPECT_FALSE(VRefPtr<IFile>(VIntlMgr::RetainLocalizationFile(nullptr, VString("None"), 3084, &found)));
    EXPECT_FALSE(found);
}

TEST(VIntlMgrDialects, LocalizationFolderNamesIgnoreCase)
{
    // Bundles name their folders as macOS lets them (fr-CA.lproj for
    // fr-ca.lproj); the choice among names that differ only in case never
    // depends on the order in which the folder lists them.
    for (const bool reversed : {false, true}) {
        // Each pass needs an empty folder, or the names made in the first order would still be
        // there for the second.
        test::TempFolder temp;
        const auto& root = temp.Path();
        // None of these is exactly "fr-ca.lproj", the name that is looked for. They are three
        // separate folders only on a file system that tells case apart, which this test needs.
        const std::vector<std::string> created = {"Fr-Ca.lproj", "FR-CA.lproj", "fr-CA.lproj"};
        for (size_t i = 0; i < created.size(); ++i) {
            const std::string& name = reversed ? created[created.size() - 1 - i] : created[i];
            temp.Write(name + "/Localizable.strings", name);
        }
        const VRefPtr<VFolder> folder = FolderOf(root);
        std::vector<VRefPtr<IFolder>> folders;
        ASSERT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(3084, folder.Get(), folders));
        // Three folders match the same wanted name, but only one of them is kept.
        ASSERT_EQ(folders.size(), 1u);
        // The smallest name in byte order.
        EXPECT_EQ(PosixOf(folders[0].Get()), (root / "FR-CA.lproj").string());

        // A folder of exactly the name wins.
        temp.Write("fr-ca.lproj/Localizable.strings", "exact");
        // The folder found before is still in the vector, and the check below reads the first
        // entry.
        folders.clear();
        ASSERT_TRUE(VIntlMgr::GetLocalizationFoldersWithDialect(3084, folder.Get(), folders));
        EXPECT_EQ(PosixOf(folders[0].Get()), (root / "fr-ca.lproj").string());

        // A file whose name differs in case is found too.
        temp.Write("FRENCH.lproj/localizable.STRINGS", "french");
        // fr-ca.lproj holds a file of exactly this name, yet the one in FRENCH.lproj is taken. The
        // order of the folders counts before the exactness of a file's name.
        VRefPtr<IFile> file(VIntlMgr::RetainLocalizationFile(folder.Get(), VString("Localizable.strings"), 3084));
        EXPECT_EQ(PosixOf(file.Get()), (root / "FRENCH.lproj" / "localizable.STRINGS").string());
    }
}

TEST(VIntlMgrDialects, LocalizeString)
{
    EXPECT_EQ(U8(LocalizeString(VString("NO_SUCH_KEY"), "Default text")), "Default text");
    // The default is read as UTF-8, so the accented letters must survive the way through VString.
    // The first hex escape pair ends at 'j', which is no hex digit.
    EXPECT_EQ(U8(LocalizeString(VString("NO_SUCH_KEY"), "d\xC3\xA9j\xC3\xA0")), "d\xC3\xA9j\xC3\xA0");
    // A null default is allowed and gives an empty text, not the key.
    EXPECT_TRUE(LocalizeString(VString("NO_SUCH_KEY"), nullptr).IsEmpty());
}

}  // namespace
}  // namespace vemo
