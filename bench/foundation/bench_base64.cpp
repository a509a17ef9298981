// Base64 throughput on 1 MB of random bytes, both directions and both forms,
// beside OpenSSL's one-shot coder (EVP_EncodeBlock / EVP_DecodeBlock, on the
// standard form without line breaks, which is all it reads). Run from an
// optimised build:
//   build/release/bench/foundation/bench_foundation --benchmark_filter=Base64 --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "toolbox/foundation/Base64Coder.h"

namespace {

using namespace vemo;

// Encodes and decodes one fixed block of pseudo-random bytes with Base64Coder and with OpenSSL.
// All cases take the same input from RandomBytes(), and the decode cases first encode it outside
// the timed loop with the coder they measure. Throughput is counted in raw bytes in both
// directions, not in Base64 characters, so encoding and decoding rates can be compared.
constexpr size_t kBytes = 1 << 20;

const std::string& RandomBytes()
{
    static const std::string bytes = [] {
        // The fixed seed gives the same bytes in every run; the cast keeps the low 8 bits of each
        // number.
        std::mt19937 random(1);
        std::string made(kBytes, '\0');
        for (char& byte : made)
            byte = static_cast<char>(random());
        return made;
    }();
    return bytes;
}

// args: URL form (0 or 1), groups a line (standard form only).
void BM_Base64_Encode(benchmark::State& state)
{
    const bool urlSafe = state.range(0) != 0;
    const auto lineLength = static_cast<int32>(state.range(1));
    const std::string& bytes = RandomBytes();
    // Declared outside the loop, so one buffer object serves every iteration.
    Base64Coder::Buffer text;
    for (auto _ : state) {
        const bool encoded = Base64Coder::_Encode(bytes.data(), bytes.size(), text, lineLength, urlSafe);
        benchmark::DoNotOptimize(encoded);
        benchmark::DoNotOptimize(text.GetDataPtr());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

void BM_Base64_Decode(benchmark::State& state)
{
    const bool urlSafe = state.range(0) != 0;
    const auto lineLength = static_cast<int32>(state.range(1));
    const std::string& bytes = RandomBytes();
    Base64Coder::Buffer text;
    // Decoding needs valid text in the form under test, so a failure here leaves before the loop
    // starts.
    if (!Base64Coder::_Encode(bytes.data(), bytes.size(), text, lineLength, urlSafe)) {
        state.SkipWithError("encoding failed");
        return;
    }
    Base64Coder::Buffer decoded;
    for (auto _ : state) {
        const bool ok = Base64Coder::Decode(static_cast<const char*>(text.GetDataPtr()), text.GetDataSize(), decoded,
                                            urlSafe, false);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(decoded.GetDataPtr());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

void BM_Base64_Encode_OpenSSL(benchmark::State& state)
{
    const std::string& bytes = RandomBytes();
    // Four characters for every three bytes, rounded up, plus the NUL that EVP_EncodeBlock
    // appends: 1,048,576 bytes make 349,526 groups, so 1,398,105 bytes of space.
    std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
    for (auto _ : state) {
        const int length = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

void BM_Base64_Decode_OpenSSL(benchmark::State& state)
{
    const std::string& bytes = RandomBytes();
    std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
    // The returned length leaves out the NUL, so it is a multiple of four, as EVP_DecodeBlock
    // requires.
    const int textLength = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()));
    // EVP_DecodeBlock writes three bytes for every group, padding included. That makes 1,048,578
    // here, two more than kBytes, so sizing this by kBytes would be too small.
    std::vector<unsigned char> decoded(3 * (static_cast<size_t>(textLength) / 4));
    for (auto _ : state) {
        const int length = EVP_DecodeBlock(decoded.data(), text.data(), textLength);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

// The three forms are standard without breaks, standard with 19 groups (76 characters) a line, and
// URL. Only the first matches what the OpenSSL cases do.
BENCHMARK(BM_Base64_Encode)->Args({0, 0})->Args({0, 19})->Args({1, 0});
BENCHMARK(BM_Base64_Decode)->Args({0, 0})->Args({0, 19})->Args({1, 0});
BENCHMARK(BM_Base64_Encode_OpenSSL);
BENCHMARK(BM_Base64_Decode_OpenSSL);

}  // namespace
