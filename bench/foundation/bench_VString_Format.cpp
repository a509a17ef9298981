// Numbers to text and back, and JSON escaping, against the standard library
// and RapidJSON's writer.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#if __has_include(<rapidjson/writer.h>)
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
// Sets VString's number and JSON conversions beside standard library calls and RapidJSON. The
// cases for reals draw on one shared table of 256 values and cycle through it, so both sides of a
// pair handle the same numbers in the same order. This macro is defined only when the RapidJSON
// header is found; without it that one benchmark drops out and the others still build.
#define VEMO_BENCH_RAPIDJSON 1
#endif

#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

const std::vector<double>& Reals()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        double x = 0.000123;
        // Each step multiplies by 3.7 and adds 0.1, and odd entries are negated and divided by 7:
        // 0.000123, about -0.01435, about 0.4717. The last entries are near 1e143, well inside a
        // double's range.
        for (int i = 0; i < 256; ++i, x = x * 3.7 + 0.1)
            v.push_back(i % 2 == 0 ? x : -x / 7);
        return v;
    }();
    return values;
}

void BM_FromLong8(benchmark::State& state)
{
    VString s;
    // Counting up changes the input on every pass while the length stays at 13 digits.
    int64 n = 1234567890123LL;
    for (auto _ : state) {
        s.FromLong8(n++);
        benchmark::DoNotOptimize(s.GetCPointer());
    }
}
BENCHMARK(BM_FromLong8);

void BM_ToCharsLong8(benchmark::State& state)
{
    char buffer[32];
    int64 n = 1234567890123LL;
    for (auto _ : state) {
        // to_chars writes no terminator; r.ptr marks the end of the text. An int64 needs at most
        // 20 characters, so 32 are enough.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, n++);
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_ToCharsLong8);

void BM_FromReal(benchmark::State& state)
{
    VString s;
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index, 256 back to 0, and works only while the table holds exactly
        // 256 entries.
        s.FromReal(Reals()[i++ & 255]);
        benchmark::DoNotOptimize(s.GetCPointer());
    }
}
BENCHMARK(BM_FromReal);

void BM_ToCharsReal(benchmark::State& state)
{
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        // Asks for 14 significant digits, in fixed or exponent form depending on the value.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, Reals()[i++ & 255], std::chars_format::general, 14);
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_ToCharsReal);

void BM_GetReal(benchmark::State& state)
{
    std::vector<VString> texts;
    for (double d : Reals()) {
        VString s;
        s.FromReal(d);
        texts.push_back(s);
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(texts[i++ & 255].GetReal());
}
BENCHMARK(BM_GetReal);

void BM_Strtod(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (double d : Reals()) {
        VString s;
        s.FromReal(d);
        // Uses the text FromReal made, as BM_GetReal does, so both parsers read the same digits.
        texts.push_back(to_string(s));
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(texts[i++ & 255].c_str(), nullptr));
}
BENCHMARK(BM_Strtod);

const char kJSONText[] =
    "A line with \"quotes\", a back\\slash,\ttabs and\nnew lines, plus some plain text "
    "that needs no escaping at all; caf\xC3\xA9 and more words to make it longer.";

void BM_GetJSONString(benchmark::State& state)
{
    const VString text(kJSONText);
    VString out;
    for (auto _ : state) {
        text.GetJSONString(out, 0x01);
        benchmark::DoNotOptimize(out.GetCPointer());
    }
}
BENCHMARK(BM_GetJSONString);

#ifdef VEMO_BENCH_RAPIDJSON
void BM_RapidJSONEscape(benchmark::State& state)
{
    const VString text(kJSONText);
    using UTF16Writer =
        rapidjson::Writer<rapidjson::GenericStringBuffer<rapidjson::UTF16<>>, rapidjson::UTF16<>, rapidjson::UTF16<>>;
    rapidjson::GenericStringBuffer<rapidjson::UTF16<>> buffer;
    for (auto _ : state) {
        buffer.Clear();
        // A writer accepts one root value, so each pass needs a new one; Clear has emptied the
        // buffer beforehand.
        UTF16Writer writer(buffer);
        writer.String(reinterpret_cast<const wchar_t*>(text.GetCPointer()),
                      static_cast<rapidjson::SizeType>(text.GetLength()));
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_RapidJSONEscape);
#endif

}  // namespace
}  // namespace vemo
