// RFC 3339 text of times: the toolbox's writer and reader against the C
// library's strftime, and strptime with timegm, on the same UTC times.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/foundation/VString.h"
#include "toolbox/values/VTime.h"

namespace {

using vemo::VString;
using vemo::VTime;

// SampleTimes makes exactly this many entries, so an index taken modulo kCount stays in range
// however many iterations run.
constexpr int kCount = 1024;

// Spread over the years 1970 to 2099, with milliseconds.
std::vector<VTime> SampleTimes()
{
    std::vector<VTime> times(kCount);
    // The fixed seed makes each call return the same times, so the separately built inputs of the
    // toolbox and C library cases describe the same moments.
    uint32_t seed = 2024;
    for (VTime& t : times) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The first step
        // turns 2024 into 131874305; shifted right by 8 that is 515134, whose remainder by 130 is
        // 74, so the first year is 2044.
        seed = seed * 1103515245u + 12345u;
        const auto year = static_cast<int16_t>(1970 + (seed >> 8) % 130);
        seed = seed * 1103515245u + 12345u;
        const auto month = static_cast<int16_t>(1 + (seed >> 8) % 12);
        // Stopping at day 28 keeps the date valid in every month, February included.
        const auto day = static_cast<int16_t>(1 + (seed >> 12) % 28);
        seed = seed * 1103515245u + 12345u;
        t.FromUTCTime(year, month, day, static_cast<int16_t>((seed >> 8) % 24), static_cast<int16_t>((seed >> 13) % 60),
                      static_cast<int16_t>((seed >> 19) % 60), static_cast<int16_t>((seed >> 4) % 1000));
    }
    return times;
}

// The same moments as seconds since 1970 and milliseconds.
struct UnixTime {
    time_t seconds;
    int milliseconds;
};

std::vector<UnixTime> SampleUnixTimes()
{
    std::vector<UnixTime> out;
    for (const VTime& t : SampleTimes()) {
        // Moves the zero point to 1970, which gmtime_r expects of its seconds.
        const int64_t ms = t.GetMilliseconds() - 210866716800000LL;
        // No sample lies before 1970, so neither part is negative: 1500 ms becomes 1 second and
        // 500 milliseconds.
        out.push_back({static_cast<time_t>(ms / 1000), static_cast<int>(ms % 1000)});
    }
    return out;
}

void BM_Rfc3339Format_VTime(benchmark::State& state)
{
    const std::vector<VTime> times = SampleTimes();
    VString text;
    size_t i = 0;
    for (auto _ : state) {
        times[i++ % kCount].GetRfc3339String(text, vemo::eRfc3339_UTC);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rfc3339Format_VTime);

void BM_Rfc3339Format_strftime(benchmark::State& state)
{
    const std::vector<UnixTime> times = SampleUnixTimes();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const UnixTime& t = times[i++ % kCount];
        tm fields{};
        gmtime_r(&t.seconds, &fields);
        const size_t length = strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &fields);
        // strftime has no field for milliseconds, so they are appended where its text ends. The
        // padding matters: 7 must become .007, not .7.
        std::snprintf(buffer + length, sizeof buffer - length, ".%03dZ", t.milliseconds);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rfc3339Format_strftime);

std::vector<std::string> SampleTexts()
{
    std::vector<std::string> texts;
    VString text;
    for (const VTime& t : SampleTimes()) {
        t.GetRfc3339String(text, vemo::eRfc3339_UTC);
        texts.push_back(to_string(text));
    }
    return texts;
}

void BM_Rfc3339Parse_VTime(benchmark::State& state)
{
    std::vector<VString> texts;
    // Converted before the loop, so that only the parsing is timed.
    for (const std::string& s : SampleTexts())
        texts.emplace_back(s.c_str());
    VTime t;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.FromRfc3339String(texts[i++ % kCount]));
        benchmark::DoNotOptimize(t.GetMillisecondsOfDay());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rfc3339Parse_VTime);

void BM_Rfc3339Parse_strptime_timegm(benchmark::State& state)
{
    const std::vector<std::string> texts = SampleTexts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % kCount];
        // strptime sets only the fields its format names; the others must not hold leftovers when
        // timegm reads the structure.
        tm fields{};
        const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &fields);
        int milliseconds = 0;
        // strptime returns null on a mismatch, and otherwise stops at the fraction. strtol then
        // ends at the Z; its value is milliseconds because the writer's fraction has three digits.
        if (rest != nullptr && *rest == '.')
            milliseconds = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
        // timegm takes the fields as UTC, where mktime would apply the local time zone.
        const time_t seconds = timegm(&fields);
        benchmark::DoNotOptimize(seconds);
        benchmark::DoNotOptimize(milliseconds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rfc3339Parse_strptime_timegm);

}  // namespace
