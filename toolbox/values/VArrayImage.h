#pragma once
// The array of kind 111: picture values (value kind 12). The elements live
// in a list of owned single values, one entry per element, an empty entry
// being null; the data block of the base is not used. The reader makes the
// elements through the value info registered for kind 12, so without one a
// picture array holds only what FromValue stores into it.
//
// Stream form: the int32 count (never a kind word), then each element's own
// stream form, or 8 zero bytes for an empty entry.

#include <vector>

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayImage : public VArrayValue {
public:
    // `count` empty entries.
    explicit VArrayImage(int32 count = 0);
    VArrayImage(const VArrayImage&) = delete;
    VArrayImage& operator=(const VArrayImage&) = delete;
    ~VArrayImage() override;

    const VValueInfo* GetValueInfo() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Replaces element n by a clone of the value (of any kind).
    void FromValue(const VValueSingle& value, int32 element) override;
    // The value takes a present element; otherwise it is left as it is.
    void GetValue(VValueSingle& value, int32 element) const override;
    // Null outside 1..count and for an empty entry.
    VValueSingle* CloneValue(int32 element) const override;
    // 0: pictures are not searched.
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    // The list is made exactly n entries long.
    bool SetCount(int32 n) override;
    // A deep copy of another picture array: every element is cloned.
    bool Copy(const VArrayValue& source) override;
    // Element numbers from 1: deletes elements first..first + n - 1 (within
    // 1..count) and empties their entries.
    void DeleteElements(int32 first, int32 n) override;
    void DeleteAllElements();

    // Pictures are not ordered: swapping does nothing, comparing gives -1000.
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    static const VValueInfo_array<VArrayImage, VK_ARRAY_IMAGE, char> sInfo;

private:
    std::vector<VValueSingle*> fElements;
};

}  // namespace vemo
