// Many distinct keys in one bag against std::unordered_map insertion of the
// same keys: attributes set one by one (VValueBag::SetLong, which looks the
// key up first and appends it when absent), the same keys read from a JSON
// text object (VJSONImporter::JSONObjectToBag), and element names. Each run
// fills a fresh bag or map and frees it; the keys are made outside the
// timing. The program prints each ratio to the map insertion of as many
// keys; the cost per key should stay flat as the count grows.
//   build/release/bench/values/bench_values --benchmark_filter=BagKeys --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValueBag.h"

namespace {

using namespace vemo;

// "key0", "key1", ...: as many keys as the run's argument.
const std::vector<std::string>& Keys(size_t count)
{
    static std::vector<std::string> keys;
    while (keys.size() < count)
        keys.push_back("key" + std::to_string(keys.size()));
    return keys;
}

void BM_BagKeys_UnorderedMap(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<std::string>& keys = Keys(count);
    for (auto _ : state) {
        std::unordered_map<std::string, int32> map;
        for (size_t i = 0; i < count; ++i)
            map.try_emplace(keys[i], static_cast<int32>(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BagKeys_SetLong(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<std::string>& keys = Keys(count);
    for (auto _ : state) {
        auto* bag = new VValueBag();
        for (size_t i = 0; i < count; ++i)
            bag->SetLong(StPackedDictionaryKey(keys[i].c_str()), static_cast<int32>(i));
        benchmark::DoNotOptimize(bag->GetAttributesCount());
        bag->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BagKeys_AddElement(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<std::string>& keys = Keys(count);
    for (auto _ : state) {
        auto* bag = new VValueBag();
        auto* child = new VValueBag();
        for (size_t i = 0; i < count; ++i)
            bag->AddElement(StPackedDictionaryKey(keys[i].c_str()), child);
        child->Release();
        benchmark::DoNotOptimize(bag->GetElementNamesCount());
        bag->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// {"key0":0,"key1":1,...}
const VString& JSONText(size_t count)
{
    static std::vector<std::pair<size_t, VString>> texts;
    for (const auto& [made, text] : texts) {
        if (made == count)
            return text;
    }
    std::string text = "{";
    for (size_t i = 0; i < count; ++i)
        text += (i > 0 ? ",\"" : "\"") + Keys(count)[i] + "\":" + std::to_string(i);
    text += "}";
    texts.emplace_back(count, VString(text.data(), text.size(), VTC_UTF_8));
    return texts.back().second;
}

void BM_BagKeys_JSONObjectToBag(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const VString& text = JSONText(count);
    StErrorContextInstaller errors(false, true);
    for (auto _ : state) {
        auto* bag = new VValueBag();
        VJSONImporter importer(text, 0);
        if (importer.JSONObjectToBag(*bag) != VE_OK)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(bag->GetAttributesCount());
        bag->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_BagKeys_UnorderedMap)->Arg(1000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BagKeys_SetLong)->Arg(1000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BagKeys_AddElement)->Arg(1000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BagKeys_JSONObjectToBag)->Arg(1000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
