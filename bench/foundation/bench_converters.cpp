// UTF-8 to UTF-16 and back: the toolbox's paths (the string's block
// conversions and the registry's converters) beside ICU's own (ucnv and
// u_strFromUTF8 / u_strToUTF8), on 1 MB of English, French and Chinese
// text. Read the results as ratios between neighbours of the same text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/foundation/VToUnicodeConverter.h"

namespace {

using namespace vemo;

// About 1 MB of UTF-8 of one kind: English, French or Chinese prose.
std::string Sample(int kind)
{
    // Each piece is whole UTF-8 text whose non-ASCII bytes are written as escapes, so the bytes do
    // not depend on the encoding of this source. Any kind other than 0 and 1 gives the Chinese
    // text.
    const char* piece = nullptr;
    switch (kind) {
        case 0: piece = "The quick brown fox jumps over the lazy dog, 0123456789. "; break;
        case 1:
            // The literal is cut after \xA7 because a hex escape takes every hex digit that
            // follows it: joined to "ade" it would be read as one oversized escape.
            piece =
                "D\xC3\xA9j\xC3\xA0 l'\xC3\xA9t\xC3\xA9 : une fa\xC3\xA7"
                "ade na\xC3\xAF"
                "ve, o\xC3\xB9 l'on go\xC3\xBBte des cr\xC3\xAApes \xC3\xA0 No\xC3\xABl. ";
            break;
        default:
            // Sixteen characters of three bytes each, the punctuation included: 48 bytes of UTF-8
            // become 16 units of UTF-16.
            piece =
                "\xE6\x88\x91\xE4\xBB\xAC\xE7\x94\xA8\xE4\xB8\xAD\xE6\x96\x87\xE5\x86\x99\xE6\x96\x87\xE7\xAB\xA0"
                "\xEF\xBC\x8C\xE4\xB9\x9F\xE8\xAF\xBB\xE4\xB9\xA6\xE5\x92\x8C\xE5\xAD\xA6\xE4\xB9\xA0\xE3\x80\x82";
            break;
    }
    std::string text;
    // Whole pieces are appended until the size reaches 1,048,576 bytes, so the text cannot end
    // inside a character. The English piece has 57 bytes: 18,396 copies give 1,048,572, still too
    // few, and one more makes 1,048,629.
    while (text.size() < (1u << 20))
        text += piece;
    return text;
}

// Indexed by the benchmark argument, so the order must match the cases of Sample and the range 0
// to 2 of the registrations.
const char* const kNames[] = {"ASCII", "French", "Chinese"};

void SetLabel(benchmark::State& state, size_t bytes)
{
    // Both directions pass the size of the UTF-8 text, so encoding and decoding rates share one
    // unit. The factors are widened first because a megabyte times the iteration count soon
    // exceeds 32 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetLabel(kNames[state.range(0)]);
}

// UTF-8 to UTF-16.

void BM_Decode_VString_FromBlock(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    // Declared outside the loop, so each pass after the first converts into a string that already
    // holds the previous result.
    VString text;
    for (auto _ : state) {
        text.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    SetLabel(state, utf8.size());
}
// The argument becomes part of the run's name, as in BM_Decode_VString_FromBlock/0. The ratio
// table in bench_main.cpp refers to such names, so a change of name or range must be made there
// too.
BENCHMARK(BM_Decode_VString_FromBlock)->DenseRange(0, 2);

void BM_Decode_VTextConverters(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    VString text;
    for (auto _ : state) {
        // The registry is fetched and the encoding selected on every pass, so both count in the
        // time; BM_Decode_Converter below gets its converter before the loop.
        VTextConverters::Get()->ConvertToVString(utf8.data(), utf8.size(), VTC_UTF_8, text);
        benchmark::DoNotOptimize(text.GetCPointer());
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Decode_VTextConverters)->DenseRange(0, 2);

void BM_Decode_Converter(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    // One unit per input byte is always enough: sequences of one to three bytes give one unit and
    // a four-byte sequence gives two. ASCII fills the buffer, Chinese uses a third of it.
    std::vector<UniChar> units(utf8.size());
    VToUnicodeConverter* converter = VTextConverters::Get()->GetStdLibToUnicodeConverter();
    for (auto _ : state) {
        size_t read = 0;
        int32 written = 0;
        converter->Convert(utf8.data(), utf8.size(), &read, units.data(), static_cast<int32>(units.size()), &written);
        benchmark::DoNotOptimize(units.data());
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Decode_Converter)->DenseRange(0, 2);

void BM_Decode_ICU_u_strFromUTF8(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    std::vector<UChar> units(utf8.size());
    for (auto _ : state) {
        // ICU calls return at once when the status they are given already holds a failure, so each
        // pass starts with a fresh one; otherwise one failure would turn the later passes into
        // empty calls.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        // With ASCII the result fills the buffer exactly and leaves no room for a terminating
        // zero. ICU reports that as a warning, not an error, and the length comes back separately.
        u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                      static_cast<int32_t>(utf8.size()), &status);
        benchmark::DoNotOptimize(units.data());
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Decode_ICU_u_strFromUTF8)->DenseRange(0, 2);

void BM_Decode_ICU_ucnv(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    std::vector<UChar> units(utf8.size());
    UErrorCode status = U_ZERO_ERROR;
    // Opened once, so the lookup by name stays out of the time. ucnv_toUChars resets the converter
    // before it converts, so no state passes from one iteration to the next.
    UConverter* converter = ucnv_open("UTF-8", &status);
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), utf8.data(),
                      static_cast<int32_t>(utf8.size()), &status);
        benchmark::DoNotOptimize(units.data());
    }
    ucnv_close(converter);
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Decode_ICU_ucnv)->DenseRange(0, 2);

// UTF-16 to UTF-8.

void BM_Encode_VString_ToBlock(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    // The UTF-16 text is made before the loop, so only the way back to UTF-8 is timed.
    const VString text(utf8.data(), utf8.size(), VTC_UTF_8);
    // The sample is well-formed, so it encodes back to as many bytes as it came from; the buffer
    // holds that with 16 to spare.
    std::vector<char> bytes(utf8.size() + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.ToBlock(bytes.data(), bytes.size(), VTC_UTF_8, false, false));
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Encode_VString_ToBlock)->DenseRange(0, 2);

void BM_Encode_VTextConverters(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    const VString text(utf8.data(), utf8.size(), VTC_UTF_8);
    std::vector<char> bytes(utf8.size() + 16);
    for (auto _ : state) {
        int32 read = 0;
        size_t written = 0;
        VTextConverters::Get()->ConvertFromVString(text, &read, bytes.data(), bytes.size(), &written, VTC_UTF_8);
        benchmark::DoNotOptimize(written);
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Encode_VTextConverters)->DenseRange(0, 2);

void BM_Encode_to_string(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    const VString text(utf8.data(), utf8.size(), VTC_UTF_8);
    for (auto _ : state) {
        // No buffer is passed in, so the cost of making and dropping the result counts on every
        // pass, unlike in the other encoders, which write into one buffer.
        benchmark::DoNotOptimize(to_string(text));
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Encode_to_string)->DenseRange(0, 2);

void BM_Encode_ICU_u_strToUTF8(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    const VString text(utf8.data(), utf8.size(), VTC_UTF_8);
    // Views the string's own UTF-16 units as ICU's type without a copy. The pointer depends on
    // text, which is const and outlives the loop.
    const auto* units = reinterpret_cast<const UChar*>(text.GetCPointer());
    std::vector<char> bytes(utf8.size() + 16);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        // The source length is in UTF-16 units while the capacity is in bytes; for the Chinese
        // text the first is a third of the UTF-8 size.
        u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, units, text.GetLength(), &status);
        benchmark::DoNotOptimize(length);
    }
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Encode_ICU_u_strToUTF8)->DenseRange(0, 2);

void BM_Encode_ICU_ucnv(benchmark::State& state)
{
    const std::string utf8 = Sample(static_cast<int>(state.range(0)));
    const VString text(utf8.data(), utf8.size(), VTC_UTF_8);
    const auto* units = reinterpret_cast<const UChar*>(text.GetCPointer());
    std::vector<char> bytes(utf8.size() + 16);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &status);
    for (auto _ : state) {
        // Reset for the same reason as in the decoding runs: a failure left in the status would
        // make the next call do nothing.
        status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), units,
                                                 text.GetLength(), &status));
    }
    ucnv_close(converter);
    SetLabel(state, utf8.size());
}
BENCHMARK(BM_Encode_ICU_ucnv)->DenseRange(0, 2);

}  // namespace
