// Starting /bin/true and waiting for its end, with the process launcher and
// by hand in the same run:
//   ExecuteCommandLine   the whole call: splitting, three pipes, wait;
//   Launcher_NoPipes     a launcher without redirected streams;
//   posix_spawn_waitpid  posix_spawn and waitpid, nothing else.
// After the runs the program prints each launcher time as a multiple of the
// hand-made one's (goal: within 1.1x). Read the results as ratios.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include "bench/support/RunRecorder.h"
#include "toolbox/tasks/VProcessLauncher.h"
#include "toolbox/tasks/VTaskMgr.h"

extern char** environ;

namespace {

void BM_ExecuteCommandLine(benchmark::State& state)
{
    const vemo::VString command("/bin/true");
    for (auto _ : state) {
        vemo::int32 status = -1;
        if (vemo::VProcessLauncher::ExecuteCommandLine(command, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       &status) != 0 ||
            status != 0)
            state.SkipWithError("launch failed");
    }
}

void BM_Launcher_NoPipes(benchmark::State& state)
{
    for (auto _ : state) {
        vemo::VProcessLauncher launcher;
        launcher.SetRedirectStandardInput(false);
        launcher.SetRedirectStandardOutput(false);
        launcher.SetBinaryPath(vemo::VString("/bin/true"));
        if (launcher.Start() != 0 || launcher.Shutdown() != 0 || launcher.GetExitStatus() != 0)
            state.SkipWithError("launch failed");
    }
}

void BM_posix_spawn_waitpid(benchmark::State& state)
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = -1;
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            status != 0)
            state.SkipWithError("spawn failed");
    }
}

BENCHMARK(BM_ExecuteCommandLine)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Launcher_NoPipes)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_posix_spawn_waitpid)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::VTaskMgr::Init(nullptr);  // the benchmark thread is the main task
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double peer = reporter.MedianTime("BM_posix_spawn_waitpid");
    for (const char* name : {"BM_ExecuteCommandLine", "BM_Launcher_NoPipes"}) {
        if (const double ratio = reporter.Ratio(reporter.MedianTime(name), peer); ratio > 0)
            std::printf("%s: %.2f x the time of posix_spawn + waitpid\n", name, ratio);
    }
    vemo::VTaskMgr::DeInit();
    benchmark::Shutdown();
    return 0;
}
