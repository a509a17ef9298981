#pragma once
// Shared pieces of the scalar values: real-to-integer truncation with a
// defined result outside the integer range, and the stream form of one
// number in the stream's byte order. Used by the value classes' sources only.

#include <cmath>
#include <cstring>
#include <limits>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VValueInfo_scalar.h"

namespace vemo::scalar {

// x truncated toward zero; NaN and values outside the range of I give the
// smallest I, whose low 8 and 16 bits are 0.
template <class I>
I TruncateReal(double x)
{
    constexpr double kLow = static_cast<double>(std::numeric_limits<I>::min());  // -2^(n-1), exact
    if (x >= kLow && x < -kLow)
        return static_cast<I>(x);
    return std::numeric_limits<I>::min();
}

// f = floor(x) when I holds it exactly, else 0 (out of range, NaN, infinities).
template <class I>
I FloorRealOrZero(double x)
{
    constexpr double kLow = static_cast<double>(std::numeric_limits<I>::min());
    const double f = std::floor(x);
    if (f >= kLow && f < -kLow)
        return static_cast<I>(f);
    return 0;
}

// -1, 0 or 1 by value; NaN on either side gives -1.
template <class N>
CompareResult CompareNumbers(N a, N b)
{
    if (a == b)
        return CR_EQUAL;
    return a > b ? CR_BIGGER : CR_SMALLER;
}

// Equal below the tolerance, else by value; NaN gives -1.
inline CompareResult CompareReals(double a, double b, double epsilon)
{
    if (std::fabs(a - b) < epsilon)
        return CR_EQUAL;
    return a > b ? CR_BIGGER : CR_SMALLER;
}

// Writes the number in the stream's byte order; answers the stream's error.
template <class N>
VError WriteNumber(VStream* stream, N value)
{
    if (stream->NeedSwap())
        ReverseBytes(&value, sizeof value);
    stream->PutData(&value, sizeof value);
    return stream->GetLastError();
}

// Reads a number in the stream's byte order into `value`; bytes that did not
// arrive are zero. A stream that delivers fewer bytes than the number needs
// answers an error, never success.
template <class N>
VError ReadNumber(VStream* stream, N& value)
{
    unsigned char bytes[sizeof(N)] = {};
    size_t read = 0;
    VError error = stream->GetData(bytes, sizeof bytes, &read);
    if (stream->NeedSwap())
        ReverseBytes(bytes, sizeof bytes);
    std::memcpy(&value, bytes, sizeof value);
    if (error == VE_OK)
        error = stream->GetLastError();
    if (error == VE_OK && read != sizeof bytes)
        error = VE_STREAM_EOF;
    return error;
}

}  // namespace vemo::scalar
