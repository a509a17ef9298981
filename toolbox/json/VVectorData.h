#pragma once
// The values of a JSON vector: a fixed run of doubles shared by every vector
// object made from it (clones share it too), and the similarities of two
// runs.
//
// The sums run in element order, one addition per element from +0.0, so that
// results are exact to the last bit for a given input. Components so large
// that a sum of squares overflows are rescaled by the largest magnitude and
// the sums taken again, so that the distance and the cosine stay finite and
// exact in their edge cases.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VVectorData : public VObject, public IRefCountable {
public:
    // Takes the values over; one reference for the creator.
    explicit VVectorData(std::vector<double>&& values) noexcept : fValues(std::move(values)) {}
    VVectorData(const VVectorData&) = delete;
    VVectorData& operator=(const VVectorData&) = delete;

    const std::vector<double>& GetValues() const noexcept { return fValues; }
    size_t GetCount() const noexcept { return fValues.size(); }

    // Each is true when a and b have as many elements, `result` then being
    // the value; false with a `result` of 0 otherwise.
    // √(Σ (a[i] − b[i])²); 0 for no elements.
    static bool DoEuclideanDistance(const VVectorData& a, const VVectorData& b, double& result);
    // Σ a[i] × b[i]; 0 for no elements.
    static bool DoDotProduct(const VVectorData& a, const VVectorData& b, double& result);
    // Σ a[i] b[i] / √(Σ b[i]² × Σ a[i]²), clamped to [−1, 1]; 0 when that is
    // not a number (a zero vector, no elements).
    static bool DoCosineSimilarity(const VVectorData& a, const VVectorData& b, double& result);

    // The same over raw runs of n elements.
    static double EuclideanDistance(const double* a, const double* b, size_t n);
    static double DotProduct(const double* a, const double* b, size_t n);
    static double CosineSimilarity(const double* a, const double* b, size_t n);

protected:
    ~VVectorData() override = default;

private:
    std::vector<double> fValues;
};

}  // namespace vemo
