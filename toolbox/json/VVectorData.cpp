/*
 * Computes the distance, dot product and cosine of two runs of doubles; the Do methods check that
 * the lengths agree and pass the stored values on. Distance and cosine take plain sums first and
 * make a second, scaled pass only when those are not finite, so ordinary input keeps its unscaled
 * result.
 */
#include "toolbox/json/VVectorData.h"

#include <algorithm>
#include <cmath>

namespace vemo {

namespace {

// The largest magnitude of the run, or 0 when one of them is not finite
// (rescaling cannot help then).
double LargestFinite(const double* a, size_t n)
{
    double largest = 0;
    for (size_t i = 0; i < n; ++i) {
        const double magnitude = std::fabs(a[i]);
        // Needed for NaN as well as infinity: std::max would keep the old largest and silently
        // drop a NaN.
        if (!std::isfinite(magnitude))
            return 0;
        largest = std::max(largest, magnitude);
    }
    return largest;
}

}  // namespace

double VVectorData::EuclideanDistance(const double* a, const double* b, size_t n)
{
    double sum = +0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    if (std::isfinite(sum))
        return std::sqrt(sum);
    // The squares overflowed: the differences scaled by the largest one.
    double largest = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = std::fabs(a[i] - b[i]);
        // An infinite or NaN difference cannot be scaled, so the root of the first sum is the
        // answer.
        if (!std::isfinite(d))
            return std::sqrt(sum);
        largest = std::max(largest, d);
    }
    if (largest == 0)
        return std::sqrt(sum);
    double scaled = +0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = (a[i] - b[i]) / largest;
        scaled += d * d;
    }
    // Differences of 3e200 and 4e200 overflow when squared; scaled by 4e200 they sum to 1.5625,
    // whose root 1.25 gives 5e200.
    return largest * std::sqrt(scaled);
}

double VVectorData::DotProduct(const double* a, const double* b, size_t n)
{
    // There is no scaled pass here: an overflowing sum is returned as infinity or NaN.
    double sum = +0.0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

double VVectorData::CosineSimilarity(const double* a, const double* b, size_t n)
{
    double ab = +0.0;
    double aa = +0.0;
    double bb = +0.0;
    for (size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    double product = bb * aa;
    // The product can overflow though both sums are finite: single components of 1e100 give 1e200
    // each and 1e400 together, which would turn a cosine of 1 into 0.
    if (!std::isfinite(product) || !std::isfinite(ab)) {
        // Large components: each run scaled by its largest magnitude, which
        // changes neither the angle nor the edge cases.
        const double largestA = LargestFinite(a, n);
        const double largestB = LargestFinite(b, n);
        if (largestA > 0 && largestB > 0) {
            ab = aa = bb = +0.0;
            for (size_t i = 0; i < n; ++i) {
                const double x = a[i] / largestA;
                const double y = b[i] / largestB;
                ab += x * y;
                aa += x * x;
                bb += y * y;
            }
            product = bb * aa;
        }
    }
    const double c = ab / std::sqrt(product);
    // Tested before the clamp, which would let NaN through; the clamp itself trims rounding just
    // beyond 1 or -1.
    if (std::isnan(c))
        return 0;
    return std::clamp(c, -1.0, 1.0);
}

bool VVectorData::DoEuclideanDistance(const VVectorData& a, const VVectorData& b, double& result)
{
    result = 0;
    // The raw loop reads both runs with the count of a, so unequal lengths must stop here.
    if (a.GetCount() != b.GetCount())
        return false;
    result = EuclideanDistance(a.fValues.data(), b.fValues.data(), a.GetCount());
    return true;
}

bool VVectorData::DoDotProduct(const VVectorData& a, const VVectorData& b, double& result)
{
    result = 0;
    if (a.GetCount() != b.GetCount())
        return false;
    result = DotProduct(a.fValues.data(), b.fValues.data(), a.GetCount());
    return true;
}

bool VVectorData::DoCosineSimilarity(const VVectorData& a, const VVectorData& b, double& result)
{
    result = 0;
    if (a.GetCount() != b.GetCount())
        return false;
    result = CosineSimilarity(a.fValues.data(), b.fValues.data(), a.GetCount());
    return true;
}

}  // namespace vemo
