#pragma once
// The stream form of a value as bytes, and values read back from bytes, in
// either byte order, for tests of the stream forms.

#include <gtest/gtest.h>

#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VValue.h"

namespace vemo::test {

using Bytes = std::vector<uint8>;

inline void SetOrder(VStream& stream, bool bigEndian)
{
    if (bigEndian)
        stream.SetBigEndian();
    else
        stream.SetLittleEndian();
}

// What the value's WriteToStream writes, with that parameter.
inline Bytes WriteValue(const VValue& value, bool bigEndian, int32 param = 0)
{
    VPtrStream stream;
    SetOrder(stream, bigEndian);
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(value.WriteToStream(&stream, param), VE_OK);
    stream.CloseWriting();
    const auto* data = static_cast<const uint8*>(stream.GetDataPtr());
    return Bytes(data, data + stream.GetDataSize());
}

// The value's ReadFromStream over the bytes; `position`, when given,
// receives where the reading stopped.
inline VError ReadValue(VValue& value, const Bytes& bytes, bool bigEndian, int64* position = nullptr)
{
    VConstPtrStream stream(bytes.data(), bytes.size());
    SetOrder(stream, bigEndian);
    EXPECT_EQ(stream.OpenReading(), VE_OK);
    const VError error = value.ReadFromStream(&stream, 0);
    if (position != nullptr)
        *position = stream.GetPos();
    stream.CloseReading();
    return error;
}

}  // namespace vemo::test
