// Array sorts against the standard library on the same data: one million
// random 32-bit integers (VArrayLong::Sort against std::sort), and 100,000
// random texts (VArrayString::Sort, which compares through the collator,
// against std::stable_sort on a std::vector<VString> with the same exact
// comparison). Every run sorts a fresh copy of the same shuffled input.
//   build/release/bench/values/bench_values --benchmark_filter=Sort --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "toolbox/foundation/VString.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayString.h"

namespace {

using namespace vemo;

// This count sizes the VArrayLong, bounds its Sort and scales the reported rate, and RandomLongs
// makes just as many values. The memcpy in SortLongs_VArrayLong relies on the two sizes being
// equal.
constexpr int32 kLongCount = 1000000;
constexpr int32 kStringCount = 100000;

const std::vector<int32>& RandomLongs()
{
    // Built on the first call and shared afterwards. The benchmarks call this before their loops,
    // so the generation is not timed, and the fixed seed gives the same integers in each run.
    static const std::vector<int32> values = [] {
        std::mt19937 random(42);
        std::vector<int32> out(kLongCount);
        // The generator yields unsigned 32-bit values, so the cast turns the upper half into
        // negative numbers: 4294967295 becomes -1.
        for (auto& v : out)
            v = static_cast<int32>(random());
        return out;
    }();
    return values;
}

// Words of 3 to 12 letters, mixed case, some repeated.
const std::vector<VString>& RandomTexts()
{
    static const std::vector<VString> texts = [] {
        std::mt19937 random(7);
        std::vector<VString> out;
        out.reserve(kStringCount);
        for (int32 i = 0; i < kStringCount; ++i) {
            // The longest word has 12 letters and needs 13 bytes with its terminator.
            char buffer[16];
            // The remainder is 0 to 9, which gives lengths of 3 to 12.
            const int length = 3 + static_cast<int>(random() % 10);
            for (int k = 0; k < length; ++k) {
                // The case is drawn anew for each letter, about one in five being a capital, so it
                // varies within a word.
                const char base = (random() % 5 == 0) ? 'A' : 'a';
                buffer[k] = static_cast<char>(base + random() % 26);
            }
            // The buffer starts uninitialized, so the word needs its own end mark before a VString
            // is made from it.
            buffer[length] = '\0';
            out.emplace_back(buffer);
        }
        return out;
    }();
    return texts;
}

void SortLongs_VArrayLong(benchmark::State& state)
{
    const std::vector<int32>& input = RandomLongs();
    VArrayLong array(kLongCount);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the shuffled order back with the clock stopped. Without it, the second and later
        // iterations would sort data that is already in order.
        std::memcpy(array.LockAndGetData(), input.data(), input.size() * sizeof(int32));
        state.ResumeTiming();
        // Positions count from 1 and the last one is included, so this range covers the whole
        // array.
        array.Sort(1, kLongCount, 0);
        benchmark::DoNotOptimize(array.LockAndGetData());
    }
    state.SetItemsProcessed(state.iterations() * kLongCount);
}
BENCHMARK(SortLongs_VArrayLong)->Unit(benchmark::kMillisecond);

void SortLongs_StdSort(benchmark::State& state)
{
    const std::vector<int32>& input = RandomLongs();
    std::vector<int32> values(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        // The vector already has the full size, so the copy overwrites it in place and allocates
        // nothing.
        std::copy(input.begin(), input.end(), values.begin());
        state.ResumeTiming();
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kLongCount);
}
BENCHMARK(SortLongs_StdSort)->Unit(benchmark::kMillisecond);

// A second reference that keeps equal values in order. The ratio list in bench_main.cpp doesn't
// name it, so it shows only in the benchmark's own report.
void SortLongs_StdStableSort(benchmark::State& state)
{
    const std::vector<int32>& input = RandomLongs();
    std::vector<int32> values(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), values.begin());
        state.ResumeTiming();
        std::stable_sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kLongCount);
}
BENCHMARK(SortLongs_StdStableSort)->Unit(benchmark::kMillisecond);

void SortStrings_VArrayString(benchmark::State& state)
{
    // The texts are appended once, before the loop; each iteration then starts from a copy of this
    // array, which itself is never sorted.
    VArrayString input;
    for (const VString& text : RandomTexts())
        input.AppendString(text);
    VArrayString array;
    for (auto _ : state) {
        state.PauseTiming();
        array.Copy(input);
        state.ResumeTiming();
        array.Sort(1, array.GetCount(), 0);
        benchmark::DoNotOptimize(array.LockAndGetData());
    }
    state.SetItemsProcessed(state.iterations() * kStringCount);
}
BENCHMARK(SortStrings_VArrayString)->Unit(benchmark::kMillisecond);

void SortStrings_StdStableSort(benchmark::State& state)
{
    const std::vector<VString>& input = RandomTexts();
    std::vector<VString> texts;
    for (auto _ : state) {
        state.PauseTiming();
        texts = input;
        state.ResumeTiming();
        // The comparison is true only for CR_SMALLER. Equal texts must give false both ways, as
        // the standard sorts require a strict order; the stable sort then leaves repeated words in
        // their input order.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const VString& a, const VString& b) { return a.CompareToString(b, true) == CR_SMALLER; });
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * kStringCount);
}
BENCHMARK(SortStrings_StdStableSort)->Unit(benchmark::kMillisecond);

void SortStrings_StdSort(benchmark::State& state)
{
    const std::vector<VString>& input = RandomTexts();
    std::vector<VString> texts;
    for (auto _ : state) {
        state.PauseTiming();
        texts = input;
        state.ResumeTiming();
        // Uses the same comparison as the stable sort but may reorder equal texts. It has no entry
        // in the ratio list of bench_main.cpp.
        std::sort(texts.begin(), texts.end(),
                  [](const VString& a, const VString& b) { return a.CompareToString(b, true) == CR_SMALLER; });
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * kStringCount);
}
BENCHMARK(SortStrings_StdSort)->Unit(benchmark::kMillisecond);

}  // namespace
