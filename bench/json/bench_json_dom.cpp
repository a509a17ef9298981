// Build, walk and drop a document of 100,000 members: VJSONValue against
// nlohmann/json and RapidJSON's DOM. The program prints the ratios of the
// medians (VJSONValue / peer) once the runs are over:
//   build/release/bench/json/bench_json_dom --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
//
// The document is an array of 10,000 objects of ten members each (numbers,
// short strings, booleans, a null, a small array and a small object); the
// walk reads every member in order and sums numbers and text lengths. Each
// library is used as its own callers would: containers made apart are moved
// into their parent, and the walk reads the values in place.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "bench/support/RunRecorder.h"

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONValue.h"

namespace {

using namespace vemo;

constexpr int kObjects = 10000;  // ten members each
// The builders pick member names by index, so the order here is the order of insertion in all
// three documents. Index 0 also names the single member of the small inner object.
const char* const kNames[] = {"id", "name", "ok", "score", "kind", "none", "tags", "where", "count", "note"};

// The texts of the document, made once so that every library starts from
// the same strings.
struct Texts {
    // The two lists run in parallel: entry i of each holds the same text, once in UTF-8 for the
    // peers and once as a VString.
    std::vector<std::string> utf8;
    std::vector<VString> utf16;
    std::vector<VString> names;
    Texts()
    {
        for (int i = 0; i < kObjects; ++i) {
            utf8.push_back("item number " + std::to_string(i));
            utf16.emplace_back(utf8.back().c_str());
        }
        for (const char* name : kNames)
            names.emplace_back(name);
    }
};

const Texts& SampleTexts()
{
    // Built on the first call and shared by the benchmarks, which fetch it before their loops so
    // that making the texts is not timed.
    static const Texts texts;
    return texts;
}

// --- VJSONValue ------------------------------------------------------------

VJSONValue BuildVJSON(const Texts& texts)
{
    VJSONValue root(JSON_array);
    // Points into root, so it may be used only while root keeps its array; the last use is before
    // the return.
    VJSONArray* array = root.GetArray();
    // These two are made once per document and used for every item, while the peers turn the
    // literals into values item by item.
    const VString kind("widget");
    const VString note("n");
    for (int i = 0; i < kObjects; ++i) {
        VJSONValue item(JSON_object);
        VJSONObject* object = item.GetObject();
        // Numbers are stored as doubles here and in both peers, so the libraries do the same
        // numeric work.
        object->SetProperty(texts.names[0], VJSONValue(static_cast<double>(i)));
        object->SetProperty(texts.names[1], VJSONValue(texts.utf16[static_cast<size_t>(i)]));
        object->SetProperty(texts.names[2], VJSONValue(i % 2 == 0 ? JSON_true : JSON_false));
        object->SetProperty(texts.names[3], VJSONValue(i * 0.5));
        object->SetProperty(texts.names[4], VJSONValue(kind));
        object->SetProperty(texts.names[5], VJSONValue(JSON_null));
        // The small containers are filled first and then moved into their parent; after the move
        // the local is not used again.
        VJSONValue tags(JSON_array);
        tags.GetArray()->Push(VJSONValue(1.0));
        tags.GetArray()->Push(VJSONValue(2.0));
        object->SetProperty(texts.names[6], std::move(tags));
        VJSONValue where(JSON_object);
        where.GetObject()->SetProperty(texts.names[0], VJSONValue(3.0));
        object->SetProperty(texts.names[7], std::move(where));
        object->SetProperty(texts.names[8], VJSONValue(static_cast<double>(i % 7)));
        object->SetProperty(texts.names[9], VJSONValue(note));
        // The pointer object refers to the array or object held by item, so it must not be used
        // past this move. The next round makes a new item and fetches a new pointer.
        array->Push(std::move(item));
    }
    return root;
}

double WalkVJSON(const VJSONValue& value)
{
    // Adds up the subtree: numbers by value, strings by length, anything else as 1. Item 0 gives 0
    // + 13 + 1 + 0 + 6 + 1 + 3 + 3 + 0 + 1 = 28, where 13 is the length of "item number 0". The
    // peers' walks follow the same rule and reach the same sum.
    switch (value.GetType()) {
        case JSON_number: return value.GetNumber();
        // The sample texts are plain ASCII, so a length in UTF-16 units equals the byte length
        // that the peers add.
        case JSON_string: return value.GetInlineString().fLength;
        case JSON_array: {
            double sum = 0;
            const VJSONArray* array = value.GetArray();
            for (size_t i = 0, count = array->GetCount(); i < count; ++i)
                sum += WalkVJSON(array->_GetAtRef(i));
            return sum;
        }
        case JSON_object: {
            double sum = 0;
            // A value is read by reference only while the iterator says it is on an entry;
            // otherwise GetValue supplies it. Keep that test ahead of GetValueRef.
            for (VJSONPropertyConstOrderedIterator it(value.GetObject(), 3); it.IsValid(); ++it)
                sum += it.IsOnEntry() ? WalkVJSON(it.GetValueRef()) : WalkVJSON(it.GetValue());
            return sum;
        }
        // True, false and null land here and count 1, so that visiting them shows in the sum.
        default: return 1;
    }
}

void BM_DOM_VJSON(benchmark::State& state)
{
    const Texts& texts = SampleTexts();
    for (auto _ : state) {
        // The document is local to the pass, so its destruction at the end of the body is timed
        // along with the build and the walk.
        VJSONValue root = BuildVJSON(texts);
        benchmark::DoNotOptimize(WalkVJSON(root));
    }
}
BENCHMARK(BM_DOM_VJSON)->Unit(benchmark::kMillisecond);

// --- nlohmann/json -----------------------------------------------------------

void BM_DOM_nlohmann(benchmark::State& state)
{
    const Texts& texts = SampleTexts();
    // A lambda cannot name itself, so it receives itself as the second argument. The return type
    // has to be written out because the recursive call needs it before it could be deduced.
    const auto walk = [](const nlohmann::json& value, auto& self) -> double {
        switch (value.type()) {
            case nlohmann::json::value_t::number_float:
            case nlohmann::json::value_t::number_integer:
            case nlohmann::json::value_t::number_unsigned: return value.get<double>();
            case nlohmann::json::value_t::string:
                return static_cast<double>(value.get_ref<const std::string&>().size());
            case nlohmann::json::value_t::array:
            case nlohmann::json::value_t::object: {
                double sum = 0;
                // Iterating over an nlohmann object yields the member values without their keys,
                // which lets arrays and objects share this case. Its objects are sorted by key,
                // not by insertion, but the sum does not depend on the order.
                for (const auto& member : value)
                    sum += self(member, self);
                return sum;
            }
            default: return 1;
        }
    };
    for (auto _ : state) {
        nlohmann::json root = nlohmann::json::array();
        for (int i = 0; i < kObjects; ++i) {
            nlohmann::json object = nlohmann::json::object();
            object[kNames[0]] = static_cast<double>(i);
            object[kNames[1]] = texts.utf8[static_cast<size_t>(i)];
            object[kNames[2]] = i % 2 == 0;
            object[kNames[3]] = i * 0.5;
            object[kNames[4]] = "widget";
            object[kNames[5]] = nullptr;
            object[kNames[6]] = nlohmann::json::array({1.0, 2.0});
            object[kNames[7]] = nlohmann::json::object({{kNames[0], 3.0}});
            object[kNames[8]] = static_cast<double>(i % 7);
            object[kNames[9]] = "n";
            // Moved, so the finished object is not copied into the array; the next round declares
            // a new one.
            root.push_back(std::move(object));
        }
        benchmark::DoNotOptimize(walk(root, walk));
    }
}
BENCHMARK(BM_DOM_nlohmann)->Unit(benchmark::kMillisecond);

// --- RapidJSON -----------------------------------------------------------------

double WalkRapid(const rapidjson::Value& value)
{
    // RapidJSON has separate types for true and false; both reach the default with null and count
    // 1, as in the other walks.
    switch (value.GetType()) {
        case rapidjson::kNumberType: return value.GetDouble();
        case rapidjson::kStringType: return value.GetStringLength();
        case rapidjson::kArrayType: {
            double sum = 0;
            for (const auto& element : value.GetArray())
                sum += WalkRapid(element);
            return sum;
        }
        case rapidjson::kObjectType: {
            double sum = 0;
            for (const auto& member : value.GetObject())
                sum += WalkRapid(member.value);
            return sum;
        }
        default: return 1;
    }
}

void BM_DOM_RapidJSON(benchmark::State& state)
{
    const Texts& texts = SampleTexts();
    for (auto _ : state) {
        // The document owns the pool from which its values are allocated. Building it anew on each
        // pass keeps memory from piling up over the iterations and puts the release of the pool
        // inside the timed body.
        rapidjson::Document document;
        document.SetArray();
        auto& allocator = document.GetAllocator();
        for (int i = 0; i < kObjects; ++i) {
            rapidjson::Value object(rapidjson::kObjectType);
            const std::string& name = texts.utf8[static_cast<size_t>(i)];
            // StringRef stores only the pointer and length of the name. That is valid because
            // kNames holds literals, which live as long as the program.
            object.AddMember(rapidjson::StringRef(kNames[0]), static_cast<double>(i), allocator);
            // Texts are copied into the document, as the other two do.
            object.AddMember(rapidjson::StringRef(kNames[1]),
                             rapidjson::Value(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator),
                             allocator);
            object.AddMember(rapidjson::StringRef(kNames[2]), i % 2 == 0, allocator);
            object.AddMember(rapidjson::StringRef(kNames[3]), i * 0.5, allocator);
            // The constructor that takes an allocator copies the text into the pool; without the
            // allocator the value would only refer to the literal.
            object.AddMember(rapidjson::StringRef(kNames[4]), rapidjson::Value("widget", allocator), allocator);
            object.AddMember(rapidjson::StringRef(kNames[5]), rapidjson::Value(), allocator);
            rapidjson::Value tags(rapidjson::kArrayType);
            tags.PushBack(1.0, allocator).PushBack(2.0, allocator);
            // AddMember takes over the value and leaves tags null, so this is a move even without
            // std::move.
            object.AddMember(rapidjson::StringRef(kNames[6]), tags, allocator);
            rapidjson::Value where(rapidjson::kObjectType);
            where.AddMember(rapidjson::StringRef(kNames[0]), 3.0, allocator);
            object.AddMember(rapidjson::StringRef(kNames[7]), where, allocator);
            object.AddMember(rapidjson::StringRef(kNames[8]), static_cast<double>(i % 7), allocator);
            object.AddMember(rapidjson::StringRef(kNames[9]), rapidjson::Value("n", allocator), allocator);
            // PushBack takes over object in the same way, and the members already in the pool stay
            // where they are.
            document.PushBack(object, allocator);
        }
        benchmark::DoNotOptimize(WalkRapid(document));
    }
}
BENCHMARK(BM_DOM_RapidJSON)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Each pair is a case and the peer its time is divided by. The names must match the registered
    // functions exactly; these runs take no arguments, so no suffix follows.
    return vemo::bench::RunAndPrintRatios(argc, argv,
                                          {{"BM_DOM_VJSON", "BM_DOM_nlohmann"}, {"BM_DOM_VJSON", "BM_DOM_RapidJSON"}});
}
