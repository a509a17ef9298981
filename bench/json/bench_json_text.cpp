// Parse and write 20 MiB of mixed JSON (numbers, short and long strings,
// nesting, non-ASCII text): VJSONImporter and VJSONWriter against
// nlohmann/json and RapidJSON's DOM. The toolbox reads and writes UTF-16
// VString text, the peers UTF-8; each starts from its own form of the same
// text, made outside the timing; each parse also frees what it made. Each
// case counts the page faults of a repetition ("faults": fresh pages, where
// freed memory was not kept for reuse). The program prints the ratios of the
// medians (toolbox / peer) at the end:
//   build/release/bench/json/bench_json_text --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/support/PageFaults.h"
#include "bench/support/RunRecorder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/json/VJSONWriter.h"

namespace {

using namespace vemo;

// Builds one JSON array of records, counted in UTF-8 bytes, where "é" takes two and "€" three. The
// size is tested before a record is added, so the last one carries the text slightly past 20 MiB
// and the array still closes properly.
std::string MixedText()
{
    std::string text = "[";
    const std::string longText(300, 'x');
    for (int i = 0; text.size() < 20u * 1024 * 1024; ++i) {
        // The comma goes before a record, not after it, because JSON allows none before the
        // closing bracket.
        if (i > 0)
            text += ',';
        // The record's own brace stays open here so that the optional "long" member can still
        // follow. std::to_string writes six decimals: i = 3 gives "score":1.110000.
        text += "{\"id\":" + std::to_string(i) + ",\"score\":" + std::to_string(i * 0.37) +
                ",\"name\":\"élément numéro " + std::to_string(i) + "\",\"tags\":[\"a\",\"bb\",\"€uro\"]," +
                "\"ok\":true,\"none\":null,\"nested\":{\"level\":{\"deeper\":[1,2,3,{\"x\":-1.5e-7}]}}";
        // Records 0, 10, 20 and so on carry the 300-character string; the others have short
        // strings only.
        if (i % 10 == 0)
            text += ",\"long\":\"" + longText + "\"";
        text += "}";
    }
    return text + "]";
}

// Built at the first call and kept until the program ends, so the cases share one text and
// references to it stay valid.
const std::string& Text8()
{
    static const std::string text = MixedText();
    return text;
}

const VString& Text16()
{
    static const VString text(Text8().data(), Text8().size(), VTC_UTF_8);
    return text;
}

void BM_Text_Parse_VJSON(benchmark::State& state)
{
    // Fetched before the loop, so neither building the text nor converting it to UTF-16 is timed.
    const VString& text = Text16();
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        VJSONValue value;
        benchmark::DoNotOptimize(VJSONImporter::ParseString(text, value, 0));
        // Drops the parsed tree before Stop(); left to the end of the iteration, its release would
        // fall outside the fault count.
        value = VJSONValue();
        faults.Stop();
    }
    // The UTF-8 size is used although UTF-16 is read, so that bytes per second have the same base
    // as the peers'.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text8().size()));
}
BENCHMARK(BM_Text_Parse_VJSON)->Unit(benchmark::kMillisecond);

void BM_Text_Parse_nlohmann(benchmark::State& state)
{
    const std::string& text = Text8();
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        // The parsed value is a temporary that dies at the end of this statement, hence before
        // Stop().
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Text_Parse_nlohmann)->Unit(benchmark::kMillisecond);

void BM_Text_Parse_RapidJSON(benchmark::State& state)
{
    const std::string& text = Text8();
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        {
            // The inner block destroys the document, and the memory it owns, before Stop() reads
            // the faults.
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.HasParseError());
        }
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Text_Parse_RapidJSON)->Unit(benchmark::kMillisecond);

void BM_Text_Write_VJSON(benchmark::State& state)
{
    // The tree is parsed once, ahead of the counter and the loop, so that writing alone is
    // measured.
    VJSONValue value;
    VJSONImporter::ParseString(Text16(), value, 0);
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        {
            // A new string per iteration, released at the end of the block, so growing and freeing
            // the output are both counted.
            VString out;
            VJSONWriter writer(0x1);
            benchmark::DoNotOptimize(writer.StringifyValue(value, out));
        }
        faults.Stop();
    }
    // The rate is based on the source text, not on the output, whose length may differ: 1.110000
    // can come back as 1.11.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text8().size()));
}
BENCHMARK(BM_Text_Write_VJSON)->Unit(benchmark::kMillisecond);

void BM_Text_Write_nlohmann(benchmark::State& state)
{
    const nlohmann::json value = nlohmann::json::parse(Text8());
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        // dump() returns a temporary string, freed before Stop().
        benchmark::DoNotOptimize(value.dump());
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text8().size()));
}
BENCHMARK(BM_Text_Write_nlohmann)->Unit(benchmark::kMillisecond);

void BM_Text_Write_RapidJSON(benchmark::State& state)
{
    rapidjson::Document document;
    document.Parse(Text8().data(), Text8().size());
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        {
            // A new buffer per iteration makes RapidJSON grow its output from the start, as the
            // other two writers must.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetSize());
        }
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text8().size()));
}
BENCHMARK(BM_Text_Write_RapidJSON)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the benchmark functions, under which the recorder files its times. With
    // medians of 120 ms and 60 ms a pair prints 2.00, so above 1 the toolbox is slower. A pair
    // with a case filtered out prints nothing.
    return vemo::bench::RunAndPrintRatios(argc, argv,
                                          {{"BM_Text_Parse_VJSON", "BM_Text_Parse_nlohmann"},
                                           {"BM_Text_Parse_VJSON", "BM_Text_Parse_RapidJSON"},
                                           {"BM_Text_Write_VJSON", "BM_Text_Write_nlohmann"},
                                           {"BM_Text_Write_VJSON", "BM_Text_Write_RapidJSON"}});
}
