// The similarities of Vector objects over 100,000 vectors of 768 doubles,
// one query against each, beside two plain loops over the same memory in the
// same run: one that the compiler vectorises with its sums reassociated
// (OpenMP SIMD), and one that keeps the sums in element order as the vectors
// do (the compiler may vectorise its products, not its sums). The vectors'
// sums keep element order, one addition per element, so that results are
// the same to the last bit whatever the machine.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/support/RunRecorder.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONVector.h"
#include "toolbox/json/VVectorData.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using namespace vemo;

constexpr size_t kVectors = 100000;
// With 8-byte doubles, 100,000 x 768 components take 614,400,000 bytes, about 586 MiB, before the
// objects' own overhead.
constexpr size_t kLength = 768;

struct Set {
    std::vector<VRefPtr<VJSONVector>> vectors;
    VRefPtr<VJSONVector> query;
};

// Makes the vectors and the query once, at the first call. The fixed seed repeats the same
// components from run to run with the same standard library. The query is drawn after the vectors,
// so a change to either constant changes the query too.
const Set& Vectors()
{
    static const Set set = [] {
        Set made;
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> component(-1, 1);
        // Captures the generator by reference, so that successive vectors continue one random
        // sequence instead of repeating it.
        const auto make = [&] {
            std::vector<double> values(kLength);
            for (double& value : values)
                value = component(random);
            return VRefPtr<VJSONVector>(new VJSONVector(std::move(values)));
        };
        made.vectors.reserve(kVectors);
        for (size_t i = 0; i < kVectors; ++i)
            made.vectors.push_back(make());
        made.query = make();
        return made;
    }();
    return set;
}

// Gives the plain loops a bare pointer to a vector's components. The pointer is borrowed; the
// static set keeps the vectors alive for as long as the cases use it.
const double* Values(const VRefPtr<VJSONVector>& vector)
{
    return vector->GetData()->GetValues().data();
}

// The cosine from the three sums, 0 for a zero vector, kept within [-1, 1].
double ClampedCosine(double ab, double aa, double bb)
{
    // For (3, 4) and (4, 3) the sums are 24, 25 and 25, so c = 24 / 25 = 0.96. A zero vector gives
    // 0 / 0, which is NaN.
    const double c = ab / std::sqrt(bb * aa);
    // NaN must be tested first: fmax would discard it and return -1. The clamp takes off rounding
    // errors such as 1.0000000000000002.
    return std::isnan(c) ? 0 : std::fmin(std::fmax(c, -1.0), 1.0);
}

// The reduction lets the compiler keep several partial sums and join them at the end, so the last
// bits can differ from InOrderDot.
double PlainDot(const double* a, const double* b, size_t n)
{
    double sum = 0;
#pragma omp simd reduction(+ : sum)
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// The root is taken once, after the sum: (1, 2) and (4, 6) give 9 + 16 = 25, hence 5.
double PlainDistance(const double* a, const double* b, size_t n)
{
    double sum = 0;
#pragma omp simd reduction(+ : sum)
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// Gathers the three sums in one pass, so both arrays are read once.
double PlainCosine(const double* a, const double* b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
#pragma omp simd reduction(+ : ab, aa, bb)
    for (size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ClampedCosine(ab, aa, bb);
}

double InOrderDot(const double* a, const double* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

double InOrderDistance(const double* a, const double* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// Shares ClampedCosine with PlainCosine, so the two differ only in how their sums may be ordered.
double InOrderCosine(const double* a, const double* b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ClampedCosine(ab, aa, bb);
}

// Times one similarity method, a template argument and so known at compile time. One iteration
// compares the query with the whole set.
template <VError (VJSONVector::*Similarity)(const VJSONVector*, double&) const>
void Toolbox(benchmark::State& state)
{
    const Set& set = Vectors();
    for (auto _ : state) {
        double total = 0;
        for (const auto& vector : set.vectors) {
            double result = 0;
            (set.query.Get()->*Similarity)(vector.Get(), result);
            // Adding the results up and handing over the total keeps the calls from being
            // optimised away.
            total += result;
        }
        benchmark::DoNotOptimize(total);
    }
    // Counts vectors, not iterations, so items per second means comparisons per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVectors));
}

template <double (*Similarity)(const double*, const double*, size_t)>
void Plain(benchmark::State& state)
{
    const Set& set = Vectors();
    // The query's pointer is taken once, while the other vectors' pointers are fetched inside the
    // timed loop, through their objects as in Toolbox.
    const double* query = Values(set.query);
    for (auto _ : state) {
        double total = 0;
        for (const auto& vector : set.vectors)
            total += Similarity(query, Values(vector), kLength);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVectors));
}

// The functions from here on give the template cases plain names. main builds "BM_Vector_",
// "BM_Plain_" or "BM_InOrder_" plus the measure, so a renamed function would lose its ratio.
void BM_Vector_Dot(benchmark::State& state)
{
    Toolbox<&VJSONVector::DotSimilarity>(state);
}
void BM_Plain_Dot(benchmark::State& state)
{
    Plain<PlainDot>(state);
}
void BM_Vector_Distance(benchmark::State& state)
{
    Toolbox<&VJSONVector::EuclideanDistance>(state);
}
void BM_Plain_Distance(benchmark::State& state)
{
    Plain<PlainDistance>(state);
}
void BM_Vector_Cosine(benchmark::State& state)
{
    Toolbox<&VJSONVector::CosineSimilarity>(state);
}
void BM_Plain_Cosine(benchmark::State& state)
{
    Plain<PlainCosine>(state);
}
void BM_InOrder_Dot(benchmark::State& state)
{
    Plain<InOrderDot>(state);
}
void BM_InOrder_Distance(benchmark::State& state)
{
    Plain<InOrderDistance>(state);
}
void BM_InOrder_Cosine(benchmark::State& state)
{
    Plain<InOrderCosine>(state);
}

// At least one second per case steadies the mean. The unit must be the same throughout, since the
// ratios divide times as reported, in the case's own unit.
BENCHMARK(BM_Vector_Dot)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Plain_Dot)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Vector_Distance)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Plain_Distance)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Vector_Cosine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Plain_Cosine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InOrder_Dot)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InOrder_Distance)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InOrder_Cosine)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    VTaskMgr::Init(nullptr);
    benchmark::Initialize(&argc, argv);
    Vectors();  // made before the clocks run
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"Dot", "Distance", "Cosine"}) {
        const std::string mine = std::string("BM_Vector_") + name;
        const std::string plain = std::string("BM_Plain_") + name;
        const std::string inOrder = std::string("BM_InOrder_") + name;
        // Means of 60 ms and 40 ms print 1.50x, the toolbox being slower. Ratio() gives 0 when
        // either case did not run, and the line is then left out.
        if (const double ratio = reporter.Ratio(reporter.MeanTime(mine), reporter.MeanTime(plain)); ratio > 0)
            std::printf("Vector %s / vectorised plain loop: %.2fx (goal: level, 1.0x)\n", name, ratio);
        if (const double ratio = reporter.Ratio(reporter.MeanTime(mine), reporter.MeanTime(inOrder)); ratio > 0)
            std::printf("Vector %s / plain loop in element order: %.2fx\n", name, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
