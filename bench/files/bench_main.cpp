// The main of bench_files: runs the benchmarks, then prints the ratio of
// each toolbox case to its peer of the same run (mean times when repeated).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/RunRecorder.h"

namespace {

// Toolbox case and peer, by the start of their names.
const struct {
    const char* own;
    const char* peer;
} kPairs[] = {
    {"BM_VFilePath_PosixRoundTrip/steps:0", "BM_filesystem_LexicallyNormal/steps:0"},
    {"BM_VFilePath_PosixRoundTrip/steps:1", "BM_filesystem_LexicallyNormal/steps:1"},
    {"BM_VFile_CopyLargeFile", "BM_cp_CopyLargeFile"},
    {"BM_VFile_CopySmallFiles", "BM_cp_CopySmallFiles"},
    {"BM_VFileStream_Write256MiB", "BM_fwrite_Write256MiB"},
    {"BM_VFileStream_Read256MiB", "BM_fread_Read256MiB"},
    {"BM_VFolder_CopyBundle", "BM_cp_a_CopyBundle"},
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& pair : kPairs) {
        if (const double ratio = reporter.Ratio(reporter.MeanTime(pair.own), reporter.MeanTime(pair.peer)); ratio > 0)
            std::printf("ratio %s / %s: %.2f\n", pair.own, pair.peer, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
