// The main of bench_files: runs the benchmarks, then prints the ratio of
// each toolbox case to its peer of the same run (mean times when repeated).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                fTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void PrintRatios() const
    {
        for (const auto& pair : kPairs) {
            const double own = Find(pair.own);
            const double peer = Find(pair.peer);
            if (own > 0 && peer > 0)
                std::printf("ratio %s / %s: %.2f\n", pair.own, pair.peer, own / peer);
        }
    }

private:
    double Find(const std::string& prefix) const
    {
        double found = 0;
        for (const auto& [name, time] : fTimes) {
            if (name.compare(0, prefix.size(), prefix) == 0)
                found = time;  // the mean comes after the single runs
        }
        return found;
    }
    std::map<std::string, double> fTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
