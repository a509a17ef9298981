/*
 * Builds ICU date formatters for a locale and reads patterns, texts, names and number symbols out
 * of ICU. The three factories open a UDateFormat on the Gregorian form of the locale's identifier
 * and hand it to an Impl, which closes it when the formatter goes. Format chooses a zone on each
 * call and leaves it set in that ICU object, so two threads must not format with one formatter at
 * the same time. Texts of unknown length pass through ReadText, which turns a failure into an
 * empty string.
 */
#include "platform/DateFormat.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/unum.h>

#include <cstdio>

#include "platform/Locale.h"

namespace vemo::platform {

namespace {

UDateFormatStyle ToICU(DateStyle style)
{
    switch (style) {
        case DateStyle::kShort: return UDAT_SHORT;
        case DateStyle::kMedium: return UDAT_MEDIUM;
        case DateStyle::kLong: return UDAT_LONG;
        case DateStyle::kFull: return UDAT_FULL;
        // kNone shares the return after the switch with values outside the enumeration.
        case DateStyle::kNone: break;
    }
    return UDAT_NONE;
}

// The zone the formatters are opened with; Format replaces it on each call through the calendar it
// sets.
const UChar kGMT[] = u"GMT";
// The earliest moment ICU's calendars handle.
constexpr UDate kEarliestMoment = -184303902528000000.0;

// Reads an ICU text of unknown length through a growing buffer.
template <typename Call>
std::u16string ReadText(Call call)
{
    std::u16string text(64, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(text.data(), static_cast<int32_t>(text.size()), &status);
    // On overflow ICU still gives the full length, so one more call is enough: a text of 100 units
    // does not fit in 64 and is read again into 101, the terminator included.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.assign(static_cast<size_t>(length) + 1, u'\0');
        // ICU functions do nothing when the status passed in already holds a failure, so it must
        // be reset before the second call.
        status = U_ZERO_ERROR;
        length = call(text.data(), static_cast<int32_t>(text.size()), &status);
    }
    // A text of exactly 64 units only sets the warning that no terminator fitted, which is not a
    // failure, so it is kept.
    if (U_FAILURE(status) || length < 0)
        return std::u16string();
    text.resize(static_cast<size_t>(length));
    return text;
}

// A custom zone of that fixed offset ("GMT+05:30").
std::u16string FixedZoneID(std::int32_t offset)
{
    const char sign = offset < 0 ? '-' : '+';
    // The sign is split off first, so that the hours and minutes come out positive: -12600 gives
    // 12600, then 3 and 30, and so "GMT-03:30". Seconds beyond a whole minute are dropped.
    const std::int32_t magnitude = offset < 0 ? -offset : offset;
    char id[32];
    std::snprintf(id, sizeof id, "GMT%c%02d:%02d", sign, static_cast<int>(magnitude / 3600),
                  static_cast<int>((magnitude % 3600) / 60));
    std::u16string text;
    for (const char* c = id; *c != '\0'; ++c)
        text.push_back(static_cast<char16_t>(*c));
    return text;
}

// The offset, in seconds, of the zone `id` at a moment; false when ICU does
// not know the zone.
bool ZoneOffsetAt(const std::u16string& id, UDate moment, std::int32_t& offset)
{
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(id.c_str(), static_cast<int32_t>(id.size()), "", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
        return false;
    // An unknown identifier gives the "Etc/Unknown" zone, which is GMT.
    UChar canonical[64];
    UErrorCode idStatus = U_ZERO_ERROR;
    const int32_t length = ucal_getTimeZoneID(calendar, canonical, 64, &idStatus);
    // An identifier longer than the buffer sets idStatus to a failure, and the && then keeps the
    // string from being built past the end of canonical.
    bool known = U_SUCCESS(idStatus) && std::u16string(canonical, static_cast<size_t>(length)) != u"Etc/Unknown";
    // The next three calls share one status that is checked after the close, so the calendar is
    // released whether they succeed or not.
    ucal_setMillis(calendar, moment, &status);
    const int32_t zone = ucal_get(calendar, UCAL_ZONE_OFFSET, &status);
    const int32_t daylight = ucal_get(calendar, UCAL_DST_OFFSET, &status);
    ucal_close(calendar);
    if (U_FAILURE(status) || !known)
        return false;
    // ICU gives both parts in milliseconds. Paris in July has 3600000 for the zone and 3600000 for
    // daylight saving, which makes 7200 seconds.
    offset = (zone + daylight) / 1000;
    return true;
}

// The locale's identifier with the Gregorian calendar, whatever calendar the
// locale uses by default (ar-SA's is the Islamic one): the toolbox's dates
// are Gregorian.
std::string GregorianID(const Locale& locale)
{
    const std::string& id = locale.GetID();
    // ICU keywords follow one '@' and are separated by ';'. So "ar-SA" becomes
    // "ar-SA@calendar=gregorian", while an identifier that already has keywords gets one more at
    // its end.
    return id + (id.find('@') == std::string::npos ? "@calendar=gregorian" : ";calendar=gregorian");
}

}  // namespace

// Owns the ICU formatter. The header only declares this type, which keeps the ICU headers out of
// the code that includes it.
struct DateFormatter::Impl {
    UDateFormat* format = nullptr;
    ~Impl()
    {
        if (format != nullptr)
            udat_close(format);
    }
};

DateFormatter::~DateFormatter()
{
    delete fImpl;
}

std::unique_ptr<DateFormatter> DateFormatter::Create(const Locale& locale, DateStyle date, DateStyle time)
{
    if (date == DateStyle::kNone && time == DateStyle::kNone)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style before the date style, the reverse of this function's parameters.
    UDateFormat* format =
        udat_open(ToICU(time), ToICU(date), GregorianID(locale).c_str(), kGMT, -1, nullptr, 0, &status);
    if (U_FAILURE(status) || format == nullptr)
        return nullptr;
    auto* impl = new Impl;
    impl->format = format;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<DateFormatter>(new DateFormatter(impl));
}

std::unique_ptr<DateFormatter> DateFormatter::CreateWithTemplate(const Locale& locale,
                                                                 std::u16string_view fieldTemplate)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string id = GregorianID(locale);
    UDateTimePatternGenerator* generator = udatpg_open(id.c_str(), &status);
    if (U_FAILURE(status))
        return nullptr;
    // The generator puts the template's fields into the locale's own order with its separators:
    // "yMMMd" becomes "MMM d, y" for American English.
    const std::u16string pattern = ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return udatpg_getBestPattern(generator, fieldTemplate.data(), static_cast<int32_t>(fieldTemplate.size()),
                                     buffer, capacity, error);
    });
    // Closed before the pattern is checked, so that the early return does not leak the generator.
    udatpg_close(generator);
    if (pattern.empty())
        return nullptr;
    // ReadText keeps an error code of its own, so status still holds no failure here. UDAT_PATTERN
    // in both style places makes ICU use the pattern text.
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, id.c_str(), kGMT, -1, pattern.c_str(),
                                    static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status) || format == nullptr)
        return nullptr;
    auto* impl = new Impl;
    impl->format = format;
    return std::unique_ptr<DateFormatter>(new DateFormatter(impl));
}

std::unique_ptr<DateFormatter> DateFormatter::CreateWithoutStyles(const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The pattern has length 0 because GetNames reads the locale's symbols, which the ICU
    // formatter holds whatever its pattern is.
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, GregorianID(locale).c_str(), kGMT, -1, u"", 0, &status);
    if (U_FAILURE(status) || format == nullptr)
        return nullptr;
    auto* impl = new Impl;
    impl->format = format;
    return std::unique_ptr<DateFormatter>(new DateFormatter(impl));
}

std::u16string DateFormatter::GetPattern() const
{
    return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        // The false asks for the standard pattern letters, not the locale's localized ones.
        return udat_toPattern(fImpl->format, false, buffer, capacity, error);
    });
}

std::u16string DateFormatter::Format(std::int64_t millisecondsSince1970, const FormatZone& zone)
{
    const auto moment = static_cast<UDate>(millisecondsSince1970);
    std::u16string zoneID = kGMT;
    if (!zone.gmt) {
        // The named zone when ICU knows it and agrees with the offset given,
        // so that the text shows the zone's own name; else the fixed offset.
        std::u16string named(zone.id.begin(), zone.id.end());
        std::int32_t offset = 0;
        // For "Europe/Paris" in January an offset of 3600 agrees and the name is kept; 7200 does
        // not, and the text is made in "GMT+02:00".
        if (!named.empty() && ZoneOffsetAt(named, moment, offset) && offset == zone.offset)
            zoneID = named;
        else
            zoneID = FixedZoneID(zone.offset);
    }
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(zoneID.c_str(), static_cast<int32_t>(zoneID.size()), "", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
        return std::u16string();
    // The proleptic Gregorian calendar, as the toolbox's own calendar.
    ucal_setGregorianChange(calendar, kEarliestMoment, &status);
    status = U_ZERO_ERROR;
    // The ICU formatter takes a copy of the calendar, so ours can be closed at once.
    udat_setCalendar(fImpl->format, calendar);
    ucal_close(calendar);
    return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return udat_format(fImpl->format, moment, buffer, capacity, nullptr, error);
    });
}

std::vector<std::u16string> DateFormatter::GetNames(CalendarNames kind) const
{
    UDateFormatSymbolType type = UDAT_WEEKDAYS;
    int32_t first = 0;
    switch (kind) {
        case CalendarNames::kWeekDays:
            type = UDAT_WEEKDAYS;
            first = UCAL_SUNDAY;  // entry 0 is empty
            break;
        case CalendarNames::kShortWeekDays:
            type = UDAT_SHORT_WEEKDAYS;
            first = UCAL_SUNDAY;
            break;
        case CalendarNames::kMonths: type = UDAT_MONTHS; break;
        case CalendarNames::kShortMonths: type = UDAT_SHORT_MONTHS; break;
        case CalendarNames::kAmPm: type = UDAT_AM_PMS; break;
    }
    std::vector<std::u16string> names;
    const int32_t count = udat_countSymbols(fImpl->format, type);
    // ICU counts 8 weekday entries, so i runs from 1 to 7, Sunday to Saturday. The other kinds
    // start at 0.
    for (int32_t i = first; i < count; ++i) {
        // A name that cannot be read becomes an empty entry, so the names after it keep their
        // places.
        names.push_back(ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
            return udat_getSymbols(fImpl->format, type, i, buffer, capacity, error);
        }));
    }
    // Only the Gregorian year's twelve months (a thirteenth entry is empty).
    if ((kind == CalendarNames::kMonths || kind == CalendarNames::kShortMonths) && names.size() > 12)
        names.resize(12);
    return names;
}

NumberSymbols GetNumberSymbols(const Locale& locale)
{
    NumberSymbols symbols;
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale.GetID().c_str(), nullptr, &status);
    // The fields of symbols are still empty here, which is the answer for a locale that gives no
    // number format.
    if (U_FAILURE(status) || format == nullptr)
        return symbols;
    auto symbol = [format](UNumberFormatSymbol which) {
        return ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
            return unum_getSymbol(format, which, buffer, capacity, error);
        });
    };
    symbols.decimal = symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL);
    symbols.grouping = symbol(UNUM_GROUPING_SEPARATOR_SYMBOL);
    unum_close(format);
    // The currency symbol of the locale's own currency.
    status = U_ZERO_ERROR;
    // When this second formatter cannot be opened only the currency stays empty; the decimal and
    // grouping symbols already read are kept.
    UNumberFormat* currency = unum_open(UNUM_CURRENCY, nullptr, 0, locale.GetID().c_str(), nullptr, &status);
    if (U_SUCCESS(status) && currency != nullptr) {
        symbols.currency = ReadText([&](UChar* buffer, int32_t capacity, UErrorCode* error) {
            return unum_getSymbol(currency, UNUM_CURRENCY_SYMBOL, buffer, capacity, error);
        });
        unum_close(currency);
    }
    return symbols;
}

}  // namespace vemo::platform
