// The toolbox's linguistic comparison of two strings against the platform
// collator called directly with the same settings. Read the ratio of each
// pair (BM_VString_* / BM_icu_*): the toolbox adds the current manager's
// lookup and the calls down to the platform collation.

#include <benchmark/benchmark.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using vemo::VString;

struct Texts {
    const char16_t* a;
    const char16_t* b;
};

// Short ASCII, longer ASCII that differs at the end, and accented text.
const Texts kTexts[] = {
    {u"apple", u"Apple"},
    {u"the quick brown fox jumps over the lazy dog", u"the quick brown fox jumps over the lazy cat"},
    {u"r\u00E9sum\u00E9 na\u00EFve caf\u00E9", u"resume naive cafe"},
};

// The comparer's settings: case and diacritics (secondary strength with the
// case level) or neither (primary strength).
std::unique_ptr<icu::Collator> MakeCollator(bool sensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en", "US"), status));
    collator->setStrength(sensitive ? icu::Collator::SECONDARY : icu::Collator::PRIMARY);
    collator->setAttribute(UCOL_CASE_LEVEL, sensitive ? UCOL_ON : UCOL_OFF, status);
    return collator;
}

void BM_icu_Collator_compare(benchmark::State& state)
{
    const Texts& texts = kTexts[state.range(0)];
    const bool sensitive = state.range(1) != 0;
    const VString a(texts.a);
    const VString b(texts.b);
    const std::unique_ptr<icu::Collator> collator = MakeCollator(sensitive);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(
            collator->compare(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), status));
    }
}

void BM_VString_CompareToString(benchmark::State& state)
{
    const Texts& texts = kTexts[state.range(0)];
    const bool sensitive = state.range(1) != 0;
    // The current manager is the system dialect's; the texts and settings are
    // the same for English. The benchmark thread runs as the main task, which
    // carries the current manager.
    vemo::VTaskMgr::Init(nullptr);
    vemo::VTask::SetCurrentDialectCode(1033, 1);
    const VString a(texts.a);
    const VString b(texts.b);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareToString(b, sensitive));
}

void BM_VString_EqualToString(benchmark::State& state)
{
    const Texts& texts = kTexts[state.range(0)];
    const bool sensitive = state.range(1) != 0;
    vemo::VTaskMgr::Init(nullptr);
    vemo::VTask::SetCurrentDialectCode(1033, 1);
    const VString a(texts.a);
    const VString b(texts.b);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.EqualToString(b, sensitive));
}

void Arguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"texts", "sensitive"});
    for (int64_t texts = 0; texts < 3; ++texts) {
        for (int64_t sensitive = 0; sensitive < 2; ++sensitive)
            benchmark->Args({texts, sensitive});
    }
}

BENCHMARK(BM_icu_Collator_compare)->Apply(Arguments);
BENCHMARK(BM_VString_CompareToString)->Apply(Arguments);
BENCHMARK(BM_VString_EqualToString)->Apply(Arguments);

}  // namespace
