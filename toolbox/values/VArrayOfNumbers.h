#pragma once
// The common body of the arrays of plain numbers (bytes, words, 32- and
// 64-bit integers, reals, durations and time stamps): elements of one
// fixed-size number type `Stored`, kept side by side in the data block and
// read and written in bulk. `Derived` is the named array class, which keeps
// its typed accessors (GetLong and FromLong, ...), its value info and the
// extras of its kind; `Arg` is the type its typed Find takes.
//
// How an element meets single values (which getter FromValue reads, which
// setter GetValue calls, how CompareTo compares, which single value
// CloneValue makes) is given by the element traits of the class, which live
// with the sources of the numeric arrays.
//
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayValue.h"

namespace vemo {

template <class Derived, class Stored, class Arg = Stored>
class VArrayOfNumbers : public VArrayValue {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayOfNumbers(int32 count = 0);
    VArrayOfNumbers(const VArrayOfNumbers& other);
    VArrayOfNumbers& operator=(const VArrayOfNumbers& other);
    ~VArrayOfNumbers() override = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Nothing outside 1..count.
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // The element (zero outside 1..count) against the value.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;
    void Sort(int32 first, int32 last, uint8 descending) override;

    // The typed search from element `start`, forward or backward; -1 when
    // nothing passes.
    virtual int32 Find(Arg value, int32 start, uint8 forward, CompareMethod method) const;
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

protected:
    const Stored* _Values() const { return reinterpret_cast<const Stored*>(_Data()); }
    Stored* _Values() { return reinterpret_cast<Stored*>(_Data()); }
    // The element; zero outside 1..count.
    Stored _ElementOrZero(int32 element) const { return ValidIndex(element) ? _Values()[element - 1] : Stored{}; }
    // Nothing outside 1..count.
    void _Store(Stored value, int32 element)
    {
        if (ValidIndex(element))
            _Values()[element - 1] = value;
    }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 _QuickFind(Arg value) const;
    // The largest and smallest element; the smallest and the largest number
    // of the type for an empty array.
    Stored _Max() const;
    Stored _Min() const;
};

}  // namespace vemo
