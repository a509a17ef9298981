#pragma once
// The platform side of the intl manager: the dialect's platform locale, made
// on first need, the operating system's date, time and duration formats, the
// cached calendar names, the platform's case mapping, and the making of
// system converters.

#include <memory>
#include <string>
#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

namespace platform {
class DateFormatter;
class Locale;
enum class DateStyle;
}  // namespace platform

class VDuration;
class VFromUnicodeConverter;
class VString;
class VTime;
class VToUnicodeConverter;

// The operating system's format styles: short, medium, and long for times
// (full for dates).
enum EOSFormats : int32 {
    eOS_SHORT_FORMAT = 0,
    eOS_MEDIUM_FORMAT = 1,
    eOS_LONG_FORMAT = 2,
};

class XMacIntlMgr {
public:
    explicit XMacIntlMgr(uint32 dialect) : fDialect(dialect) {}
    // Keeps the dialect; the copy makes its platform objects again on need.
    XMacIntlMgr(const XMacIntlMgr& other) : fDialect(other.fDialect) {}
    XMacIntlMgr& operator=(const XMacIntlMgr&) = delete;
    ~XMacIntlMgr();

    uint32 GetDialectCode() const { return fDialect; }
    // The locale of the dialect, shared; null only when memory runs out.
    std::shared_ptr<const platform::Locale> GetLocale() const;

    // A locale for the dialect's BCP 47 tag (the root locale for a code
    // without one).
    static std::shared_ptr<const platform::Locale> CreateLocale(uint32 dialect);

    // ---- Operating-system formats ------------------------------------------
    // The time's UTC date and time of day (milliseconds dropped) formatted by
    // the formatter, in GMT or in the local zone with the offset in force at
    // that date. The text is emptied first.
    static void FormatVTime(const VTime& time, VString& text, platform::DateFormatter& formatter, bool gmt);
    // The same with a formatter of the locale with those styles; empty text
    // when there is none (two kNone styles).
    void FormatVTime(const VTime& time, VString& text, platform::DateStyle dateStyle, platform::DateStyle timeStyle,
                     bool gmt) const;
    // The same with the locale's best pattern for a template of field
    // letters; nothing is written when there is none.
    void FormatVTimeWithTemplate(const VTime& time, VString& text, const VString& fieldTemplate, bool gmt) const;
    // The duration's days, hours, minutes and seconds taken as a time of day
    // and formatted with those styles in GMT (milliseconds dropped).
    void FormatVDuration(const VDuration& duration, VString& text, platform::DateStyle dateStyle,
                         platform::DateStyle timeStyle) const;
    // Short, medium or full date; any other style leaves the text as it was.
    void FormatDate(const VTime& time, VString& text, EOSFormats format, bool gmt) const;
    // Short, medium or long time; any other style gives an empty text.
    void FormatTime(const VTime& time, VString& text, EOSFormats format, bool gmt) const;
    // Short, medium or long time style; any other style gives an empty text.
    void FormatDuration(const VDuration& duration, VString& text, EOSFormats format) const;

    // ---- Calendar names ----------------------------------------------------
    // Month 1 to 12, week day 0 (Sunday) to 6; the text is emptied for one
    // out of range and left as it was when the names cannot be had.
    void GetMonthName(int32 month, bool shortName, VString& name) const;
    void GetWeekDayName(int32 day, bool shortName, VString& name) const;
    // Loads the names still missing; true when all four lists are there.
    bool LoadCalendarSymbols() const;

    // Maps the source into the destination, whose capacity destinationLength
    // gives in code units; at most that many are written and
    // destinationLength receives the mapped length, which may exceed it.
    // True when the mapped text is not empty or the source was empty.
    static bool ToUpperLowerCase(const UniChar* source, int32 length, UniChar* destination, int32& destinationLength,
                                 bool upper);

    // A new system converter for the character set with one reference for
    // the caller, or null when the set has no valid system encoding.
    static VToUnicodeConverter* NewToUnicodeConverter(CharSet charSet);
    static VFromUnicodeConverter* NewFromUnicodeConverter(CharSet charSet);

private:
    uint32 fDialect;
    mutable std::shared_ptr<const platform::Locale> fLocale;
    // Made on first need by the task that owns the manager.
    mutable std::vector<std::u16string> fWeekDayNames;
    mutable std::vector<std::u16string> fMonthNames;
    mutable std::vector<std::u16string> fShortWeekDayNames;
    mutable std::vector<std::u16string> fShortMonthNames;
};

}  // namespace vemo
