// VIntlMgr: the locale's formatting conventions, dates, times and durations
// in the operating system's styles, the toolbox's own date patterns, and the
// calendar's names.

#include <memory>
#include <string>

#include "platform/DateFormat.h"
#include "platform/Locale.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

// Clears first because the units are appended, so an empty `units` leaves the field empty rather
// than keeping its former text.
void SetText(VString& text, const std::u16string& units)
{
    text.Clear();
    text.AppendUniChars(units.data(), static_cast<int32>(units.size()));
}

// Either quote character can open a quoted run. ScanPattern then looks for the same character to
// close it, so an apostrophe inside double quotes does not end the run.
bool IsQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

// Not an ASCII letter: the separators of a pattern.
bool IsSeparator(char16_t c)
{
    return c < 0x41 || c > 0x7A || (c > 0x5A && c < 0x61);
}

// The first separator outside quotes, and whether the letter `flag` occurs
// outside quotes; `order` receives M, d and y in the order they first occur.
void ScanPattern(const std::u16string& pattern, VString& separator, char16_t flag, bool& hasFlag, std::string& order)
{
    // All three outputs are reset here, so a caller can reuse the same variables for several
    // patterns. For "dd/MM/yy" the results are the separator "/" and the order "dMy"; for "h:mm a"
    // with the flag 'a' they are ":", true and an empty order.
    separator.Clear();
    hasFlag = false;
    order.clear();
    bool separatorFound = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (IsQuote(c)) {
            // Jumps from the opening quote to its partner, so quoted letters count neither as
            // fields nor as the flag. Two adjacent quotes are skipped as an empty run, and a quote
            // that is never closed ends the scan with what was found so far.
            const size_t close = pattern.find(c, i + 1);
            if (close == std::u16string::npos)
                break;
            i = close;
            continue;
        }
        if (c == flag)
            hasFlag = true;
        // Only the first occurrence of a letter is recorded, which keeps `order` to three
        // characters at most however often a letter is repeated. The cast to char is lossless
        // because c is already known to be M, d or y.
        if ((c == u'M' || c == u'd' || c == u'y') && order.find(static_cast<char>(c)) == std::string::npos)
            order.push_back(static_cast<char>(c));
        // Only the first match is kept. Digits, spaces and non-ASCII characters count too, so in a
        // pattern such as "d. M. y" the separator is the full stop alone, without the space after
        // it.
        if (!separatorFound && IsSeparator(c)) {
            separator.FromUniChar(c);
            separatorFound = true;
        }
    }
}

EDateOrder DateOrderOf(const std::string& order)
{
    if (order == "dMy")
        return eDateOrder_DMY;
    if (order == "yMd")
        return eDateOrder_YMD;
    if (order == "Myd")
        return eDateOrder_MYD;
    if (order == "dyM")
        return eDateOrder_DYM;
    if (order == "ydM")
        return eDateOrder_YDM;
    // Takes "Mdy" and also every incomplete order, such as an empty one or a pattern without a
    // year.
    return eDateOrder_MDY;
}

// Callers pass kNone for the half they don't want. An empty pattern comes back when no formatter
// can be created, and SetText then empties the field.
std::u16string PatternOf(const platform::Locale& locale, platform::DateStyle date, platform::DateStyle time)
{
    const std::unique_ptr<platform::DateFormatter> formatter = platform::DateFormatter::Create(locale, date, time);
    return formatter != nullptr ? formatter->GetPattern() : std::u16string();
}

// A number in decimal, zero-padded to `width` digits (the sign not counted).
void AppendPadded(VString& text, int64 value, int32 width)
{
    // The sign is written before the zeros, so -5 with a width of 3 gives "-005".
    const bool negative = value < 0;
    const std::string digits = std::to_string(negative ? -value : value);
    if (negative)
        text.AppendUniChar(u'-');
    // The width is a minimum: a number with more digits is written whole, and a width of 0 adds no
    // zeros.
    for (int32 i = static_cast<int32>(digits.size()); i < width; ++i)
        text.AppendUniChar(u'0');
    text.AppendCString(digits.c_str());
}

// The first `count` characters of a text (a surrogate pair counts as one).
void AppendFirstCharacters(VString& text, const VString& source, int32 count)
{
    const UniChar* units = source.GetCPointer();
    const int32 length = source.GetLength();
    int32 end = 0;
    for (int32 taken = 0; taken < count && end < length; ++taken) {
        // A high surrogate counts together with the low surrogate after it, so a pair is never cut
        // in half. The test on `end + 1` keeps the look-ahead inside the text, and a lone
        // surrogate counts as one character.
        const bool pair = units[end] >= 0xD800 && units[end] <= 0xDBFF && end + 1 < length &&
                          units[end + 1] >= 0xDC00 && units[end + 1] <= 0xDFFF;
        end += pair ? 2 : 1;
    }
    text.AppendUniChars(units, end);
}

// The longest token of each pattern letter; 0 for a letter that is dropped,
// -1 for a character that is copied.
int32 LongestToken(UniChar c)
{
    switch (c) {
        case u'G':
        case u'M':
        case u'L': return 5;
        case u'y':
        case u'Y':
        case u'g': return 999;
        case u'D': return 3;
        case u'E': return 6;
        case u'a': return 1;
        case u'd':
        case u'h':
        case u'H':
        case u'K':
        case u'k':
        case u'm':
        case u's': return 2;
        case u'A':
        case u'F':
        case u'Q':
        case u'S':
        case u'V':
        case u'W':
        case u'Z':
        case u'c':
        case u'e':
        case u'q':
        case u'u':
        case u'v':
        case u'w':
        case u'z': return 0;
        default: return -1;
    }
}

}  // namespace

// Without a locale the fields keep the values they had, and the result is still true.
bool VIntlMgr::_InitLocaleVariables()
{
    const std::shared_ptr<const platform::Locale> locale = fPlatform.GetLocale();
    if (locale == nullptr)
        return true;

    const platform::NumberSymbols numbers = platform::GetNumberSymbols(*locale);
    SetText(fDecimalSeparator, numbers.decimal);
    SetText(fThousandsSeparator, numbers.grouping);
    // The generic currency sign stands for the euro.
    SetText(fCurrencySymbol, numbers.currency == u"\u00A4" ? std::u16string(u"\u20AC") : numbers.currency);

    using platform::DateStyle;
    std::string order;
    bool hasAmPm = false;
    if (const std::unique_ptr<platform::DateFormatter> time =
            platform::DateFormatter::Create(*locale, DateStyle::kNone, DateStyle::kShort);
        time != nullptr) {
        const std::vector<std::u16string> amPm = time->GetNames(platform::CalendarNames::kAmPm);
        // Both names are needed before either is stored; with any other count the two strings stay
        // as they were.
        if (amPm.size() == 2) {
            SetText(fAMString, amPm[0]);
            SetText(fPMString, amPm[1]);
        }
        // `order` is only scratch space here, since the scan of the date pattern clears it before
        // filling it again.
        ScanPattern(time->GetPattern(), fTimeSeparator, u'a', hasAmPm, order);
        fUseAmPm = hasAmPm;
    }
    if (const std::unique_ptr<platform::DateFormatter> date =
            platform::DateFormatter::Create(*locale, DateStyle::kShort, DateStyle::kNone);
        date != nullptr) {
        bool unused = false;
        // The flag 0 matches no pattern letter, so only the separator and the order matter here.
        ScanPattern(date->GetPattern(), fDateSeparator, 0, unused, order);
        fDateOrder = DateOrderOf(order);
    }

    SetText(fShortTimePattern, PatternOf(*locale, DateStyle::kNone, DateStyle::kShort));
    SetText(fMediumTimePattern, PatternOf(*locale, DateStyle::kNone, DateStyle::kMedium));
    SetText(fLongTimePattern, PatternOf(*locale, DateStyle::kNone, DateStyle::kLong));
    SetText(fFullTimePattern, PatternOf(*locale, DateStyle::kNone, DateStyle::kFull));
    SetText(fShortDatePattern, PatternOf(*locale, DateStyle::kShort, DateStyle::kNone));
    SetText(fMediumDatePattern, PatternOf(*locale, DateStyle::kMedium, DateStyle::kNone));
    SetText(fLongDatePattern, PatternOf(*locale, DateStyle::kLong, DateStyle::kNone));
    SetText(fFullDatePattern, PatternOf(*locale, DateStyle::kFull, DateStyle::kNone));
    return true;
}

// The format goes to fPlatform as a style; the date patterns stored by _InitLocaleVariables are
// not passed along.
void VIntlMgr::FormatDate(const VTime& time, VString& text, EOSFormats format, bool gmt) const
{
    fPlatform.FormatDate(time, text, format, gmt);
}

void VIntlMgr::FormatTime(const VTime& time, VString& text, EOSFormats format, bool gmt) const
{
    fPlatform.FormatTime(time, text, format, gmt);
}

void VIntlMgr::FormatDuration(const VDuration& duration, VString& text, EOSFormats format) const
{
    fPlatform.FormatDuration(duration, text, format);
}

// The month is forwarded without a range check, so callers that may hold a value outside 1 to 12
// have to test it themselves.
void VIntlMgr::GetMonthName(int32 month, bool shortName, VString& name) const
{
    fPlatform.GetMonthName(month, shortName, name);
}

void VIntlMgr::GetWeekDayName(int32 day, bool shortName, VString& name) const
{
    fPlatform.GetWeekDayName(day, shortName, name);
}

int32 VIntlMgr::CustomFormatTime(const VTime& /*time*/, bool, const VString& /*format*/, VString& result) const
{
    result.Clear();
    return 0;
}

// Splits the pattern into runs of one letter and writes the matching value for each run, while
// characters that are not pattern letters are copied. When `monthName` is given, it replaces the
// locale's name wherever the month is spelled out, both long and abbreviated.
void VIntlMgr::FormatDateTimeWithPattern(const VTime& time, const VString& pattern, bool utc, const VString* monthName,
                                         VString& result) const
{
    int16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (utc)
        time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    else
        time.GetLocalTime(year, month, day, hour, minute, second, millisecond);

    VString text;
    VString name;
    const UniChar* units = pattern.GetCPointer();
    const int32 length = pattern.GetLength();
    for (int32 i = 0; i < length;) {
        const UniChar c = units[i];
        const int32 longest = LongestToken(c);
        if (longest < 0) {
            text.AppendUniChar(c);
            ++i;
            continue;
        }
        int32 count = 1;
        // A run stops at the longest token and the rest starts a new one: "ddd" is read as "dd"
        // and "d", so day 7 gives "077". For a dropped letter there is no limit, so the whole run
        // disappears at once.
        while (i + count < length && units[i + count] == c && (longest == 0 || count < longest))
            ++count;
        i += count;
        switch (c) {
            case u'G': text.AppendCString(count == 4 ? "Anno Domini" : count == 5 ? "A" : "AD"); break;
            case u'y':
            case u'Y': AppendPadded(text, year, count == 1 ? 0 : count); break;
            case u'M':
            case u'L':
                if (count <= 2) {
                    AppendPadded(text, month, count);
                } else if (count == 5) {
                    // The one-letter form is left out for a month outside 1 to 12, even when
                    // `monthName` is given.
                    if (month >= 1 && month <= 12) {
                        name.Clear();
                        if (monthName != nullptr)
                            name = *monthName;
                        else
                            GetMonthName(month, false, name);
                        AppendFirstCharacters(text, name, 1);
                    }
                } else if (monthName != nullptr) {
                    text.AppendString(*monthName);
                } else {
                    name.Clear();
                    GetMonthName(month, count == 3, name);
                    text.AppendString(name);
                }
                break;
            case u'd': AppendPadded(text, day, count); break;
            case u'D': AppendPadded(text, VTime::ComputeYearDay(year, month, day), count); break;
            case u'E': {
                name.Clear();
                // The weekday is computed from the date fields already converted to UTC or local
                // time, so it agrees with the day printed.
                const int32 weekDay = VTime::ComputeWeekDay(year, month, day);
                if (count <= 3) {
                    GetWeekDayName(weekDay, true, name);
                    text.AppendString(name);
                } else {
                    GetWeekDayName(weekDay, false, name);
                    if (count == 4)
                        text.AppendString(name);
                    else
                        AppendFirstCharacters(text, name, count - 4);
                }
                break;
            }
            case u'a': text.AppendCString(hour < 12 ? "AM" : "PM"); break;
            // Hours run from 1 to 12: 0 and 12 both give 12, and 13 gives 1. The letter K below
            // runs from 0 to 11 instead, and k from 1 to 24, with midnight as 24.
            case u'h': AppendPadded(text, hour % 12 == 0 ? 12 : hour % 12, count); break;
            case u'H': AppendPadded(text, hour, count); break;
            case u'K': AppendPadded(text, hour % 12, count); break;
            case u'k': AppendPadded(text, hour == 0 ? 24 : hour, count); break;
            case u'm': AppendPadded(text, minute, count); break;
            case u's': AppendPadded(text, second, count); break;
            case u'g': AppendPadded(text, VTime::ComputeJulianDay(year, month, day), count); break;
            default: break;  // a letter that is dropped
        }
    }
    // The result is assigned only at the end, so `result` may be the same object as `pattern` or
    // `*monthName`, both of which are read during the loop.
    result = text;
}

}  // namespace vemo
