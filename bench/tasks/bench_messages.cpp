// Messages between two tasks beside the usual hand-made peer, a queue of
// functions under a std::mutex with a std::condition_variable and a consumer
// thread:
//   Post/*  the sender posts a message (one allocation each) that bumps a
//           counter; the run ends when the receiver executed them all;
//   Send/*  the sender waits for each message to be executed (a round trip).
// After the runs the program prints the toolbox's rate as a share of the
// peer's. Read the results as ratios, not as absolute times.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "bench/support/RunRecorder.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/IMessageable.h"
#include "toolbox/tasks/VMessage.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using vemo::VRefPtr;
using vemo::VTask;

std::atomic<long> gExecuted{0};

// The receiving end: made on the receiver task, so its messages run there.
class Counter : public vemo::IMessageable {
public:
    void DoMessage(vemo::VMessage& /*message*/) override { gExecuted.fetch_add(1, std::memory_order_relaxed); }
};

struct Receiver {
    Receiver()
    {
        fTask.Adopt(new VTask(0, vemo::eTaskStylePreemptive, [this] {
            fCounter = new Counter();
            fReady = true;
            while (!VTask::GetCurrent()->IsDying())
                VTask::ExecuteMessagesWithTimeout(100, false);
            delete fCounter;
        }));
        fTask->Run();
        while (!fReady)
            std::this_thread::yield();
    }
    ~Receiver()
    {
        fTask->Kill();
        fTask->WaitForDeath(60000);
    }
    VRefPtr<VTask> fTask;
    Counter* fCounter = nullptr;
    std::atomic<bool> fReady{false};
};

void BM_Post_VTask(benchmark::State& state)
{
    Receiver receiver;
    gExecuted = 0;
    long posted = 0;
    for (auto _ : state) {
        VRefPtr<vemo::VMessage> message(new vemo::VMessage());
        message->PostTo(receiver.fCounter);
        ++posted;
    }
    while (gExecuted.load(std::memory_order_relaxed) < posted)
        std::this_thread::yield();
    state.SetItemsProcessed(posted);
}

void BM_Send_VTask(benchmark::State& state)
{
    Receiver receiver;
    VRefPtr<vemo::VMessage> message(new vemo::VMessage());
    for (auto _ : state)
        benchmark::DoNotOptimize(message->SendTo(receiver.fCounter));
    state.SetItemsProcessed(state.iterations());
}

// The peer: a queue of functions and its consumer thread.
class ConditionQueue {
public:
    ConditionQueue()
        : fThread([this] {
              std::unique_lock<std::mutex> lock(fMutex);
              for (;;) {
                  fCondition.wait(lock, [this] { return fStop || !fItems.empty(); });
                  if (fItems.empty())
                      return;
                  std::function<void()> item = std::move(fItems.front());
                  fItems.pop_front();
                  lock.unlock();
                  item();
                  lock.lock();
              }
          })
    {
    }
    ~ConditionQueue()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fStop = true;
        }
        fCondition.notify_one();
        fThread.join();
    }
    void Post(std::function<void()>&& item)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fItems.push_back(std::move(item));
        }
        fCondition.notify_one();
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    std::deque<std::function<void()>> fItems;
    bool fStop = false;
    std::thread fThread;
};

// A heap block per message, as the toolbox's messages have.
struct Payload {
    long value = 1;
};

void BM_Post_ConditionVariable(benchmark::State& state)
{
    ConditionQueue queue;
    gExecuted = 0;
    long posted = 0;
    for (auto _ : state) {
        auto* payload = new Payload();
        queue.Post([payload] {
            gExecuted.fetch_add(payload->value, std::memory_order_relaxed);
            delete payload;
        });
        ++posted;
    }
    while (gExecuted.load(std::memory_order_relaxed) < posted)
        std::this_thread::yield();
    state.SetItemsProcessed(posted);
}

void BM_Send_ConditionVariable(benchmark::State& state)
{
    ConditionQueue queue;
    std::mutex mutex;
    std::condition_variable answered;
    for (auto _ : state) {
        bool done = false;
        queue.Post([&] {
            gExecuted.fetch_add(1, std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            answered.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Post_VTask)->UseRealTime();
BENCHMARK(BM_Post_ConditionVariable)->UseRealTime();
BENCHMARK(BM_Send_VTask)->UseRealTime();
BENCHMARK(BM_Send_ConditionVariable)->UseRealTime();

// The toolbox's rate as a share of the peer's.
void PrintRatio(const vemo::bench::RunRecorder& reporter, const char* what, const char* ours, const char* peer)
{
    if (const double ratio = reporter.Ratio(reporter.Rate(ours), reporter.Rate(peer)); ratio > 0)
        std::printf("%s: toolbox messages at %.2f x the std::condition_variable queue's rate\n", what, ratio);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::VTaskMgr::Init(nullptr);  // the benchmark thread is the main task
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "post", "BM_Post_VTask", "BM_Post_ConditionVariable");
    PrintRatio(reporter, "send", "BM_Send_VTask", "BM_Send_ConditionVariable");
    vemo::VTaskMgr::DeInit();
    benchmark::Shutdown();
    return 0;
}
