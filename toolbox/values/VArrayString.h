#pragma once
// The array of kind 109: texts. Each slot holds a pointer to a VString owned
// by the array, or null for an empty slot. Setters copy what they are
// given; the array deletes its strings when they are removed, when the
// reader empties a slot and when it is destroyed. Sorting and scrambling
// move pointers.
//
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then per slot the int32 marker 2 and the string's stream form, or the
// int32 "NULL" (0x4E554C4C) alone for an empty slot. An empty slot reads
// and compares as an empty text.

#include "toolbox/values/VArrayOfPointers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayString : public VArrayOfPointers<VArrayString, VString> {
public:
    // `count` empty slots (none for a negative count).
    explicit VArrayString(int32 count = 0) : VArrayOfPointers(count) {}

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // An existing element takes the text; an empty slot receives a copy.
    void FromString(const VString& text, int32 element) override;
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // -1 outside 1..count; else the element against the value's text.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    // The typed search, with the comparisons that ignore case and diacritics;
    // empty slots never pass.
    virtual int32 Find(const VString& text, int32 start, uint8 forward, CompareMethod method) const;
    // Clears the text outside 1..count.
    virtual void GetString(VString& text, int32 element) const;
    // CompareElements puts empty slots first, and orders two texts by the
    // exact comparison (case and diacritics count).

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(const VString& text) const;

    static const VValueInfo_array<VArrayString, VK_ARRAY_STRING, char> sInfo;
};

extern template class VArrayOfPointers<VArrayString, VString>;

}  // namespace vemo
