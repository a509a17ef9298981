#pragma once
// The value of kind 9: a signed count of milliseconds. Other scalar kinds
// convert to and from it as whole seconds. Its texts: decimal milliseconds,
// whole seconds, ISO 8601 durations, days:hours:minutes:seconds:milliseconds
// and hours:minutes:seconds for JSON.

#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VDuration : public VValueSingle {
public:
    static constexpr int64 kSecond = 1000;
    static constexpr int64 kMinute = 60 * kSecond;
    static constexpr int64 kHour = 60 * kMinute;
    static constexpr int64 kDay = 24 * kHour;

    // 0, not null.
    explicit VDuration(int64 milliseconds = 0) : fMs(milliseconds) {}
    // With `init` 0 and `raw` not read, else the count at `raw`; not null.
    VDuration(const int64* raw, bool init) : fMs(init ? 0 : *raw) {}
    // The count, not null.
    VDuration(const VDuration& other);
    // Through FromDuration; answers a copy.
    VDuration operator=(const VDuration& other);
    ~VDuration() override = default;

    const VValueInfo* GetValueInfo() const override;
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    // Setters: clear null, mark dirty. Every product is formed in 64 bits.
    void FromNbMilliseconds(int64 n);
    void FromNbSeconds(int64 n);
    void FromNbMinutes(int64 n);
    void FromNbHours(int64 n);
    void FromNbDays(int64 n);
    void SetDuration(int32 days, int32 hours, int32 minutes, int32 seconds, int32 milliseconds);
    void FromDecimalHour(double hours);

    void AddMilliseconds(int64 n);
    void AddSeconds(int32 n);
    void AddMinutes(int32 n);
    void AddHours(int32 n);
    void AddDays(int32 n);
    void AddDuration(int32 days, int32 hours, int32 minutes, int32 seconds, int32 milliseconds);
    void AddDecimalHour(double hours);
    void AdjustDay(int32 d);
    void AdjustHour(int32 h);
    void AdjustMinute(int32 m);
    void AdjustSecond(int32 s);
    void AdjustMillisecond(int32 x);

    // Arithmetic that touches neither flag; sums and products beyond 64 bits
    // stop at the end of the range.
    void Add(const VDuration& other);
    void Substract(const VDuration& other);
    void Multiply(double factor);
    void Divide(double divisor);
    double Divide(const VDuration& other) const;
    // The signed remainder; a zero divisor leaves the count unchanged.
    void Remainder(const VDuration& other);

    int64 ConvertToMilliseconds() const { return fMs; }
    int64 ConvertToSeconds() const { return fMs / kSecond; }
    int64 ConvertToMinutes() const { return fMs / kMinute; }
    int64 ConvertToHours() const { return fMs / kHour; }
    double GetDecimalHour() const { return static_cast<double>(fMs) / static_cast<double>(kHour); }
    // Parts truncated toward zero, each taking the sign of the count.
    int32 GetDay() const { return static_cast<int32>(fMs / kDay); }
    int32 GetHour() const { return static_cast<int32>((fMs % kDay) / kHour); }
    int32 GetMinute() const { return static_cast<int32>((fMs % kHour) / kMinute); }
    int32 GetSecond() const { return static_cast<int32>((fMs % kMinute) / kSecond); }
    int32 GetMillisecond() const { return static_cast<int32>(fMs % kSecond); }
    // The five parts; -1 each for a null duration.
    void GetDuration(int32& days, int32& hours, int32& minutes, int32& seconds, int32& milliseconds) const;

    bool operator==(const VDuration& other) const { return fMs == other.fMs; }
    bool operator!=(const VDuration& other) const { return fMs != other.fMs; }
    bool operator<(const VDuration& other) const { return fMs < other.fMs; }
    bool operator>(const VDuration& other) const { return fMs > other.fMs; }
    bool operator<=(const VDuration& other) const { return fMs <= other.fMs; }
    bool operator>=(const VDuration& other) const { return fMs >= other.fMs; }
    CompareResult CompareTo(const VDuration& other) const;

    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    bool FromValueSameKind(const VValue* other) override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;

    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    size_t GetStreamSpace() const override;

    // Whole seconds for the integers and the real; the boolean is count != 0.
    uint8 GetBoolean() const override;
    char GetByte() const override;
    int16 GetWord() const override;
    int32 GetLong() const override;
    int64 GetLong8() const override;
    int64 GetLong8OrMilliSeconds() const override;
    double GetReal() const override;
    // The count into the target; its flags are not touched.
    void GetDuration(VDuration& out) const override;
    // Decimal milliseconds; empty for a null duration.
    void GetString(VString& out) const override;
    void GetValue(VValueSingle& out) const override;
    // Appends days:hours:minutes:seconds:milliseconds (-1 each when null).
    void GetFormattedString(VString& out) const;

    void FromBoolean(uint8 value) override;
    void FromByte(char value) override;
    void FromWord(int16 value) override;
    void FromLong(int32 value) override;
    void FromLong8(int64 value) override;
    void FromReal(double value) override;
    void FromDuration(const VDuration& other) override;
    // Whole seconds, or minutes:seconds, hours:minutes:seconds,
    // hours:minutes:seconds:milliseconds.
    void FromString(const VString& text) override;
    void FromValue(const VValueSingle& value) override;
    void FromRESTValue(const VValueSingle& value) override;

    // Option bit 1: ISO 8601; otherwise whole seconds.
    void GetXMLString(VString& out, uint32 options) const override;
    // ISO 8601 (years, months, weeks, days, hours, minutes, fractional
    // seconds and fractions of the last unit, a leading sign), else
    // FromString's forms. Always true.
    bool FromXMLString(const VString& text) override;
    // The ISO 8601 text of a count of milliseconds.
    static void ToISO8601(int64 milliseconds, VString& out);
    // Milliseconds of an ISO 8601 duration text; false when it is not one.
    static bool ParseISO8601(const char* text, int64& milliseconds);

    VError GetJSONString(VString& text, uint32 options) const override;
    VError FromJSONString(const VString& text, uint32 options) override;
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    VError FromJSONValue(const VJSONValue& json) override;

    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    static const VValueInfo_scalar<VDuration, VK_DURATION, int64> sInfo;

private:
    void _Set(int64 milliseconds);

    int64 fMs = 0;
};

}  // namespace vemo
