#pragma once
// The array of kind 110: blobs. Each slot holds a pointer to a blob owned by
// the array (a VBlobWithPtr when the array makes it), or null for an empty
// slot. Blobs cannot be ordered, so there is no search.
//
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then each element's own stream form (an int32 size and the bytes); an
// empty slot is written as an empty blob.

#include "toolbox/values/VArrayOfPointers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VBlob;

class VArrayBlob : public VArrayOfPointers<VArrayBlob, VBlob> {
public:
    // `count` empty slots (none for a negative count).
    explicit VArrayBlob(int32 count = 0) : VArrayOfPointers(count) {}

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // An existing element copies a blob of its class; an empty slot
    // receives a clone of a blob. A value that is no blob stores nothing.
    void FromValue(const VValueSingle& value, int32 element) override;
    // Clears the value outside 1..count and for an empty slot.
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // -1 outside 1..count.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    // -1: blobs are not searched.
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    // CompareElements puts empty slots first, and orders two blobs by their
    // same-kind comparison.

    static const VValueInfo_array<VArrayBlob, VK_ARRAY_BLOB, char> sInfo;
};

extern template class VArrayOfPointers<VArrayBlob, VBlob>;

}  // namespace vemo
