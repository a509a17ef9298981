#pragma once
// The array of kind 110: blobs. Each slot holds a pointer to a blob owned by
// the array (a VBlobWithPtr when the array makes it), or null for an empty
// slot. Blobs cannot be ordered, so there is no search.
//
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then each element's own stream form (an int32 size and the bytes); an
// empty slot is written as an empty blob.

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VBlob;

class VArrayBlob : public VArrayValue {
public:
    // `count` empty slots (none for a negative count).
    explicit VArrayBlob(int32 count = 0);
    VArrayBlob(const VArrayBlob& other);
    VArrayBlob& operator=(const VArrayBlob& other);
    ~VArrayBlob() override;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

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

    void SwapElements(uint8* data, int32 a, int32 b) override;
    // Empty slots first; two blobs by their same-kind comparison.
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    // A deep copy: every blob of the source is cloned.
    bool Copy(const VArrayValue& source) override;
    void DeleteElements(int32 first, int32 n) override;

    static const VValueInfo_array<VArrayBlob, VK_ARRAY_BLOB, char> sInfo;

private:
    VBlob* _At(int32 slot) const;
    void _Put(int32 slot, VBlob* blob);
};

}  // namespace vemo
