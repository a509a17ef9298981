#pragma once
// The value of kind 8: a date and a time of day in UTC with millisecond
// resolution, kept as separate fields. Year, month and day all 0 form the
// zero date, which may carry a time of day (a time-only value). Calendar
// arithmetic runs on the day number (the Julian Day Number minus one) in 64
// bits. Local time exists only through the system's time-zone conversion.

#include "toolbox/values/VDuration.h"
#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

enum VTimeInitParam : int32 {
    eTimeInitZero = 0,
    eTimeInitNow = 1,
};

// Option bits of the RFC 3339 (and XML) writer.
enum : uint32 {
    eRfc3339_UTC = 1,
    eRfc3339_LocalNoOffset = 2,
    eRfc3339_TimeOnly = 4,
    eRfc3339_DateOnly = 8,
    eRfc3339_ZeroDate = 16,
    eRfc3339_NoMilliseconds = 32,
};

class VTime : public VValueSingle {
public:
    static constexpr int64 kMsPerDay = 86400000;

    // The zero date, or the current UTC time with eTimeInitNow; not null.
    explicit VTime(VTimeInitParam init = eTimeInitZero);
    explicit VTime(uint64 stamp);
    // With `init` the zero date and `stamp` not read, else the stamp it
    // points to; not null.
    VTime(const uint64* stamp, bool init);
    VTime(const VTime& other);
    // Through FromTime; answers a copy.
    VTime operator=(const VTime& other);
    ~VTime() override = default;

    const VValueInfo* GetValueInfo() const override;
    // The zero date with 0 milliseconds, not null.
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    // Stamp: year in bits 63-48, month 47-40, day 39-32, milliseconds of the
    // day 31-0.
    void FromStamp(uint64 stamp);
    uint64 GetStamp() const;

    // The validating setter: an invalid date or time of day leaves a null
    // time with zero fields. The zero date keeps any time of day untested.
    void FromUTCTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second, int16 millisecond);
    void GetUTCTime(int16& year, int16& month, int16& day, int16& hour, int16& minute, int16& second,
                    int16& millisecond) const;
    // Local fields through the zone's conversion at that date; the
    // milliseconds are never converted.
    void FromLocalTime(int16 year, int16 month, int16 day, int16 hour, int16 minute, int16 second, int16 millisecond);
    void GetLocalTime(int16& year, int16& month, int16& day, int16& hour, int16& minute, int16& second,
                      int16& millisecond) const;
    static void Now(VTime& out);
    void FromSystemTime();
    // The local midnight of today plus `milliseconds`.
    void FromToday(int32 milliseconds);
    void NullIfZero();

    void FromTime(const VTime& other) override;
    void GetTime(VTime& out) const override;
    void GetValue(VValueSingle& out) const override;
    void FromValue(const VValueSingle& value) override;
    bool FromValueSameKind(const VValue* other) override;
    // The stamp as a double.
    double GetReal() const override;
    // Millisecond form: day number * 86,400,000 + milliseconds of the day;
    // -1 for a null time, 0 for the zero date.
    int64 GetLong8OrMilliSeconds() const override;
    int64 GetMilliseconds() const;
    // 0 gives the zero date, -1 a null time.
    void FromMilliseconds(int64 milliseconds);
    // Seconds (or milliseconds) since 1970 UTC of the local fields.
    int64 GetLocalUnixTime(bool inMilliseconds) const;

    static bool CheckDate(int32 year, int32 month, int32 day);
    static bool IsLeapYear(int32 year);
    // The day number: 1 January 2000 is 2,451,544. A month outside 0 to 12
    // counts as 0.
    static int32 ComputeJulianDay(int32 year, int32 month, int32 day);
    // 0 Sunday to 6 Saturday.
    static int32 ComputeWeekDay(int32 year, int32 month, int32 day);
    static int32 ComputeYearDay(int32 year, int32 month, int32 day);
    int32 GetJulianDay() const;
    void FromJulianDay(int32 dayNumber);
    int32 GetWeekDay() const;
    int32 GetYearDay() const;
    // The same day in the Julian calendar.
    void GetJulianDate(int16& year, int16& month, int16& day) const;
    void FromJulianDate(int16 year, int16 month, int16 day);

    void Add(const VDuration& duration);
    void Substract(const VDuration& duration);
    void Substract(const VTime& other, VDuration& result) const;
    void AddDays(int32 n);
    void AddHours(int32 n);
    void AddMinutes(int32 n);
    void AddSeconds(int32 n);
    void AddMilliseconds(int64 n);
    // The year field only; 29 February of a year that is not leap becomes
    // 28 February.
    void AddYears(int32 n);
    // Month and year; a day beyond the new month's length becomes its last
    // day (31 January plus one month is 28 or 29 February).
    void AddMonths(int32 n);

    int32 GetLocalYear() const;
    int32 GetLocalMonth() const;
    int32 GetLocalDay() const;
    int32 GetLocalHour() const;
    int32 GetLocalMinute() const;
    int32 GetLocalSecond() const;
    int32 GetLocalMillisecond() const;
    VDuration GetLocalDurationSinceMidnight() const;
    void SetLocalYear(int32 year);
    void SetLocalMonth(int32 month);
    void SetLocalDay(int32 day);
    void SetLocalHour(int32 hour);
    void SetLocalMinute(int32 minute);
    void SetLocalSecond(int32 second);
    void SetLocalMillisecond(int32 millisecond);

    CompareResult CompareTo(const VTime& other) const;
    bool operator==(const VTime& other) const { return CompareTo(other) == CR_EQUAL; }
    bool operator!=(const VTime& other) const { return CompareTo(other) != CR_EQUAL; }
    bool operator<(const VTime& other) const { return CompareTo(other) == CR_SMALLER; }
    bool operator>(const VTime& other) const { return CompareTo(other) == CR_BIGGER; }
    bool operator<=(const VTime& other) const { return CompareTo(other) != CR_BIGGER; }
    bool operator>=(const VTime& other) const { return CompareTo(other) != CR_SMALLER; }
    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;

    // Raw form: the stamp in the machine's byte order. Stream form: year (2
    // bytes), month, day, milliseconds of the day (4 bytes).
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    size_t GetStreamSpace() const override;

    // RFC 3339 text by the option bits above; local forms use the offset in
    // force at that date.
    void GetRfc3339String(VString& out, uint32 options) const;
    // RFC 3339 and the time-only, date-only and whole-seconds forms.
    bool FromRfc3339String(const VString& text);
    // "Sun, 06 Nov 1994 08:49:37 GMT".
    void GetRfc822String(VString& out) const;
    // Day, month name, year, time and an optional zone (GMT, UT, Z, +hhmm,
    // -hhmm, the North American zones).
    void FromRfc822String(const VString& text);

    // The compiler's "Mmm dd yyyy" and "hh:mm:ss", read as local time.
    void FromCompilerDateTime(const char* date, const char* time);
    // The same as GetRfc3339String.
    void GetXMLString(VString& out, uint32 options) const override;
    // "!!" markers around RFC 3339, RFC 3339, or the digit-group forms.
    bool FromXMLString(const VString& text) override;
    // RFC 3339 UTC; 0x200 date only at midnight, 1 quotes, 0x1000 "!!".
    VError GetJSONString(VString& text, uint32 options) const override;
    VError FromJSONString(const VString& text, uint32 options) override;
    // JSON null, or a JSON string of the UTC text.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    VError FromJSONValue(const VJSONValue& json) override;
    // FormatByOS in GMT.
    void GetString(VString& out) const override;
    // The current intl manager's short date, a space and its short time, in
    // GMT or in local time; empty for a null time.
    void FormatByOS(VString& out, bool gmt) const;
    // The short date and the short time apart; both empty for a null time.
    void FormatByOS(VString& date, VString& time, bool gmt) const;
    // Numbers year, month, day, hour, minute, second, millisecond separated
    // by anything, or day!month!year.
    void FromString(const VString& text) override;
    // day!month!year; a null time makes the string null.
    void toSimpleDateString(VString& out) const;
    // Local fields as "YYYY-MM-DD hh:mm:ss:mmm"; empty for a null time.
    void GetStringLocalTime(VString& out) const;

    int16 GetYear() const { return fYear; }
    int8 GetMonth() const { return fMonth; }
    int8 GetDay() const { return fDay; }
    int32 GetMillisecondsOfDay() const { return fMs; }

    static const VValueInfo_scalar<VTime, VK_TIME, uint64> sInfo;

private:
    void _SetFields(int16 year, int8 month, int8 day, int32 ms);
    void _FromDayNumber(int64 dayNumber);
    void _LocalFields(short* fields) const;
    // One field of _LocalFields by its index (0 year ... 6 millisecond).
    int32 _LocalField(int index) const;
    void _FromLocalFields(short* fields);
    // The local zone's offset from UTC in seconds at this time.
    int32 _LocalOffsetAt() const;

    int16 fYear = 0;
    int8 fMonth = 0;
    int8 fDay = 0;
    int32 fMs = 0;
};

}  // namespace vemo
