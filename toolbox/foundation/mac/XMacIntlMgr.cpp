/*
 * Formats dates, times and durations, names months and week days, maps case and makes character
 * set converters for one dialect. The formatting methods of an instance take the locale from
 * GetLocale, create a formatter for that one call, and pass it milliseconds since 1970 together
 * with a zone. The locale and the four name lists are mutable caches that const methods fill
 * without a lock, so a manager belongs to one task. Case mapping and converter making are static
 * and touch none of these caches.
 */
#include "toolbox/foundation/mac/XMacIntlMgr.h"

#include <string>

#include "platform/CaseMapping.h"
#include "platform/DateFormat.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacTextConverter.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"

namespace vemo {

XMacIntlMgr::~XMacIntlMgr() = default;

std::shared_ptr<const platform::Locale> XMacIntlMgr::GetLocale() const
{
    // Made once by the task that owns the manager.
    if (fLocale != nullptr)
        return fLocale;
    // The user's own regional settings apply to a manager of the user's own
    // language only.
    if (fDialect == VIntlMgr::ResolveDialectCode(0)) {
        std::shared_ptr<const platform::Locale> user = platform::Locale::CreateUserFormatsLocale();
        const char* language = VIntlMgr::GetISO6391LanguageCode(fDialect);
        // The user's locale is taken only if its language is the dialect's. Otherwise fLocale
        // stays null and the dialect's own locale is made below.
        if (user != nullptr && language != nullptr && EqualsIgnoringASCIICase(user->GetLanguage(), language))
            fLocale = std::move(user);
    }
    if (fLocale == nullptr)
        fLocale = CreateLocale(fDialect);
    return fLocale;
}

std::shared_ptr<const platform::Locale> XMacIntlMgr::CreateLocale(uint32 dialect)
{
    VString tag;
    VIntlMgr::GetBCP47LanguageCode(dialect, tag);
    return platform::Locale::Create(to_string(tag));
}

namespace {

// Day number of 1 January 1970.
constexpr int64 kUnixEpochDay = 2440587;
constexpr int64 kMsPerDay = 86400000;

// Milliseconds since 1970 of a day number and seconds of that day.
int64 UnixMilliseconds(int64 dayNumber, int64 seconds)
{
    // Day 2440588 with 3600 seconds gives 1 * 86400000 + 3600000 = 90000000.
    return (dayNumber - kUnixEpochDay) * kMsPerDay + seconds * 1000;
}

platform::FormatZone ZoneAt(int64 unixMilliseconds, bool gmt)
{
    platform::FormatZone zone;
    zone.gmt = gmt;
    if (!gmt) {
        int64 seconds = unixMilliseconds / 1000;
        // Integer division truncates towards zero, which for a moment before 1970 is the later
        // second. -1500 / 1000 gives -1 and is corrected to -2, while -2000 divides evenly and
        // stays -2.
        if (unixMilliseconds < 0 && seconds * 1000 != unixMilliseconds)
            --seconds;
        zone.id = platform::LocalZoneID();
        zone.offset = platform::LocalZoneOffsets(seconds).withDaylight;
    }
    return zone;
}

void SetText(VString& text, const std::u16string& units)
{
    text.Clear();
    text.AppendUniChars(units.data(), static_cast<int32>(units.size()));
}

}  // namespace

void XMacIntlMgr::FormatVTime(const VTime& time, VString& text, platform::DateFormatter& formatter, bool gmt)
{
    text.Clear();
    int16 year, month, day, hour, minute, second, millisecond;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    // The calendar fields are UTC, so this is an absolute moment; the zone passed below changes
    // only how it is shown.
    const int64 moment = UnixMilliseconds(VTime::ComputeJulianDay(year, month, day),
                                          static_cast<int64>(hour) * 3600 + minute * 60 + second);
    SetText(text, formatter.Format(moment, ZoneAt(moment, gmt)));
}

void XMacIntlMgr::FormatVTime(const VTime& time, VString& text, platform::DateStyle dateStyle,
                              platform::DateStyle timeStyle, bool gmt) const
{
    // Cleared before the locale and the formatter are asked for, so that the early ways out leave
    // an empty text rather than an old one.
    text.Clear();
    const std::shared_ptr<const platform::Locale> locale = GetLocale();
    if (locale == nullptr)
        return;
    std::unique_ptr<platform::DateFormatter> formatter = platform::DateFormatter::Create(*locale, dateStyle, timeStyle);
    if (formatter != nullptr)
        FormatVTime(time, text, *formatter, gmt);
}

void XMacIntlMgr::FormatVTimeWithTemplate(const VTime& time, VString& text, const VString& fieldTemplate,
                                          bool gmt) const
{
    const std::shared_ptr<const platform::Locale> locale = GetLocale();
    if (locale == nullptr)
        return;
    // The view borrows the units of fieldTemplate without copying them. The formatter is created
    // from it before text is written.
    const std::u16string_view letters(fieldTemplate.GetCPointer(), static_cast<size_t>(fieldTemplate.GetLength()));
    std::unique_ptr<platform::DateFormatter> formatter = platform::DateFormatter::CreateWithTemplate(*locale, letters);
    // The first write to text happens inside this call, so without a locale or a formatter the
    // caller's old text survives, unlike with the overload that takes styles.
    if (formatter != nullptr)
        FormatVTime(time, text, *formatter, gmt);
}

void XMacIntlMgr::FormatVDuration(const VDuration& duration, VString& text, platform::DateStyle dateStyle,
                                  platform::DateStyle timeStyle) const
{
    text.Clear();
    const std::shared_ptr<const platform::Locale> locale = GetLocale();
    if (locale == nullptr)
        return;
    std::unique_ptr<platform::DateFormatter> formatter = platform::DateFormatter::Create(*locale, dateStyle, timeStyle);
    if (formatter == nullptr)
        return;
    // Day 0 of month 0 of year 0, moved by the duration's parts; shown in
    // GMT, so that the text is the duration's own hours whatever the zone.
    int32 days = 0, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    duration.GetDuration(days, hours, minutes, seconds, milliseconds);
    // A duration of 1 day, 2 hours and 30 minutes moves the base by one day number and 9000
    // seconds, 95400000 milliseconds in all. The hours are widened before the multiplication
    // because 600000 hours are already 2160000000 seconds, more than an int32 holds.
    const int64 moment = UnixMilliseconds(static_cast<int64>(VTime::ComputeJulianDay(0, 0, 0)) + days,
                                          static_cast<int64>(hours) * 3600 + minutes * 60 + seconds);
    SetText(text, formatter->Format(moment, ZoneAt(moment, true)));
}

void XMacIntlMgr::FormatDate(const VTime& time, VString& text, EOSFormats format, bool gmt) const
{
    switch (format) {
        case eOS_SHORT_FORMAT:
            FormatVTime(time, text, platform::DateStyle::kShort, platform::DateStyle::kNone, gmt);
            break;
        case eOS_MEDIUM_FORMAT:
            FormatVTime(time, text, platform::DateStyle::kMedium, platform::DateStyle::kNone, gmt);
            break;
        case eOS_LONG_FORMAT:
            FormatVTime(time, text, platform::DateStyle::kFull, platform::DateStyle::kNone, gmt);
            break;
        default: break;
    }
}

namespace {

platform::DateStyle TimeStyle(EOSFormats format)
{
    switch (format) {
        case eOS_SHORT_FORMAT: return platform::DateStyle::kShort;
        case eOS_MEDIUM_FORMAT: return platform::DateStyle::kMedium;
        case eOS_LONG_FORMAT: return platform::DateStyle::kLong;
    }
    // Reached by values outside the three enumerators. Both callers pair the answer with a kNone
    // date style, so nothing is left to show.
    return platform::DateStyle::kNone;
}

}  // namespace

void XMacIntlMgr::FormatTime(const VTime& time, VString& text, EOSFormats format, bool gmt) const
{
    FormatVTime(time, text, platform::DateStyle::kNone, TimeStyle(format), gmt);
}

void XMacIntlMgr::FormatDuration(const VDuration& duration, VString& text, EOSFormats format) const
{
    FormatVDuration(duration, text, platform::DateStyle::kNone, TimeStyle(format));
}

bool XMacIntlMgr::LoadCalendarSymbols() const
{
    // The lists are checked and loaded one by one: those already present are kept, and one that
    // failed to load is tried again on the next call.
    const bool complete =
        !fWeekDayNames.empty() && !fMonthNames.empty() && !fShortWeekDayNames.empty() && !fShortMonthNames.empty();
    if (complete)
        return true;
    const std::shared_ptr<const platform::Locale> locale = GetLocale();
    if (locale == nullptr)
        return false;
    const std::unique_ptr<platform::DateFormatter> formatter = platform::DateFormatter::CreateWithoutStyles(*locale);
    if (formatter == nullptr)
        return false;
    auto load = [&formatter](std::vector<std::u16string>& names, platform::CalendarNames kind, size_t count) {
        if (names.empty()) {
            std::vector<std::u16string> loaded = formatter->GetNames(kind);
            // A list of another size is discarded and its cache stays empty. The name getters
            // index these lists after checking only the month or day, so a shorter list would be
            // read past its end.
            if (loaded.size() == count)
                names = std::move(loaded);
        }
    };
    load(fWeekDayNames, platform::CalendarNames::kWeekDays, 7);
    load(fMonthNames, platform::CalendarNames::kMonths, 12);
    load(fShortWeekDayNames, platform::CalendarNames::kShortWeekDays, 7);
    load(fShortMonthNames, platform::CalendarNames::kShortMonths, 12);
    return !fWeekDayNames.empty() && !fMonthNames.empty() && !fShortWeekDayNames.empty() && !fShortMonthNames.empty();
}

void XMacIntlMgr::GetMonthName(int32 month, bool shortName, VString& name) const
{
    if (month < 1 || month > 12) {
        name.Clear();
        return;
    }
    // Month 1 is at index 0 and month 12 at index 11. All four lists must be present, so a missing
    // week day list also keeps a month name from being written.
    if (LoadCalendarSymbols())
        SetText(name, (shortName ? fShortMonthNames : fMonthNames)[static_cast<size_t>(month - 1)]);
}

void XMacIntlMgr::GetWeekDayName(int32 day, bool shortName, VString& name) const
{
    if (day < 0 || day > 6) {
        name.Clear();
        return;
    }
    // Days count from 0 already, so the number is the index without a shift.
    if (LoadCalendarSymbols())
        SetText(name, (shortName ? fShortWeekDayNames : fWeekDayNames)[static_cast<size_t>(day)]);
}

bool XMacIntlMgr::ToUpperLowerCase(const UniChar* source, int32 length, UniChar* destination, int32& destinationLength,
                                   bool upper)
{
    // destinationLength goes in as the capacity and comes back as the mapped length, with a
    // negative answer turned into 0. With room for 4 units and a mapped length of 6, the result is
    // true and destinationLength is 6, so the caller must compare it with its capacity before
    // reading the buffer.
    const int32 mapped = platform::MapCase(source, length, destination, destinationLength, upper);
    destinationLength = mapped < 0 ? 0 : mapped;
    return mapped > 0 || length == 0;
}

VToUnicodeConverter* XMacIntlMgr::NewToUnicodeConverter(CharSet charSet)
{
    auto* converter = new XMacToUnicodeConverter(charSet);
    if (!converter->IsValid()) {
        // The converter is reference counted, so an unusable one is given up through Release and
        // not deleted. A valid one goes to the caller, who must release it in turn.
        converter->Release();
        return nullptr;
    }
    return converter;
}

VFromUnicodeConverter* XMacIntlMgr::NewFromUnicodeConverter(CharSet charSet)
{
    auto* converter = new XMacFromUnicodeConverter(charSet);
    if (!converter->IsValid()) {
        // Same ownership as for the converter to Unicode.
        converter->Release();
        return nullptr;
    }
    return converter;
}

}  // namespace vemo
