// Feeds arbitrary text to the RFC 3339, RFC 822 and ISO 8601 readers. What a
// reader accepts must make the round trip: the writer's text of the value
// reads back to the same value. The writers' forms carry a four-digit year
// and two-digit hours, so the round trip is asked of the values those forms
// can hold: dates of the years 0 to 9999 and, for the time-only values of
// the zero date, times of day below 100 hours.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VTime.h"

namespace {

using vemo::VDuration;
using vemo::VString;
using vemo::VTime;

constexpr int32_t kHundredHours = 100 * 3600 * 1000;

bool IsZeroDate(const VTime& t)
{
    return t.GetYear() == 0 && t.GetMonth() == 0 && t.GetDay() == 0;
}

// The values the writers' forms can hold.
bool Writable(const VTime& t)
{
    if (t.IsNull())
        return false;
    if (IsZeroDate(t))
        return t.GetMillisecondsOfDay() >= 0 && t.GetMillisecondsOfDay() < kHundredHours;
    return t.GetYear() >= 0 && t.GetYear() <= 9999 && VTime::CheckDate(t.GetYear(), t.GetMonth(), t.GetDay()) &&
           t.GetMillisecondsOfDay() >= 0 && t.GetMillisecondsOfDay() < VTime::kMsPerDay;
}

void CheckRfc3339(const VString& text)
{
    VTime t;
    const bool accepted = t.FromRfc3339String(text);
    if (!accepted)
        FUZZ_CHECK(t.IsNull());
    if (!accepted || !Writable(t))
        return;
    // UTC with milliseconds keeps every field.
    VString written;
    t.GetRfc3339String(written, vemo::eRfc3339_UTC);
    VTime back;
    FUZZ_CHECK(back.FromRfc3339String(written));
    if (IsZeroDate(t) && t.GetMillisecondsOfDay() == 0) {
        // The zero date at midnight writes the null time's text.
        FUZZ_CHECK(back.IsNull());
        return;
    }
    FUZZ_CHECK(!back.IsNull());
    FUZZ_CHECK(back.GetStamp() == t.GetStamp());
    // Without milliseconds: the same time to the second.
    if (!IsZeroDate(t)) {
        t.GetRfc3339String(written, vemo::eRfc3339_UTC | vemo::eRfc3339_NoMilliseconds);
        FUZZ_CHECK(back.FromRfc3339String(written));
        FUZZ_CHECK(back.GetMilliseconds() == t.GetMilliseconds() - t.GetMillisecondsOfDay() % 1000);
    }
}

void CheckRfc822(const VString& text)
{
    VTime t;
    t.FromRfc822String(text);
    if (!Writable(t))
        return;
    VString written;
    t.GetRfc822String(written);
    VTime back;
    back.FromRfc822String(written);
    FUZZ_CHECK(!back.IsNull());
    // The form carries whole seconds.
    FUZZ_CHECK(back.GetStamp() == t.GetStamp() - static_cast<uint64_t>(t.GetMillisecondsOfDay() % 1000));
}

void CheckIso8601(const VString& text)
{
    VDuration d;
    FUZZ_CHECK(d.FromXMLString(text));
    FUZZ_CHECK(!d.IsNull());
    VString written;
    d.GetXMLString(written, 1);
    VDuration back;
    FUZZ_CHECK(back.FromXMLString(written));
    FUZZ_CHECK(back.ConvertToMilliseconds() == d.ConvertToMilliseconds());
    // The whole-seconds form.
    d.GetXMLString(written, 0);
    FUZZ_CHECK(back.FromXMLString(written));
    FUZZ_CHECK(back.ConvertToMilliseconds() == d.ConvertToMilliseconds() / 1000 * 1000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Local forms in a fixed zone with daylight saving.
    ::setenv("TZ", "Europe/Paris", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VString text;
    text.FromBlock(data, size, vemo::VTC_UTF_8);
    CheckRfc3339(text);
    CheckRfc822(text);
    CheckIso8601(text);
    return 0;
}
