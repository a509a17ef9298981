// VString against std::u16string and icu::UnicodeString: copy, append loop,
// find and raw compare, on short and long texts. Read the ratios:
//   build/release/bench/foundation/bench_foundation --benchmark_filter=Text --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <string>

#include <unicode/unistr.h>

#include "toolbox/foundation/VString.h"

namespace {

using namespace vemo;

// Puts three string classes through the same four operations, each on a short and a long text.
// Every benchmark takes the size class as its argument, builds its operands from Sample and
// Pattern before the loop, and hands each result to DoNotOptimize so that the work is not removed.
// The variants of one operation differ only in the class used, so their times can be compared
// directly.
constexpr int64_t kShort = 0;
constexpr int64_t kLong = 1;

// A text of the size class: 12 code units, or 4000 with the pattern near
// the end.
std::u16string Sample(int64_t size)
{
    // "world" starts at offset 7 here, so the short search also has to pass over most of the text.
    if (size == kShort)
        return u"hello, world";
    std::u16string text;
    // The sentence is 44 code units long, so 91 rounds reach 4004 and the resize cuts the text to
    // 4000.
    while (text.size() < 4000)
        text += u"the quick brown fox jumps over the lazy dog ";
    text.resize(4000);
    // Six units replace six, which keeps the length at 4000. "needle" occurs nowhere else, so a
    // search has to pass 3900 units before it matches.
    text.replace(3900, 6, u"needle");
    return text;
}

std::u16string Pattern(int64_t size)
{
    return size == kShort ? u"world" : u"needle";
}

VString ToVString(const std::u16string& text)
{
    // The cast relies on UniChar being a 16-bit unit like char16_t. The length is passed in code
    // units, so no terminator is needed.
    return VString(reinterpret_cast<const UniChar*>(text.data()), static_cast<int32>(text.size()));
}

icu::UnicodeString ToICU(const std::u16string& text)
{
    // This constructor copies the units, so callers may pass a temporary from Sample().
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

// Copy: a long VString shares its block (one atomic increment); a short one
// copies like the others.
void BM_Text_Copy_VString(benchmark::State& state)
{
    const VString source = ToVString(Sample(state.range(0)));
    for (auto _ : state) {
        // The copy dies at the end of the iteration, so its destruction is timed as well.
        VString copy(source);
        benchmark::DoNotOptimize(copy.GetCPointer());
    }
}
void BM_Text_Copy_u16string(benchmark::State& state)
{
    const std::u16string source = Sample(state.range(0));
    for (auto _ : state) {
        // Has no sharing to fall back on: all 4000 units of the long text are copied each time.
        std::u16string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
void BM_Text_Copy_ICU(benchmark::State& state)
{
    const icu::UnicodeString source = ToICU(Sample(state.range(0)));
    for (auto _ : state) {
        // ICU also shares a long text's buffer through a reference count, which makes this the
        // closer peer for the long VString copy.
        icu::UnicodeString copy(source);
        benchmark::DoNotOptimize(copy.getBuffer());
    }
}

// Append loop: code units one by one up to the sample's length.
void BM_Text_Append_VString(benchmark::State& state)
{
    const std::u16string sample = Sample(state.range(0));
    for (auto _ : state) {
        // Starts empty in each iteration and reserves nothing, so the cost of growing the buffer
        // is part of the result.
        VString text;
        for (char16_t c : sample)
            text.AppendUniChar(c);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    // Counts code units, 12 or 4000 per iteration, so the rate reads as appends per second for
    // both sizes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sample.size()));
}
void BM_Text_Append_u16string(benchmark::State& state)
{
    const std::u16string sample = Sample(state.range(0));
    for (auto _ : state) {
        std::u16string text;
        for (char16_t c : sample)
            text.push_back(c);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sample.size()));
}
void BM_Text_Append_ICU(benchmark::State& state)
{
    const std::u16string sample = Sample(state.range(0));
    for (auto _ : state) {
        icu::UnicodeString text;
        for (char16_t c : sample)
            text.append(c);
        benchmark::DoNotOptimize(text.getBuffer());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sample.size()));
}

// Find: the exact search of a pattern near the end.
void BM_Text_Find_VString(benchmark::State& state)
{
    const VString text = ToVString(Sample(state.range(0)));
    const VString pattern = ToVString(Pattern(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.FindRawString(pattern, 1));
}
void BM_Text_Find_u16string(benchmark::State& state)
{
    const std::u16string text = Sample(state.range(0));
    const std::u16string pattern = Pattern(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find(pattern));
}
void BM_Text_Find_ICU(benchmark::State& state)
{
    const icu::UnicodeString text = ToICU(Sample(state.range(0)));
    const icu::UnicodeString pattern = ToICU(Pattern(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.indexOf(pattern));
}

// Raw compare of two equal texts in different buffers.
void BM_Text_Compare_VString(benchmark::State& state)
{
    const VString a = ToVString(Sample(state.range(0)));
    // Converted separately rather than copied from a: a long copy would share a's block, and the
    // comparison would no longer run over two buffers.
    const VString b = ToVString(Sample(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareToStringRaw(b));
}
void BM_Text_Compare_u16string(benchmark::State& state)
{
    const std::u16string a = Sample(state.range(0));
    const std::u16string b = Sample(state.range(0));
    // Equal texts are the longest case, as no early difference can end the comparison.
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
void BM_Text_Compare_ICU(benchmark::State& state)
{
    const icu::UnicodeString a = ToICU(Sample(state.range(0)));
    const icu::UnicodeString b = ToICU(Sample(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}

// Registers the benchmark once per size class, giving names such as BM_Text_Copy_VString/long:0
// and /long:1.
#define TEXT_BENCHMARK(name) BENCHMARK(name)->ArgName("long")->Arg(kShort)->Arg(kLong)

TEXT_BENCHMARK(BM_Text_Copy_VString);
TEXT_BENCHMARK(BM_Text_Copy_u16string);
TEXT_BENCHMARK(BM_Text_Copy_ICU);
TEXT_BENCHMARK(BM_Text_Append_VString);
TEXT_BENCHMARK(BM_Text_Append_u16string);
TEXT_BENCHMARK(BM_Text_Append_ICU);
TEXT_BENCHMARK(BM_Text_Find_VString);
TEXT_BENCHMARK(BM_Text_Find_u16string);
TEXT_BENCHMARK(BM_Text_Find_ICU);
TEXT_BENCHMARK(BM_Text_Compare_VString);
TEXT_BENCHMARK(BM_Text_Compare_u16string);
TEXT_BENCHMARK(BM_Text_Compare_ICU);

}  // namespace
