// VTime: its text forms (RFC 3339, RFC 822, ISO 8601 through XML and JSON,
// the compiler's date, and the operating system's forms through the intl
// manager).

#include "toolbox/values/VTime.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

// Indexed by GetWeekDay, so Sunday must stay first.
constexpr const char* kWeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by month minus one. The RFC 822 writer prints these names, and the RFC 822 and compiler
// date readers match against them, so they stay English whatever the system language is.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Written for a null time under any options. FromRfc3339String turns it back into a null time, as
// it does any date and time text whose fields are all 0.
constexpr const char* kNullRfc3339 = "0000-00-00T00:00:00Z";

// The text's first 255 bytes of UTF-8 in the caller's buffer of 256.
std::string_view ToUTF8(const VString& text, char* buffer)
{
    // ASCII text, the usual case, needs no converter.
    const UniChar* units = text.GetCPointer();
    // The cap leaves one byte of the caller's 256 unused. The ASCII test below looks at these
    // first units only.
    const int32 length = text.GetLength() < 255 ? text.GetLength() : 255;
    bool ascii = true;
    for (int32 i = 0; i < length && ascii; ++i)
        ascii = units[i] < 0x80;
    if (ascii) {
        for (int32 i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(units[i]);
        // The view borrows the caller's buffer and no terminating zero is written, so the buffer
        // must outlive the view and its data must not be used as a C string.
        return std::string_view(buffer, static_cast<size_t>(length));
    }
    const size_t size = text.ToBlock(buffer, 255, VTC_UTF_8, false, false);
    return std::string_view(buffer, size < 256 ? size : 255);
}

// Reads at most `width` digits (0: any number) at `pos`, with an optional
// sign when `sign` is set; false when no digit is there.
bool ReadNumber(std::string_view s, size_t& pos, int width, bool sign, int64& value)
{
    // Work goes on in a copy of the position. When no digit follows, `pos` and `value` keep their
    // old contents, even if a sign was already passed.
    size_t p = pos;
    bool negative = false;
    if (sign && p < s.size() && (s[p] == '-' || s[p] == '+')) {
        negative = s[p] == '-';
        ++p;
    }
    int64 v = 0;
    int digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && (width == 0 || digits < width)) {
        // Digits past this bound are consumed but no longer added. The value stays below 10^12, so
        // a long run of digits can't overflow, and `pos` still ends behind the whole run.
        if (v < 100000000000LL)
            v = v * 10 + (s[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = negative ? -v : v;
    pos = p;
    return true;
}

// Moves `pos` on a match only, so a caller can ignore the result to skip an optional character.
bool Expect(std::string_view s, size_t& pos, char c)
{
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The milliseconds of a fraction ".ddd": the first three digits exactly,
// later ones dropped.
int32 ReadFraction(std::string_view s, size_t& pos)
{
    // A comma is taken as the decimal sign as well as a point. Without either, the fraction counts
    // as 0 and `pos` stays.
    if (pos >= s.size() || (s[pos] != '.' && s[pos] != ','))
        return 0;
    size_t p = pos + 1;
    int32 ms = 0;
    int digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (digits < 3) {
            ms = ms * 10 + (s[p] - '0');
            ++digits;
        }
        ++p;
    }
    // A separator with no digit behind it is not consumed.
    if (p == pos + 1)
        return 0;
    // Short fractions are scaled up to milliseconds: ".5" is read as 5, then becomes 50 and 500.
    // ".123456" has its three digits already and stays 123.
    while (digits < 3) {
        ms *= 10;
        ++digits;
    }
    pos = p;
    return ms;
}

}  // namespace

// Collects the seven fields first, in UTC or shifted to local time, then builds the zone suffix,
// then writes. The common UTC form is written straight into the string; the other forms go through
// snprintf.
void VTime::GetRfc3339String(VString& out, uint32 options) const
{
    if (IsNull()) {
        out.FromCString(kNullRfc3339);
        return;
    }
    char buffer[255];
    short f[7];
    GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    const bool utc = (options & eRfc3339_UTC) != 0;
    int32 offset = 0;
    if (!utc) {
        offset = _LocalOffsetAt();
        if ((options & eRfc3339_LocalNoOffset) == 0 && offset % 60 != 0) {
            // The text holds the offset in whole minutes; the local time
            // written beside it follows that offset, so that the text still
            // names this instant (zones of old had offsets with seconds).
            offset = offset / 60 * 60;
            VTime shifted;
            // The shift is done on a copy, because AddSeconds changes its object and this method
            // is const.
            shifted.FromTime(*this);
            shifted.AddSeconds(offset);
            shifted.GetUTCTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
        } else {
            VSystem::UTCToLocalTime(f);
        }
    }
    const bool timeOnly = (options & eRfc3339_TimeOnly) != 0;
    // When both bits are set, the time-only form wins.
    const bool dateOnly = !timeOnly && (options & eRfc3339_DateOnly) != 0;
    // The date is blanked after the conversion to local time, so the time of day beside it is
    // still the one for the real date.
    if (!timeOnly && !dateOnly && (options & eRfc3339_ZeroDate) != 0)
        f[0] = f[1] = f[2] = 0;
    const bool withMs = (options & eRfc3339_NoMilliseconds) == 0;
    // The zone: "Z", nothing, or the offset in force at that date.
    char zone[16] = "";
    if (utc) {
        std::snprintf(zone, sizeof zone, "Z");
    } else if ((options & eRfc3339_LocalNoOffset) == 0) {
        const char sign = offset < 0 ? '-' : '+';
        // Hours and minutes are split from the magnitude, as the remainder of a negative number
        // would carry its own minus sign. An offset of -19800 gives '-', 19800 / 3600 = 5 and 1800
        // / 60 = 30, so "-05:30".
        const int32 magnitude = offset < 0 ? -offset : offset;
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign, magnitude / 3600, (magnitude % 3600) / 60);
    }
    // The usual UTC date and time with milliseconds, written digit by digit.
    if (utc && !timeOnly && !dateOnly && withMs && f[0] >= 0 && f[0] <= 9999 && f[1] >= 0 && f[1] <= 99 && f[2] >= 0 &&
        f[2] <= 99 && fMs >= 0 && f[3] <= 99) {
        // 24 units are the exact length of "YYYY-MM-DDThh:mm:ss.mmmZ". If no buffer is given,
        // control falls through to the snprintf forms below.
        UniChar* units = out.GetCPointerForWrite(24);
        if (units != nullptr) {
            auto put = [&units](int32 value, int width) {
                // Digits are filled from the right, so the value comes out padded with zeros: 7
                // with width 2 gives "07".
                for (int i = width - 1; i >= 0; --i) {
                    units[i] = static_cast<UniChar>(u'0' + value % 10);
                    value /= 10;
                }
                units += width;
            };
            // `put` moves `units` through its reference capture, so the start is kept to work out
            // the length given to Validate.
            UniChar* start = units;
            put(f[0], 4);
            *units++ = u'-';
            put(f[1], 2);
            *units++ = u'-';
            put(f[2], 2);
            *units++ = u'T';
            put(f[3], 2);
            *units++ = u':';
            put(f[4], 2);
            *units++ = u':';
            put(f[5], 2);
            *units++ = u'.';
            put(f[6], 3);
            *units++ = u'Z';
            out.Validate(static_cast<int32>(units - start));
            return;
        }
    }
    // This form carries no milliseconds, whatever the milliseconds bit says. The date-only form
    // has no "Z" in UTC but does carry the offset in local form, such as "2024-05-06+02:00".
    if (timeOnly)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d%s", f[3], f[4], f[5], zone);
    else if (dateOnly)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%s", f[0], f[1], f[2], utc ? "" : zone);
    else if (withMs)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", f[0], f[1], f[2], f[3], f[4], f[5],
                      f[6], zone);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%s", f[0], f[1], f[2], f[3], f[4], f[5],
                      zone);
    out.FromCString(buffer);
}

// Picks one of four shapes from where the first 'T', ':' and '-' stand, reads the fields in order
// and counts those found, then accepts or rejects the shape by that count. A false result leaves a
// null time. A true result can go with a null time too, for the null text or an invalid time of
// day.
bool VTime::FromRfc3339String(const VString& text)
{
    if (text.IsNull() || text.GetLength() == 0) {
        SetNull(true);
        return false;
    }
    char bytes[256];
    const std::string_view s = ToUTF8(text, bytes);
    enum Shape { kDateTime, kTime, kDate, kSeconds } shape;
    int64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int32 ms = 0;
    int items = 0;
    size_t pos = 0;
    const size_t t = s.find('T');
    const size_t colon = s.find(':');
    const size_t dash = s.find('-');
    // Reads "h:m:s.fff" from pos into the time fields, counting items.
    auto readTime = [&](int hourWidth) {
        if (!ReadNumber(s, pos, hourWidth, false, hour))
            return;
        ++items;
        if (!Expect(s, pos, ':') || !ReadNumber(s, pos, 2, false, minute))
            return;
        ++items;
        if (!Expect(s, pos, ':') || !ReadNumber(s, pos, 2, false, second))
            return;
        ++items;
        ms = ReadFraction(s, pos);
    };
    // A 'T' at index 10 follows exactly "YYYY-MM-DD".
    if (t == 10) {
        shape = kDateTime;
        if (ReadNumber(s, pos, 4, true, year)) {
            ++items;
            if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, month)) {
                ++items;
                if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, day)) {
                    ++items;
                    if (Expect(s, pos, 'T'))
                        readTime(2);
                }
            }
        }
        if (year == 0 && month == 0 && day == 0 && items != 6)
            shape = kTime;
    } else if (colon != std::string::npos && colon >= 2 && colon <= 4) {
        shape = kTime;
        // Width 0 lets hours have more than two digits, which matches the colon positions 3 and 4
        // allowed above.
        readTime(0);
    } else if (dash == 4) {
        shape = kDate;
        if (ReadNumber(s, pos, 4, true, year)) {
            ++items;
            if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, month)) {
                ++items;
                if (Expect(s, pos, '-') && ReadNumber(s, pos, 2, false, day))
                    ++items;
            }
        }
    } else {
        shape = kSeconds;
        int64 n = 0;
        if (ReadNumber(s, pos, 0, true, n)) {
            // A bare number has no separate fields to count, so the count is set to one that
            // passes the acceptance test below. "7260" gives hour 2 and minute 1.
            items = 3;
            hour = n / 3600;
            minute = (n % 3600) / 60;
        }
    }
    const bool dateShape = shape == kDateTime || shape == kDate;
    // Ten bytes or fewer can't hold a full date and a zone, so "2024-05-06" is read as midnight
    // UTC and not as local time.
    const bool utcMarker = s.size() < 11 || s.find('Z') != std::string::npos;
    // The offset sign: the last '+', else the last '-' after the date.
    size_t sign = s.rfind('+');
    if (sign == std::string::npos) {
        sign = s.rfind('-');
        // The dashes of "YYYY-MM-DD" stand at indexes 4 and 7. Without this bound, a date that has
        // no zone would have its last dash taken for an offset sign.
        if (sign != std::string::npos && sign < (dateShape ? 10u : 1u))
            sign = std::string::npos;
    }
    if (year != 0 || month != 0 || day != 0) {
        // The ranges are tested on the 64-bit values, before the casts to narrower types. An
        // invalid date sets every field to 0: a date and time then ends as a null time, a bare
        // date as the zero date.
        const bool valid = month >= 1 && month <= 12 && year >= 0 && year <= 22000 &&
                           CheckDate(static_cast<int32>(year), static_cast<int32>(month), static_cast<int32>(day));
        if (!valid)
            year = month = day = hour = minute = second = ms = 0;
    }
    // A date and time needs all six fields. A time may leave out its seconds, so "12:30" passes
    // with two items.
    const bool accepted = (shape == kDateTime && items == 6) ||
                          ((shape == kTime || shape == kSeconds) && (items == 2 || items == 3)) ||
                          (shape == kDate && items == 3);
    if (!accepted) {
        SetNull(true);
        return false;
    }
    // This must come before the zero-date branch below, which would otherwise store the null text
    // as a time that is not null.
    if (shape == kDateTime && year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
        ms == 0) {
        SetNull(true);
        return true;
    }
    // A value without a date is stored as read, with no zone applied, since an offset means
    // nothing without a day. "01:01:01.5" gives 3600000 + 60000 + 1000 + 500 = 3661500
    // milliseconds.
    if (year == 0 && month == 0 && day == 0) {
        _SetFields(0, 0, 0, static_cast<int32>(hour * 3600000 + minute * 60000 + second * 1000 + ms));
        _MarkWritten(false);
        return true;
    }
    const auto y = static_cast<int16>(year);
    const auto mo = static_cast<int16>(month);
    const auto d = static_cast<int16>(day);
    const auto h = static_cast<int16>(shape == kDate ? 0 : hour);
    const auto mi = static_cast<int16>(shape == kDate ? 0 : minute);
    const auto se = static_cast<int16>(shape == kDate ? 0 : second);
    const auto mls = static_cast<int16>(shape == kDate ? 0 : ms);
    if (utcMarker) {
        FromUTCTime(y, mo, d, h, mi, se, mls);
    } else if (sign == std::string::npos) {
        FromLocalTime(y, mo, d, h, mi, se, mls);
    } else {
        size_t p = sign + 1;
        int64 oh = 0, om = 0;
        bool read = ReadNumber(s, p, 2, false, oh);
        if (read) {
            // The colon is optional, so "+05:30" and "+0530" read alike. The minutes are not:
            // "+05" alone is rejected.
            Expect(s, p, ':');
            read = ReadNumber(s, p, 2, false, om);
        }
        if (!read || shape != kDateTime) {
            SetNull(true);
            return false;
        }
        // The offset is local minus UTC, so it is subtracted: 10:00 with "+02:00" gives 7200
        // seconds and is stored as 08:00. The fields are first set as if they were UTC, and the
        // shift then carries over day, month and year.
        int64 offset = oh * 3600 + om * 60;
        if (s[sign] == '-')
            offset = -offset;
        FromUTCTime(y, mo, d, h, mi, se, mls);
        // FromUTCTime leaves a null time for an invalid time of day, and that must not be shifted.
        if (!IsNull())
            AddSeconds(static_cast<int32>(-offset));
    }
    return true;
}

void VTime::GetRfc822String(VString& out) const
{
    char buffer[64];
    if (IsNull()) {
        out.FromCString(", 00  0000 00:00:00 GMT");
        return;
    }
    int16 y, mo, d, h, mi, s, ms;
    GetUTCTime(y, mo, d, h, mi, s, ms);
    // The zero date has month 0, which would index before the name table, so its month name is
    // left empty. Milliseconds are not written.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekDays[GetWeekDay()], d,
                  (mo >= 1 && mo <= 12) ? kMonths[mo - 1] : "", y, h, mi, s);
    out.FromCString(buffer);
}

namespace {

bool SameLetters(const std::string& a, const char* b)
{
    return EqualsIgnoringASCIICase(a, b);
}

// Seconds east of UTC of a zone name; false when it is not one.
bool NamedZone(const std::string& name, int32& offset)
{
    // Offsets in whole hours, with daylight time as its own name. For a name not listed here, the
    // caller's offset stays as it was.
    static const struct {
        const char* name;
        int32 hours;
    } kZones[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                  {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& zone : kZones)
        if (SameLetters(name, zone.name)) {
            offset = zone.hours * 3600;
            return true;
        }
    return false;
}

}  // namespace

// Walks the text once and gives each piece its meaning by how many numbers came before it: the
// first word after the day is the month, and words or signed digits after the hour are the zone. A
// weekday name in front comes before any number and is skipped. Empty text gives the zero date.
void VTime::FromRfc822String(const VString& text)
{
    // Digits and letters are classed by the intl manager's character
    // classes, so that a month name with diacritics stays one word; only the
    // digits 0 to 9 count in numbers.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    auto isDigit = [](UniChar c) { return VIntlMgr::CharDigitValue(c) >= 0; };
    auto readNumber = [&](int32& p, int32 maxDigits, int64& value) {
        value = 0;
        for (int32 digits = 0; p < length && isDigit(units[p]) && (maxDigits == 0 || digits < maxDigits); ++digits) {
            if (value < 100000000000LL)
                value = value * 10 + VIntlMgr::CharDigitValue(units[p]);
            ++p;
        }
    };
    int64 numbers[5] = {0, 0, 0, 0, 0};  // day, year, hour, minute, second
    int month = 0;
    int found = 0;
    bool monthRead = false;
    int32 offset = 0;
    int32 p = 0;
    while (p < length) {
        const UniChar c = units[p];
        if (isDigit(c) && found < 5) {
            // The year comes after the month name.
            if (found == 1 && !monthRead)
                monthRead = true;
            readNumber(p, 0, numbers[found]);
            // After five numbers, further digits are stepped over one unit at a time, unless a
            // sign in front makes them an offset.
            ++found;
        } else if ((c == u'+' || c == u'-') && found >= 3 && p + 1 < length && isDigit(units[p + 1])) {
            ++p;
            int64 hhmm = 0;
            readNumber(p, 4, hhmm);
            // "-0330" is read as 330, which splits into 3 hours and 30 minutes: 12600 seconds,
            // then negated.
            offset = static_cast<int32>((hhmm / 100) * 3600 + (hhmm % 100) * 60);
            if (c == u'-')
                offset = -offset;
        } else if (VIntlMgr::IsAlpha(c)) {
            int32 q = p;
            while (q < length && VIntlMgr::IsAlpha(units[q]) && !isDigit(units[q]))
                ++q;
            const VString word(units + p, q - p);
            if (found == 1 && !monthRead) {
                // Set whether or not the word matches, so just this one word is tried. An unknown
                // name leaves month 0, which FromUTCTime turns into a null time when the day or
                // year is not 0.
                monthRead = true;
                for (int i = 0; i < 12 && month == 0; ++i)
                    if (word.EqualToString(VString(kMonths[i]), false))
                        month = i + 1;
            } else if (found >= 3) {
                std::string ascii;
                // A letter outside ASCII becomes '?', which occurs in no zone name, so the word
                // can't match.
                for (int32 i = p; i < q; ++i)
                    ascii.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
                NamedZone(ascii, offset);
            }
            p = q;
        } else {
            ++p;
        }
    }
    FromUTCTime(static_cast<int16>(numbers[1]), static_cast<int16>(month), static_cast<int16>(numbers[0]),
                static_cast<int16>(numbers[2]), static_cast<int16>(numbers[3]), static_cast<int16>(numbers[4]), 0);
    // The zero date has no day to carry into, so its time stays as written. Otherwise the offset
    // is subtracted: 08:49 with "-0500" becomes 13:49 UTC.
    if (!IsNull() && offset != 0 && (fYear != 0 || fMonth != 0 || fDay != 0))
        AddSeconds(-offset);
}

void VTime::FromCompilerDateTime(const char* date, const char* time)
{
    // A null pointer counts as empty text, since building a std::string from one is undefined.
    std::string joined = std::string(date != nullptr ? date : "") + " " + (time != nullptr ? time : "");
    if (joined.size() > 254)
        joined.resize(254);
    int64 pieces[6] = {0, 0, 0, 0, 0, 0};  // month, day, year, hour, minute, second
    int count = 0;
    size_t p = 0;
    while (p < joined.size() && count < 6) {
        // Runs of separators are skipped together, because the compiler pads a one-digit day with
        // a second space, as in "Nov  6 1994".
        while (p < joined.size() && (joined[p] == ' ' || joined[p] == ',' || joined[p] == ':'))
            ++p;
        size_t q = p;
        while (q < joined.size() && joined[q] != ' ' && joined[q] != ',' && joined[q] != ':')
            ++q;
        if (q == p)
            break;
        const std::string piece = joined.substr(p, q - p);
        if (count == 0) {
            // The first letter matches in either case, the other two exactly. An unknown name
            // leaves the month 0.
            for (int i = 0; i < 12; ++i)
                if (piece.size() == 3 && FoldASCII(piece[0]) == FoldASCII(kMonths[i][0]) && piece[1] == kMonths[i][1] &&
                    piece[2] == kMonths[i][2])
                    pieces[0] = i + 1;
        } else {
            size_t at = 0;
            if (!ReadNumber(piece, at, 0, true, pieces[count]))
                pieces[count] = 0;
        }
        ++count;
        p = q;
    }
    // The pieces arrive as month, day, year and are put in the order year, month, day that
    // _FromLocalFields takes.
    short f[7] = {static_cast<short>(pieces[2]),
                  static_cast<short>(pieces[0]),
                  static_cast<short>(pieces[1]),
                  static_cast<short>(pieces[3]),
                  static_cast<short>(pieces[4]),
                  static_cast<short>(pieces[5]),
                  0};
    _FromLocalFields(f);
}

void VTime::GetXMLString(VString& out, uint32 options) const
{
    GetRfc3339String(out, options);
}

bool VTime::FromXMLString(const VString& text)
{
    const int32 length = text.GetLength();
    const UniChar* units = text.GetCPointer();
    if (length > 2 && units[0] == '!' && units[1] == '!') {
        // Both pairs of markers are taken off: "!!2024-05-06!!" has length 14, so 10 units from
        // the third one on remain. The last two units are cut without being compared.
        const int32 inner = length >= 4 ? length - 4 : 0;
        return FromRfc3339String(text.GetSubString(3, inner));
    }
    // Positions count from 1, so 0 means that the text has no '!'. Any other text with one, such
    // as "6!11!1994", goes to the digit-group reader.
    if (text.FindUniChar('!') == 0)
        return FromRfc3339String(text);
    FromString(text);
    // FromString reports nothing, so the result is true even when it left a null time; callers
    // have to test IsNull.
    return true;
}

VError VTime::GetJSONString(VString& text, uint32 options) const
{
    VString body;
    // The short form is used only when it loses nothing, that is at midnight UTC. A null time
    // keeps the full null text, which the reader knows.
    if (!IsNull() && (options & 0x200) != 0 && fMs == 0)
        GetRfc3339String(body, eRfc3339_UTC | eRfc3339_DateOnly);
    else
        GetRfc3339String(body, eRfc3339_UTC);
    text.Clear();
    // The quotes go outside the markers, giving "!!...!!" within one JSON string.
    if ((options & 1) != 0)
        text.AppendCString("\"");
    if ((options & 0x1000) != 0)
        text.AppendCString("!!");
    text.AppendString(body);
    if ((options & 0x1000) != 0)
        text.AppendCString("!!");
    if ((options & 1) != 0)
        text.AppendCString("\"");
    return VE_OK;
}

VError VTime::FromJSONString(const VString& text, uint32 /*options*/)
{
    // The result is dropped: text that can't be read shows as a null time and not as an error
    // code.
    FromXMLString(text);
    return VE_OK;
}

VError VTime::GetJSONValue(VJSONValue& json, uint32 options) const
{
    if (IsNull()) {
        json.SetNull();
        return VE_OK;
    }
    // With bit 1 the JSON value receives the time itself; otherwise it receives plain text,
    // without quotes or markers, because options 0 are passed on.
    if ((options & 1) != 0) {
        json.SetTime(*this);
        return VE_OK;
    }
    VString text;
    GetJSONString(text, 0);
    json.SetString(text);
    return VE_OK;
}

VError VTime::FromJSONValue(const VJSONValue& json)
{
    if (json.IsNull()) {
        SetNull(true);
        return VE_OK;
    }
    VString text;
    json.GetString(text);
    FromXMLString(text);
    return VE_OK;
}

void VTime::GetString(VString& out) const
{
    FormatByOS(out, true);
}

void VTime::FormatByOS(VString& out, bool gmt) const
{
    VString date;
    VString time;
    FormatByOS(date, time, gmt);
    out = date;
    // The separating space is added for real values only, so a null time stays empty.
    if (!IsNull()) {
        out.AppendUniChar(u' ');
        out.AppendString(time);
    }
}

void VTime::FormatByOS(VString& date, VString& time, bool gmt) const
{
    date.Clear();
    time.Clear();
    if (IsNull())
        return;
    const VIntlMgr* manager = VTask::GetCurrentIntlManager();
    // Without an intl manager both strings stay empty.
    if (manager == nullptr)
        return;
    manager->FormatDate(*this, date, eOS_SHORT_FORMAT, gmt);
    manager->FormatTime(*this, time, eOS_SHORT_FORMAT, gmt);
}

// Collects up to seven runs of digits, then decides by `dayFirst` what they mean. Text without
// digits gives the zero date, not a null time.
void VTime::FromString(const VString& text)
{
    int32 numbers[7] = {0, 0, 0, 0, 0, 0, 0};
    int count = 0;
    bool inNumber = false;
    bool dayFirst = false;
    int64 current = 0;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength() && count < 7; ++i) {
        const UniChar c = units[i];
        if (c >= '0' && c <= '9') {
            // The bound keeps a long run of digits from overflowing; later digits are passed over.
            if (current < 1000000000)
                current = current * 10 + (c - '0');
            inNumber = true;
            continue;
        }
        // A '!' met before the first number is stored selects day!month!year: in "6!11!1994" it is
        // seen while 6 is still pending. Once the first number is stored without one, a later '!'
        // ends the reading.
        if (c == '!' && count == 0 && !dayFirst) {
            dayFirst = true;
        } else if (c == '!' && !dayFirst) {
            inNumber = false;
            break;
        }
        // A number is stored at the first separator behind it; more separators in a row add no
        // empty numbers.
        if (inNumber) {
            numbers[count++] = static_cast<int16>(current);
            current = 0;
            inNumber = false;
        }
    }
    // A number that ends with the text has no separator to store it, so it is stored here.
    if (inNumber && count < 7)
        numbers[count++] = static_cast<int16>(current);
    if (!dayFirst) {
        FromUTCTime(static_cast<int16>(numbers[0]), static_cast<int16>(numbers[1]), static_cast<int16>(numbers[2]),
                    static_cast<int16>(numbers[3]), static_cast<int16>(numbers[4]), static_cast<int16>(numbers[5]),
                    static_cast<int16>(numbers[6]));
        return;
    }
    const int32 day = numbers[0];
    const int32 month = numbers[1];
    const int32 year = numbers[2];
    // CheckDate is bypassed here, because "0!0!0" stands for the zero date. Numbers after the
    // third are ignored in this form.
    if (day == 0 && month == 0 && year == 0) {
        Clear();
    } else if (CheckDate(year, month, day)) {
        _SetFields(static_cast<int16>(year), static_cast<int8>(month), static_cast<int8>(day), 0);
        _MarkWritten(false);
    } else {
        // Clear makes the time not null, so SetNull has to come after it.
        Clear();
        SetNull(true);
    }
}

void VTime::toSimpleDateString(VString& out) const
{
    if (IsNull()) {
        out.SetNull(true);
        return;
    }
    out.Clear();
    // Writes the UTC date without padding, such as "6!11!1994", which FromString reads back. The
    // time of day is lost.
    out.AppendPrintf("%d!%d!%d", fDay, fMonth, fYear);
}

void VTime::GetStringLocalTime(VString& out) const
{
    out.Clear();
    if (IsNull())
        return;
    short f[7];
    _LocalFields(f);
    // The text names no zone. FromString would take its seven numbers as UTC, so it does not
    // restore the same instant unless local time is UTC.
    out.AppendPrintf("%04d-%02d-%02d %02d:%02d:%02d:%03d", f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

}  // namespace vemo
