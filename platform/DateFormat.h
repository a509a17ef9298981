#pragma once
// Date formatters of a locale: the locale's date and time styles, their
// patterns (Unicode date-pattern letters), the best pattern for a template of
// field letters, the calendar's names and the locale's number symbols.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

class Locale;

enum class DateStyle { kNone, kShort, kMedium, kLong, kFull };

// The names of the Gregorian calendar in a locale.
enum class CalendarNames {
    kWeekDays,       // 7 entries, Sunday first
    kShortWeekDays,  // 7 entries, Sunday first
    kMonths,         // 12 entries, January first
    kShortMonths,    // 12 entries, January first
    kAmPm,           // 2 entries: AM, then PM
};

// The time zone a formatter shows its times in.
struct FormatZone {
    // True for GMT; otherwise the zone below.
    bool gmt = true;
    // The zone's identifier in the time-zone database ("Europe/Paris"); may
    // be empty or unknown.
    std::string id;
    // The zone's offset from UTC, in seconds east, at the moment formatted.
    // It decides the text: when the zone named by id has another offset
    // there, a zone of this fixed offset is used instead.
    std::int32_t offset = 0;
};

class DateFormatter {
public:
    // A formatter of the locale with those styles (kNone for one half that
    // is left out); null when the locale data cannot give one, and always
    // for two kNone styles.
    static std::unique_ptr<DateFormatter> Create(const Locale& locale, DateStyle date, DateStyle time);
    // A formatter whose pattern is the locale's best pattern for a template
    // of field letters ("yMMMd", "jms"); null when there is none.
    static std::unique_ptr<DateFormatter> CreateWithTemplate(const Locale& locale, std::u16string_view fieldTemplate);
    // A formatter with no styles (for the calendar names); null when the
    // locale data cannot give one.
    static std::unique_ptr<DateFormatter> CreateWithoutStyles(const Locale& locale);

    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // The formatter's pattern in Unicode date-pattern letters.
    std::u16string GetPattern() const;
    // The text of a moment, in milliseconds since 1970-01-01 00:00 UTC, shown
    // in the zone; empty when it cannot be formatted.
    std::u16string Format(std::int64_t millisecondsSince1970, const FormatZone& zone);
    // The calendar's names of that kind (standalone forms are not used: the
    // names as they stand inside a date); empty when they cannot be had.
    std::vector<std::u16string> GetNames(CalendarNames kind) const;

    struct Impl;

private:
    explicit DateFormatter(Impl* impl) : fImpl(impl) {}
    Impl* fImpl;
};

// The number symbols of a locale; empty texts when they cannot be had.
struct NumberSymbols {
    std::u16string decimal;
    std::u16string grouping;
    std::u16string currency;
};
NumberSymbols GetNumberSymbols(const Locale& locale);

}  // namespace vemo::platform
