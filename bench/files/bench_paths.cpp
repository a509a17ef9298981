// POSIX paths to the native form and back (VFilePath, through the volume
// table) against std::filesystem's lexical normalisation of the same paths.
// Both resolve "." and ".." steps and repeated '/'.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VString.h"

namespace {

using vemo::FPS_POSIX;
using vemo::VFilePath;
using vemo::VString;

// Feeds one generated set of paths to both normalisers, with argument 0 for plain paths and 1 for
// paths with steps. The set is built before timing starts, and one iteration works through all of
// it, so the item count is iterations times kCount. Each result ends as a string, which makes both
// sides pay for producing text.
constexpr int kCount = 1024;

// Paths of 2 to 9 names, some with '.' and '..' steps or '//' (the "steps"
// sample), the others plain.
std::vector<std::string> SamplePaths(bool withSteps)
{
    static const char* const names[] = {"usr",       "share",     "Applications", "Sample.app", "Contents",
                                        "Resources", "fr.lproj",  "notes.txt",    "a b",        "\xC3\xA9t\xC3\xA9",
                                        "logs",      "2026-12-27"};
    std::vector<std::string> paths;
    // The fixed seed makes every call return the same paths, so both benchmarks see equal input.
    // Unsigned overflow in the generator simply wraps.
    uint32_t seed = 18;
    for (int i = 0; i < kCount; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat quickly, so they are shifted out. The
        // remainder 0 to 7 gives a depth of 2 to 9.
        const int depth = 2 + static_cast<int>((seed >> 8) % 8);
        std::string path;
        for (int level = 0; level < depth; ++level) {
            seed = seed * 1103515245u + 12345u;
            path += '/';
            // Sixteen values for twelve names: 12 to 14 can become steps, and the rest wrap, so 15
            // gives names[3], "Sample.app".
            const uint32_t pick = (seed >> 8) % 16;
            if (withSteps && pick == 12)
                path += ".";
            else if (withSteps && pick == 13 && level > 0)
                path += "..";
            else if (withSteps && pick == 14)
                path += "/x";
            else
                path += names[pick % 12];
        }
        // Bit 16 lies outside the bits used for pick, so the trailing '/' does not depend on the
        // last name chosen.
        if (seed & 0x10000)
            path += '/';
        paths.push_back(path);
    }
    return paths;
}

std::vector<VString> AsVStrings(const std::vector<std::string>& paths)
{
    std::vector<VString> texts;
    for (const std::string& path : paths)
        texts.emplace_back(path.c_str());
    return texts;
}

void BM_VFilePath_PosixRoundTrip(benchmark::State& state)
{
    const std::vector<VString> paths = AsVStrings(SamplePaths(state.range(0) != 0));
    VString back;
    for (auto _ : state) {
        for (const VString& text : paths) {
            const VFilePath path(text, FPS_POSIX);
            path.GetPosixPath(back);
            benchmark::DoNotOptimize(back.GetCPointer());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_filesystem_LexicallyNormal(benchmark::State& state)
{
    const std::vector<std::string> paths = SamplePaths(state.range(0) != 0);
    for (auto _ : state) {
        for (const std::string& text : paths) {
            std::string normal = std::filesystem::path(text).lexically_normal().string();
            benchmark::DoNotOptimize(normal.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_VFilePath_PosixRoundTrip)->ArgName("steps")->Arg(0)->Arg(1);
BENCHMARK(BM_filesystem_LexicallyNormal)->ArgName("steps")->Arg(0)->Arg(1);

}  // namespace
