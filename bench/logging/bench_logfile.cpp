// Log entries into a file, the toolbox beside spdlog:
//   BM_LogFile_Vemo    an information entry through the process logger
//                      (bag, ring, the file writer's line with its sequence
//                      number, time and source, split files of 10 MiB);
//   BM_LogFile_Spdlog  the same message through spdlog's rotating file sink
//                      (10 MiB files, 50 kept) with a pattern of the same
//                      fields.
// Both write every entry to the file within the run: the toolbox's logger is
// flushed on the benchmark thread every 500 entries (within its ring), spdlog
// flushes at the end of the run. After the runs the program prints the
// toolbox's rate as a share of spdlog's. Read the results as ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "bench/support/RunRecorder.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VLog4jMsgFileLogger.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFlushEvery = 500;

// An empty folder for one case's log files, in a folder of the run's own
// that goes at the end of the run.
fs::path BenchFolder(const char* name)
{
    static const vemo::test::TempFolder run;
    const fs::path folder = run.Path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void BM_LogFile_Vemo(benchmark::State& state)
{
    const fs::path path = BenchFolder("vemo");
    vemo::VRefPtr<vemo::VFolder> folder(
        new vemo::VFolder(vemo::VString((path.string() + "/").c_str()), vemo::FPS_POSIX));
    vemo::VLogger* logger = vemo::VProcess::Get()->GetLogger();
    vemo::VLog4jMsgFileLogger fileLogger(folder.Get(), vemo::VString("bench"));
    fileLogger.Start();
    if (!fileLogger.IsStarted()) {
        state.SkipWithError("the log file cannot be opened");
        return;
    }
    const vemo::VString message("Copied the bundle into place; next step: relaunch");
    const vemo::VString source("Bench");
    int pending = 0;
    for (auto _ : state) {
        logger->LogMessage(vemo::EML_Information, message, source);
        if (++pending == kFlushEvery) {
            logger->Flush();
            pending = 0;
        }
    }
    fileLogger.Stop();  // the rest is written
    state.SetItemsProcessed(state.iterations());
}

void BM_LogFile_Spdlog(benchmark::State& state)
{
    const fs::path path = BenchFolder("spdlog");
    auto sink =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>((path / "bench.txt").string(), 10 * 1024 * 1024, 50);
    spdlog::logger logger("Bench", sink);
    logger.set_pattern("%Y-%m-%dT%H:%M:%S.%e [%n] %^%L%$ - %v ()");
    const std::string message("Copied the bundle into place; next step: relaunch");
    for (auto _ : state)
        logger.info(message);
    logger.flush();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LogFile_Vemo)->UseRealTime();
BENCHMARK(BM_LogFile_Spdlog)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::VTaskMgr::Init(nullptr);  // the benchmark thread is the main task
    int status = 0;
    {
        vemo::VProcess process;
        if (process.Init(vemo::VProcess::kLoggerFlag)) {
            vemo::bench::RunRecorder reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            if (const double ratio =
                    reporter.Ratio(reporter.Rate("BM_LogFile_Vemo"), reporter.Rate("BM_LogFile_Spdlog"));
                ratio > 0)
                std::printf("log file: toolbox entries at %.2f x spdlog's rotating file sink rate\n", ratio);
        } else {
            std::fprintf(stderr, "the process object cannot start\n");
            status = 1;
        }
        process.DeInit();
    }
    vemo::VTaskMgr::DeInit();
    benchmark::Shutdown();
    return status;
}
