// Splitting a 50-page TIFF file: the plug-in's splitter against libtiff's
// tiffsplit program, in the same run, on the same file in the same folder.
// tiffsplit reads a file and writes one file per page, so the splitter's
// peer case does the same (read the file, split, write the pages); the
// in-memory case shows the splitting alone. At the end the ratios of the
// medians are printed: splitter time / tiffsplit time. The files live in
// /dev/shm when it is there. tiffsplit's times include starting its process.
//
//   build/release/bench/photodock/bench_photodock --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/RunRecorder.h"
#include "photodock/TiffSplit.h"
#include "tests/photodock/TiffFixtures.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using photodock_test::Bytes;

constexpr int kPages = 50;

// A 50-page scan-like file: 8-bit grey A5 pages at 100 dpi, deflate with a
// predictor, 16 rows per strip.
struct Fixture {
    // In memory when the machine has a tmpfs there, so that the disk's
    // write-back does not decide the times of the file cases.
    vemo::test::ScratchFolder scratch;
    fs::path folder = scratch.Path();
    fs::path source;
    Bytes bytes;

    Fixture()
    {
        std::vector<photodock_test::PageSpec> pages(kPages);
        for (int i = 0; i < kPages; ++i) {
            pages[i].width = 583;
            pages[i].height = 827;
            pages[i].rowsPerStrip = 16;
            pages[i].seed = static_cast<unsigned>(i);
            pages[i].pageName = "page " + std::to_string(i + 1);
        }
        bytes = photodock_test::MakeTiff(pages, photodock_test::ByteOrder::little);
        source = folder / "source.tif";
        vemo::test::WriteWholeFile(source, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // An empty folder for one run's page files.
    fs::path Output(const char* name) const
    {
        const fs::path out = folder / name;
        fs::remove_all(out);
        fs::create_directories(out);
        return out;
    }
};

const Fixture& TheFixture()
{
    static const Fixture fixture;
    return fixture;
}

void BM_SplitTiff_InMemory(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        size_t total = 0;
        const auto result = photodock::SplitTiff(f.bytes.data(), f.bytes.size(), [&](const void* bytes, int32_t n) {
            benchmark::DoNotOptimize(bytes);
            total += static_cast<size_t>(n);
            return true;
        });
        if (result.appended != kPages)
            state.SkipWithError("pages missing");
        benchmark::DoNotOptimize(total);
    }
    state.counters["pages"] = kPages;
}

void BM_SplitTiff_FileToFiles(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const fs::path out = f.Output("splitter");
    for (auto _ : state) {
        Bytes bytes(static_cast<size_t>(fs::file_size(f.source)));
        std::FILE* in = std::fopen(f.source.c_str(), "rb");
        const bool read = in != nullptr && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        if (in != nullptr)
            std::fclose(in);
        if (!read) {
            state.SkipWithError("source not read");
            break;
        }
        int page = 0;
        const auto result = photodock::SplitTiff(bytes.data(), bytes.size(), [&](const void* data, int32_t n) {
            char name[32];
            std::snprintf(name, sizeof name, "x%03d.tif", page++);
            std::FILE* file = std::fopen((out / name).c_str(), "wb");
            const bool written =
                file != nullptr && std::fwrite(data, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
            return (file == nullptr || std::fclose(file) == 0) && written;
        });
        if (result.appended != kPages)
            state.SkipWithError("pages missing");
    }
    state.counters["pages"] = kPages;
}

void BM_tiffsplit(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    const fs::path out = f.Output("tiffsplit");
    std::string program = "/usr/bin/tiffsplit";
    std::string source = f.source.string();
    std::string prefix = (out / "x").string();
    char* argv[] = {program.data(), source.data(), prefix.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tiffsplit failed");
            break;
        }
    }
    state.counters["pages"] = kPages;
}

BENCHMARK(BM_SplitTiff_InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitTiff_FileToFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tiffsplit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::bench::RunRecorder reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                            : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double peer = reporter.MedianTime("BM_tiffsplit");
    for (const char* name : {"BM_SplitTiff_FileToFiles", "BM_SplitTiff_InMemory"}) {
        if (const double ratio = reporter.Ratio(reporter.MedianTime(name), peer); ratio > 0)
            std::printf("ratio %s / BM_tiffsplit (median real time): %.3f (goal: at most 1.1)\n", name, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
