#pragma once
// The international manager of one dialect.
//
// A dialect is a language with an optional region, named by a Windows locale
// identifier (1033: English, United States, the fallback everywhere). The
// manager owns the collator that compares text for its dialect, answers
// character questions (classes, case, words, bidirectional runs) and knows
// every mapping between dialect codes and language codes through a static
// dialect table. Every task has a current manager
// (VTask::GetCurrentIntlManager) through which text is compared, searched and
// case-mapped.
//
// A manager belongs to the task that owns it and takes no lock.

#include <utility>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacIntlMgr.h"

namespace vemo {

class IFile;
class IFolder;
class VBidiRun;
class VCompareOptions;
class VDuration;
class VTime;

// The order of day, month and year in a locale's short date.
enum EDateOrder : int32 {
    eDateOrder_MDY = 0,  // also when the order cannot be told
    eDateOrder_DMY = 1,
    eDateOrder_YMD = 2,
    eDateOrder_MYD = 3,
    eDateOrder_DYM = 4,
    eDateOrder_YDM = 5,
};

// What FindStrings keeps of the occurrences of a pattern.
enum EFindStringMode : int32 {
    eFindWholeWords = 3,
    eFindContains = 4,  // any occurrence; also what an unknown mode does
    eFindStartsWord = 5,
    eFindEndsWord = 6,
};

class VIntlMgr : public VObject, public IRefCountable {
public:
    // English, United States: the fallback dialect.
    static constexpr uint32 kDefaultDialect = 1033;
    // What the lookups write when they find nothing (also one of the codes
    // that stand for the system's dialect).
    static constexpr uint32 kDialectNotFound = 0xFFFFFFFEu;

    // A new manager with one reference for the caller, or null with VE_INTL_MGR_FAILED
    // pushed when no collator can be made. The codes 0, 0xFFFFFFFF and
    // 0xFFFFFFFE stand for the system's dialect; a code the dialect table does
    // not have falls back to its primary code, then to 1033. Hungarian and
    // Thai collate as English.
    static VIntlMgr* Create(uint32 dialect, uint32 collationDialect, uint8 options);
    // A copy with a cloned collator, one reference for the caller.
    VIntlMgr* Clone() const;
    // Copies every field and clones the collator; the platform part keeps the
    // dialect while its platform objects are made again on need.
    VIntlMgr(const VIntlMgr& other);
    VIntlMgr& operator=(const VIntlMgr&) = delete;
    ~VIntlMgr() override;

    uint32 GetDialectCode() const { return fDialect; }
    uint32 GetComparisonKind() const { return fComparisonKind; }
    VCollator* GetCollator() const { return fCollator; }
    const XMacIntlMgr& GetPlatformIntlMgr() const { return fPlatform; }
    UniChar GetWildChar() const;
    // Puts the collator's wildcard back to the default.
    void Reset();
    // Makes the collator when the manager has none yet; true when it has one.
    bool _InitCollator(uint32 collationDialect, uint8 options);
    // Names the comparison algorithm, so that stored sorted data can tell
    // when it must be sorted again.
    void GetStringComparisonAlgorithmSignature(VString& signature) const;
    // "AlphaNum" for the alphanumeric keyword comparison.
    void GetKewordAlgorithmSignature(VString& signature) const;

    // ---- Locale formats ----------------------------------------------------
    // Read once from the platform locale when the manager is made; patterns
    // are in Unicode date-pattern letters. Empty texts when no locale data
    // could be had.
    const VString& GetAMString() const { return fAMString; }
    const VString& GetPMString() const { return fPMString; }
    // Whether the short time format shows AM and PM.
    bool UseAmPm() const { return fUseAmPm; }
    const VString& GetDecimalSeparator() const { return fDecimalSeparator; }
    const VString& GetThousandsSeparator() const { return fThousandsSeparator; }
    const VString& GetDateSeparator() const { return fDateSeparator; }
    const VString& GetTimeSeparator() const { return fTimeSeparator; }
    const VString& GetCurrencySymbol() const { return fCurrencySymbol; }
    const VString& GetShortDatePattern() const { return fShortDatePattern; }
    const VString& GetMediumDatePattern() const { return fMediumDatePattern; }
    const VString& GetLongDatePattern() const { return fLongDatePattern; }
    const VString& GetFullDatePattern() const { return fFullDatePattern; }
    const VString& GetShortTimePattern() const { return fShortTimePattern; }
    const VString& GetMediumTimePattern() const { return fMediumTimePattern; }
    const VString& GetLongTimePattern() const { return fLongTimePattern; }
    const VString& GetFullTimePattern() const { return fFullTimePattern; }
    EDateOrder GetDateOrder() const { return fDateOrder; }
    // Fills the locale fields from the platform locale; always true.
    bool _InitLocaleVariables();

    // ---- Dates, times and durations in the operating system's styles -------
    // Short, medium or full date in GMT or local time; any other style
    // leaves the text as it was.
    void FormatDate(const VTime& time, VString& text, EOSFormats format, bool gmt) const;
    // Short, medium or long time; any other style gives an empty text.
    void FormatTime(const VTime& time, VString& text, EOSFormats format, bool gmt) const;
    // The duration's hours, minutes and seconds in a time style.
    void FormatDuration(const VDuration& duration, VString& text, EOSFormats format) const;
    // The time by a pattern of the toolbox's own letters (y, M, L, d, D, E,
    // G, a, h, H, K, k, m, s, g; A F Q S V W Z c e q u v w z are dropped;
    // any other character is copied, quotes included). `monthName`, when
    // given, stands for the month's name. Fields in UTC or local time.
    void FormatDateTimeWithPattern(const VTime& time, const VString& pattern, bool utc, const VString* monthName,
                                   VString& result) const;
    // Month 1 to 12 and week day 0 (Sunday) to 6; out of range the text is
    // emptied.
    void GetMonthName(int32 month, bool shortName, VString& name) const;
    void GetWeekDayName(int32 day, bool shortName, VString& name) const;
    // No custom formats exist: empties the result and returns 0.
    int32 CustomFormatTime(const VTime& time, bool, const VString& format, VString& result) const;

    // ---- Collation, forwarded to the collator ------------------------------
    // `sensitive` true compares case and diacritics, false ignores both. The
    // LIKE forms take the second text as the pattern. The plain forms are
    // inline: every text comparison passes here.
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
    {
        return fCollator->CompareString(a, aLength, b, bLength, sensitive);
    }
    bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
    {
        return fCollator->EqualString(a, aLength, b, bLength, sensitive);
    }
    int32 CompareString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const;
    bool EqualString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const;
    // LIKE or plain by the options, their diacritical flag as the sensitivity.
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                        const VCompareOptions& options) const;

    // ---- Dialects and language codes ---------------------------------------
    // The "first row" of a code is the first row of the dialect table that
    // has it. Text results are emptied first.
    static uint32 ResolveDialectCode(uint32 dialect);
    static bool IsDialectCode(uint32 dialect);
    static const char* GetISO6391LanguageCode(uint32 dialect);
    static bool GetISO6391LanguageCode(uint32 dialect, VString& code);
    static bool GetISO6392LanguageCode(uint32 dialect, VString& code);
    static bool GetISOLanguageName(uint32 dialect, VString& name);
    // Empty when the row has no region; null when no row has the code.
    static const char* GetISO3166RegionCode(uint32 dialect);
    static bool GetISO3166RegionCode(uint32 dialect, VString& code);
    static bool GetRFC3066BisSubTagRegionCode(uint32 dialect, VString& code);
    // ISO 639-1 code, then the separator and the RFC 3066bis subtag when the
    // row has one ("en", "en-gb", "zh-Hant").
    static bool GetRFC3066BisLanguageCodeWithDialectCode(uint32 dialect, VString& tag, char separator = '-');
    // ISO 639-1 code, then "-" and the ISO 3166 code when the row has one
    // ("en-US", "am").
    static bool GetBCP47LanguageCode(uint32 dialect, VString& tag);
    // The dialect of a language tag split at "-" or "_" (not both): a region
    // is matched against the subtags only; fallbackToLanguage then takes the
    // language's primary code. code is kDialectNotFound when nothing matches.
    static bool GetDialectCodeWithRFC3066BisLanguageCode(const VString& tag, uint32& code, bool fallbackToLanguage,
                                                         bool primaryForLanguage);
    static bool GetDialectCodeWithRFC3066BisLanguageCode(const char* language, const char* region, uint32& code,
                                                         bool fallbackToLanguage, bool primaryForLanguage);
    static bool GetDialectCodeWithISOLanguageName(const VString& name, uint32& code);
    // 4 same tags, 3 a has a region and b is its language, 2 the reverse, 1
    // two regions of one language, 0 otherwise, -1 when a tag does not
    // resolve.
    static int32 Compare2RFC3066LanguageCodes(const VString& a, const VString& b);
    static bool IsRightToLeftDialect(uint32 dialect);
    // 0 Latin, 1 Japanese, 2 traditional Chinese, 3 simplified Chinese, 4
    // Korean, 5 Arabic, 6 Hebrew, 7 Greek, 8 Cyrillic, 9 Central European, 10
    // Croatian and Slovenian, 11 Icelandic and Faroese, 12 Persian, 13
    // Romanian, 14 Thai, 15 Vietnamese, 16 Turkish; 0xFFFFFFFF otherwise.
    static uint32 DialectCodeToScriptCode(uint32 dialect);
    // Every code of the table in order, duplicates included.
    static void GetAllDialects(std::vector<uint32>& dialects);
    static void GetDialectsHavingCollator(std::vector<std::pair<VString, uint32>>& dialects);
    // The user's preferred interface languages (see platform/Locale.h for
    // where they come from on Linux); 1033 for none or one that does not
    // resolve. Read again on every call.
    static uint32 GetSystemUIDialectCode();
    static void GetSystemUIDialectCodes(std::vector<uint32>& dialects);
    static bool IsSystemUIDialectIdeographic();

    // ---- Localization folders ----------------------------------------------
    // The names of a dialect's localization folders in the order they are
    // tried ("fr-ca.lproj", "fr_ca.lproj", "fr.lproj", "fr_CA.lproj",
    // "French.lproj" for 3084).
    static void GetLocalizationFolderNames(uint32 dialect, std::vector<VString>& names);
    // Appends the localization folders of the dialect that exist inside
    // `folder`, in the order above (one reference each); true when folders
    // is not empty afterwards. A name is looked up exactly first; without
    // such a folder, one whose name differs from it only in ASCII case is
    // taken (the smallest such name in byte order), as bundles are named for
    // volumes that ignore case.
    static bool GetLocalizationFoldersWithDialect(uint32 dialect, const IFolder* folder,
                                                  std::vector<VRefPtr<IFolder>>& folders);
    // The first existing file of that name in those folders, walked from the
    // last one found back to the first (so French.lproj wins over fr.lproj;
    // the name found as the folders are), with one reference for the
    // caller; null when none has it. found tells whether any folder was
    // tried.
    static IFile* RetainLocalizationFile(const IFolder* folder, const VString& fileName, uint32 dialect,
                                         bool* found = nullptr);

    // ---- Character classes -------------------------------------------------
    static bool IsAlpha(UniChar c);
    static bool IsDigit(UniChar c);
    static bool IsPunctuation(UniChar c);
    // The bool is not used.
    static bool IsSpace(UniChar c, bool = false);
    // 0 to 9 for '0' to '9', else -1.
    static int32 CharDigitValue(UniChar c);
    // Membership in a stored range table: count, search hint, then the
    // inclusive ranges.
    static bool _CharTest(UniChar c, const uint16* table);
    // A stored range table of the units whose class byte (of 65536) has a bit
    // of the mask; a new memory-manager block owned by the caller, null when
    // it cannot be had.
    static uint16* _FillOneRangesArray(const uint8* classMap, uint8 mask);
    // Rebuilds the range tables from the classes and checks them against the
    // stored ones; no lasting effect. True when they agree.
    static bool _FillRangesArrays();
    // Not part of a word: a unit below U+0020 and any unit that is neither a
    // letter nor a digit. CJK ideographs and Hangul syllables are letters
    // here, although the letter table lists only the first and last of them.
    static bool _IsItaDeadChar(UniChar c);
    // Class tests on a Mac Roman byte: 0 printable, 1 identifier letters and
    // digits, 2 identifier letters, 3 ASCII letters, digits and "_", 4 ASCII
    // letters and "_", 5 digits.
    static bool IsAMacCharacter(uint8 byte, uint8 kind);

    // ---- Case, words and bidi ----------------------------------------------
    // Full Unicode case mapping without language rules; the first bool is
    // not used.
    static void ToUpperLowerCase(VString& text, bool, bool upper);
    // The (1-based position, length) of each maximal run of letters and
    // digits; false (and no ranges) when the options lack the bit 0x1.
    static bool GetWordBoundariesWithOptions(const VString& text, std::vector<std::pair<int32, int32>>& words,
                                             uint32 options);
    // Whether the word occurs in the text as a whole word.
    bool FindWord(const VString& text, const VString& word, const VCompareOptions& options) const;
    // The occurrences (position, matched length) of the pattern kept by the
    // mode; all false stops at the first kept one.
    void FindStrings(const VString& text, const VString& pattern, EFindStringMode mode, bool sensitive,
                     std::vector<std::pair<int32, int32>>& found, bool all) const;
    // One run over the whole text (less a final carriage return when asked)
    // at level baseLevel & 1; no reordering. Returns baseLevel & 1.
    static int32 GetBidiRuns(const UniChar* text, int32 length, std::vector<VBidiRun>& runs, std::vector<int32>& levels,
                             int32 baseLevel, bool ignoreFinalReturn);
    // True when the text is empty or one carriage return; never changes it.
    static bool TextLogicalToVisual(VString& text, int32);
    static bool _HasApostropheSecondFollowedByVowel(const VString& text, int32 position, int32 length);
    static bool _SplitWordRangeOnDot(const VString& text, int32 start, size_t length,
                                     std::vector<std::pair<int32, int32>>& parts, bool keepDots);

private:
    explicit VIntlMgr(uint32 dialect);

    XMacIntlMgr fPlatform;
    uint8 fSpare = 0;
    uint32 fComparisonKind = 1;
    VCollator* fCollator = nullptr;
    uint32 fDialect;
    VString fAMString;
    VString fPMString;
    bool fUseAmPm = false;
    VString fDecimalSeparator;
    VString fThousandsSeparator;
    VString fDateSeparator;
    VString fTimeSeparator;
    VString fCurrencySymbol;
    VString fShortDatePattern;
    VString fMediumDatePattern;
    VString fLongDatePattern;
    VString fFullDatePattern;
    VString fShortTimePattern;
    VString fMediumTimePattern;
    VString fLongTimePattern;
    VString fFullTimePattern;
    EDateOrder fDateOrder = eDateOrder_MDY;
};

// The process localizer's text for the key; the default text (empty when
// null) when there is no localizer or it does not know the key.
VString LocalizeString(const VString& key, const char* defaultText);

}  // namespace vemo
