#pragma once
// The value info of a scalar kind whose packed form is one raw number in the
// machine's byte order: integers compare by value (bytes without sign), reals
// with a tolerance of 1e-6 unless an exact comparison is asked for.

#include <cstring>
#include <type_traits>

#include "toolbox/values/VValueInfo.h"

namespace vemo {

namespace scalar {

// A number of packed data, read and written without alignment.
template <class N>
N LoadRaw(const void* data)
{
    N value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <class N>
void* StoreRaw(void* data, N value)
{
    std::memcpy(data, &value, sizeof value);
    return static_cast<char*>(data) + sizeof value;
}

inline void ReverseBytes(void* data, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(data);
    for (size_t i = 0, j = size; i + 1 < j; ++i) {
        --j;
        const unsigned char c = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = c;
    }
}

}  // namespace scalar

template <class T, ValueKind Kind, class Raw>
class VValueInfo_scalar : public VValueInfo {
public:
    VValueInfo_scalar() : VValueInfo(Kind) {}

    // 0, not null.
    VValue* Generate() const override { return new T; }
    VValue* Generate(VBlob* /*blob*/) const override { return new T; }
    // The number as it is (a boolean keeps its byte), not null.
    VValue* LoadFromPtr(const void* data, bool /*reserved*/) const override { return new T(_Load(data)); }
    void* ByteSwapPtr(void* data, bool /*fromNative*/) const override
    {
        scalar::ReverseBytes(data, sizeof(Raw));
        return static_cast<char*>(data) + sizeof(Raw);
    }

    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const override
    {
        const Raw x = _Load(a);
        const Raw y = _Load(b);
        if constexpr (std::is_floating_point_v<Raw>) {
            if (diacritical ? x == y : (x - y < 1e-6 && y - x < 1e-6))
                return CR_EQUAL;
        } else if (x == y) {
            return CR_EQUAL;
        }
        return x > y ? CR_BIGGER : CR_SMALLER;
    }
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const override
    {
        return CompareTwoPtrToData(a, b, diacritical);
    }
    // Exact ordering; the options are not read.
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& /*options*/) const override
    {
        const Raw x = _Load(a);
        const Raw y = _Load(b);
        if (x == y)
            return CR_EQUAL;
        return x > y ? CR_BIGGER : CR_SMALLER;
    }
    size_t GetSizeOfValueDataPtr(const void* /*data*/) const override { return sizeof(Raw); }
    size_t GetAvgSpace() const override { return sizeof(Raw); }

protected:
    static Raw _Load(const void* data) { return scalar::LoadRaw<Raw>(data); }
};

}  // namespace vemo
