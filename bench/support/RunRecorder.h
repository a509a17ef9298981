#pragma once
// A console reporter that also records what each benchmark function
// measured, so that a benchmark program can print its ratios to the peer it
// runs beside once the run is over.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace vemo::bench {

class RunRecorder : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Each run is filed under its function's name and under its whole
            // name with arguments and thread count ("BM_Lock/real_time/threads:4"),
            // so that cases of one function with several arguments can be told
            // apart.
            Add(fRecords[run.run_name.function_name], run);
            const std::string fullName = run.run_name.str();
            if (fullName != run.run_name.function_name)
                Add(fRecords[fullName], run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real time in the benchmark's unit: the mean when the runs were
    // repeated, else the last run's; 0 when it did not run.
    double MeanTime(const std::string& name) const
    {
        const Record* record = Find(name);
        if (record == nullptr)
            return 0;
        if (record->meanTime > 0)
            return record->meanTime;
        return record->times.empty() ? 0 : record->times.back();
    }

    // Real time: the library's median when it reported one, else the median
    // of the single runs; 0 when it did not run.
    double MedianTime(const std::string& name) const
    {
        const Record* record = Find(name);
        if (record == nullptr)
            return 0;
        if (record->medianTime > 0)
            return record->medianTime;
        if (record->times.empty())
            return 0;
        std::vector<double> times = record->times;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Items per second: the mean when the runs were repeated, else the last
    // run's; 0 when it did not run or counted no items.
    double Rate(const std::string& name) const
    {
        const Record* record = Find(name);
        if (record == nullptr)
            return 0;
        return record->meanRate > 0 ? record->meanRate : record->rate;
    }

    // a / b, or 0 when either is unknown.
    static double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

private:
    struct Record {
        std::vector<double> times;
        double rate = 0;
        double meanTime = 0;
        double meanRate = 0;
        double medianTime = 0;
    };

    static void Add(Record& record, const Run& run)
    {
        const auto rate = run.counters.find("items_per_second");
        if (run.run_type == Run::RT_Iteration) {
            record.times.push_back(run.GetAdjustedRealTime());
            if (rate != run.counters.end())
                record.rate = rate->second.value;
        } else if (run.aggregate_name == "mean") {
            record.meanTime = run.GetAdjustedRealTime();
            if (rate != run.counters.end())
                record.meanRate = rate->second.value;
        } else if (run.aggregate_name == "median") {
            record.medianTime = run.GetAdjustedRealTime();
        }
    }

    const Record* Find(const std::string& name) const
    {
        const auto found = fRecords.find(name);
        return found == fRecords.end() ? nullptr : &found->second;
    }

    std::map<std::string, Record> fRecords;
};

// A toolbox case and the peer it is measured against.
struct RatioPair {
    const char* own;
    const char* peer;
};

// The main of a benchmark program: runs the selected benchmarks, then prints
// "ratio OWN / PEER: R" for each pair that ran, from the medians (or the
// means) of their real times.
enum class RatioOf { kMedians, kMeans };

inline int RunAndPrintRatios(int argc, char** argv, std::initializer_list<RatioPair> pairs,
                             RatioOf statistic = RatioOf::kMedians)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const RatioPair& pair : pairs) {
        const double ratio = statistic == RatioOf::kMedians
                                 ? RunRecorder::Ratio(reporter.MedianTime(pair.own), reporter.MedianTime(pair.peer))
                                 : RunRecorder::Ratio(reporter.MeanTime(pair.own), reporter.MeanTime(pair.peer));
        if (ratio > 0)
            std::printf("ratio %s / %s: %.2f\n", pair.own, pair.peer, ratio);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace vemo::bench
