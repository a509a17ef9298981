// The numeric arrays: bytes, words, 32- and 64-bit integers, reals, time
// stamps and durations. Elements are read and written in bulk straight from
// and into the block. The common body is VArrayOfNumbers; the element traits
// below say how each kind's elements meet single values.

#include "toolbox/values/VArrayByte.h"
#include "toolbox/values/VArrayDuration.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayLong8.h"
#include "toolbox/values/VArrayReal.h"
#include "toolbox/values/VArrayTime.h"
#include "toolbox/values/VArrayWord.h"

#include <algorithm>
#include <limits>

#include "toolbox/values/VArrayElements.h"
#include "toolbox/values/VByte.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VWord.h"

namespace vemo {

namespace arrays {

// The element traits of a numeric array class:
//   Single       the single value class CloneValue makes;
//   kElemKind    the element value kind;
//   kSortsBlock  Sort quicksorts the block of numbers (otherwise the slot
//                sort of VArrayValue, through SwapElements/CompareElements);
//   Read         the number FromValue stores;
//   Key          the number Find(const VValueSingle&) looks for;
//   Write        gives a single value the number (GetValue);
//   Compare      an element against a single value (CompareTo);
//   FromArg      the number of the typed Find's and QuickFind's argument.
template <class Array>
struct NumberElements;

// A number that single values give and take through one getter and one
// setter of type Value; an element compares with the value's number.
template <class Stored, class Value, Value (VValueSingle::*Get)() const, void (VValueSingle::*Set)(Value),
          class SingleClass, ValueKind Kind>
struct PlainNumber {
    using Single = SingleClass;
    static constexpr ValueKind kElemKind = Kind;
    // Plain numbers are ordered by their stored value alone, so Sort can work on the block
    // directly.
    static constexpr bool kSortsBlock = true;

    static Stored Read(const VValueSingle& value) { return static_cast<Stored>((value.*Get)()); }
    static Stored Key(const VValueSingle& value) { return Read(value); }
    static void Write(VValueSingle& value, Stored element) { (value.*Set)(static_cast<Value>(element)); }
    static CompareResult Compare(Stored element, const VValueSingle& other, bool /*diacritical*/)
    {
        // The other value is first brought to the element's type by the same getter that FromValue
        // uses, so both sides are compared as they would be stored.
        return Order<Stored>(element, Read(other));
    }
    static Stored FromArg(Value value) { return static_cast<Stored>(value); }
};

// Key hides the inherited one, so only the search by single value is changed; storing and
// comparing still go through GetByte. A word of 200 (0x00C8) is looked for as -56, and 0x01FF as
// -1.
template <>
struct NumberElements<VArrayByte>
    : PlainNumber<int8, char, &VValueSingle::GetByte, &VValueSingle::FromByte, VByte, VK_BYTE> {
    // The search takes the low byte of the value's word.
    static int8 Key(const VValueSingle& value) { return static_cast<int8>(static_cast<uint8>(value.GetWord() & 0xFF)); }
};

template <>
struct NumberElements<VArrayWord>
    : PlainNumber<int16, int16, &VValueSingle::GetWord, &VValueSingle::FromWord, VWord, VK_WORD> {
};

template <>
struct NumberElements<VArrayLong>
    : PlainNumber<int32, int32, &VValueSingle::GetLong, &VValueSingle::FromLong, VLong, VK_LONG> {
};

template <>
struct NumberElements<VArrayLong8>
    : PlainNumber<int64, int64, &VValueSingle::GetLong8, &VValueSingle::FromLong8, VLong8, VK_LONG8> {
};

template <>
struct NumberElements<VArrayReal>
    : PlainNumber<double, double, &VValueSingle::GetReal, &VValueSingle::FromReal, VReal, VK_REAL> {
};

// Time stamps meet single values as VTime values.
template <>
struct NumberElements<VArrayTime> {
    using Single = VTime;
    static constexpr ValueKind kElemKind = VK_TIME;
    // Sort is left to the base, which comes back through SwapElements and CompareElements.
    static constexpr bool kSortsBlock = false;

    static uint64 Read(const VValueSingle& value)
    {
        // Going through a temporary VTime leaves the conversion from other kinds of value to
        // VTime::FromValue; only the resulting stamp is kept.
        VTime time;
        time.FromValue(value);
        return time.GetStamp();
    }
    static uint64 Key(const VValueSingle& value) { return Read(value); }
    static void Write(VValueSingle& value, uint64 element) { value.FromTime(VTime(element)); }
    static CompareResult Compare(uint64 element, const VValueSingle& other, bool diacritical)
    {
        // The stamp is turned back into a VTime so that its own comparison rules, including the
        // diacritical flag, decide the result. CompareElements, by contrast, orders the raw
        // stamps.
        const VTime time(element);
        return time.CompareTo(other, diacritical);
    }
    static uint64 FromArg(const VTime& time) { return time.GetStamp(); }
};

// Durations meet single values as VDuration values.
template <>
struct NumberElements<VArrayDuration> {
    using Single = VDuration;
    static constexpr ValueKind kElemKind = VK_DURATION;
    static constexpr bool kSortsBlock = false;

    // Rebuilds a duration from the stored millisecond count. Write and Compare both use it, so the
    // unit is fixed here and in the ConvertToMilliseconds calls of Read and FromArg; these must
    // change together.
    static VDuration AsDuration(int64 element)
    {
        VDuration duration;
        duration.FromNbMilliseconds(element);
        return duration;
    }
    static int64 Read(const VValueSingle& value)
    {
        VDuration duration;
        value.GetDuration(duration);
        return duration.ConvertToMilliseconds();
    }
    static int64 Key(const VValueSingle& value) { return Read(value); }
    static void Write(VValueSingle& value, int64 element) { value.FromDuration(AsDuration(element)); }
    static CompareResult Compare(int64 element, const VValueSingle& other, bool diacritical)
    {
        return AsDuration(element).CompareTo(other, diacritical);
    }
    static int64 FromArg(const VDuration& duration) { return duration.ConvertToMilliseconds(); }
};

}  // namespace arrays

// ---------------------------------------------------------------------------
// VArrayOfNumbers

template <class Derived, class Stored, class Arg>
VArrayOfNumbers<Derived, Stored, Arg>::VArrayOfNumbers(int32 count) : VArrayValue(static_cast<int32>(sizeof(Stored)))
{
    // The base already knows the element size from the initializer, which SetCount needs to size
    // the block. A zero or negative count skips the call and leaves the array empty.
    if (count > 0)
        SetCount(count);
}

// Delegates to the count constructor first, so the base is set up as an empty array with the right
// element size before Copy fills it.
template <class Derived, class Stored, class Arg>
VArrayOfNumbers<Derived, Stored, Arg>::VArrayOfNumbers(const VArrayOfNumbers& other) : VArrayOfNumbers(0)
{
    Copy(other);
}

template <class Derived, class Stored, class Arg>
VArrayOfNumbers<Derived, Stored, Arg>& VArrayOfNumbers<Derived, Stored, Arg>::operator=(const VArrayOfNumbers& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

template <class Derived, class Stored, class Arg>
const VValueInfo* VArrayOfNumbers<Derived, Stored, Arg>::GetValueInfo() const
{
    return &Derived::sInfo;
}

template <class Derived, class Stored, class Arg>
VValue* VArrayOfNumbers<Derived, Stored, Arg>::Clone() const
{
    // The cast relies on Derived being the class that names itself as the template argument. A
    // class derived further from it would be cloned as Derived unless it overrides this method.
    return new Derived(static_cast<const Derived&>(*this));
}

template <class Derived, class Stored, class Arg>
bool VArrayOfNumbers<Derived, Stored, Arg>::CanBeEvaluated() const
{
    return true;
}

template <class Derived, class Stored, class Arg>
ValueKind VArrayOfNumbers<Derived, Stored, Arg>::GetElemValueKind() const
{
    return arrays::NumberElements<Derived>::kElemKind;
}

template <class Derived, class Stored, class Arg>
void VArrayOfNumbers<Derived, Stored, Arg>::FromValue(const VValueSingle& value, int32 element)
{
    // The value is converted before the element number is checked; _Store then drops the number if
    // the element is outside 1..count.
    _Store(arrays::NumberElements<Derived>::Read(value), element);
}

template <class Derived, class Stored, class Arg>
void VArrayOfNumbers<Derived, Stored, Arg>::GetValue(VValueSingle& value, int32 element) const
{
    // Outside 1..count the value is set to zero, not left as it was. Picture arrays differ here:
    // their GetValue leaves the value alone.
    arrays::NumberElements<Derived>::Write(value, _ElementOrZero(element));
}

template <class Derived, class Stored, class Arg>
VValueSingle* VArrayOfNumbers<Derived, Stored, Arg>::CloneValue(int32 element) const
{
    // The caller owns the new value. An element number outside 1..count still yields an object,
    // holding zero, so null is not the sign of a bad index here.
    auto* value = new typename arrays::NumberElements<Derived>::Single;
    GetValue(*value, element);
    return value;
}

template <class Derived, class Stored, class Arg>
CompareResult VArrayOfNumbers<Derived, Stored, Arg>::CompareTo(const VValueSingle& other, bool diacritical,
                                                               int32 element) const
{
    return arrays::NumberElements<Derived>::Compare(_ElementOrZero(element), other, diacritical);
}

template <class Derived, class Stored, class Arg>
int32 VArrayOfNumbers<Derived, Stored, Arg>::Find(const VValueSingle& value, int32 start, uint8 forward,
                                                  CompareMethod method) const
{
    // Key makes the number to look for, whereas the typed Find below uses FromArg. For byte arrays
    // the two differ, since Key takes the low byte of the value's word.
    return arrays::FindIn<Stored>(_Values(), GetCount(), arrays::NumberElements<Derived>::Key(value), start, forward,
                                  method);
}

template <class Derived, class Stored, class Arg>
int32 VArrayOfNumbers<Derived, Stored, Arg>::Find(Arg value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<Stored>(_Values(), GetCount(), arrays::NumberElements<Derived>::FromArg(value), start,
                                  forward, method);
}

template <class Derived, class Stored, class Arg>
void VArrayOfNumbers<Derived, Stored, Arg>::Sort(int32 first, int32 last, uint8 descending)
{
    // Decided at compile time: for time stamps and durations the quicksort branch is not
    // instantiated, and the base gets the range unchanged.
    if constexpr (!arrays::NumberElements<Derived>::kSortsBlock) {
        VArrayValue::Sort(first, last, descending);
    } else {
        // A range that reaches outside 1..count is refused as a whole, not trimmed. A single
        // element needs no sorting, so first == last also ends here.
        if (first < 1 || first >= last || last > GetCount())
            return;
        // Element numbers from 1 become an offset and a length: first 2 and last 5 sort 4 numbers
        // starting at _Values() + 1.
        QSort<Stored>(_Values() + (first - 1), last - first + 1, descending);
    }
}

template <class Derived, class Stored, class Arg>
void VArrayOfNumbers<Derived, Stored, Arg>::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<Stored>(data, a, b);
}

template <class Derived, class Stored, class Arg>
CompareResult VArrayOfNumbers<Derived, Stored, Arg>::CompareElements(uint8* data, int32 a, int32 b)
{
    // Loads both slots from the block passed in, not from _Values(), so the order depends only on
    // the data the caller hands over.
    return arrays::Order(arrays::LoadSlot<Stored>(data, a), arrays::LoadSlot<Stored>(data, b));
}

template <class Derived, class Stored, class Arg>
VError VArrayOfNumbers<Derived, Stored, Arg>::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<Stored>(stream, _Values(), GetCount());
}

template <class Derived, class Stored, class Arg>
VError VArrayOfNumbers<Derived, Stored, Arg>::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    // The param is ignored and reading starts at the count, so a kind word written for the "VVAL"
    // tag must already have been consumed. If the count cannot be read, the array keeps its
    // present elements, unlike a picture array, which empties itself first.
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<Stored>(*this, stream, count);
}

template <class Derived, class Stored, class Arg>
int32 VArrayOfNumbers<Derived, Stored, Arg>::_QuickFind(Arg value) const
{
    // The halving search gives a meaningful answer only while the block is sorted ascending;
    // nothing here checks that.
    return arrays::QuickFindIn<Stored>(_Values(), GetCount(), arrays::NumberElements<Derived>::FromArg(value));
}

template <class Derived, class Stored, class Arg>
Stored VArrayOfNumbers<Derived, Stored, Arg>::_Max() const
{
    const Stored* values = _Values();
    // lowest() and not min() matters for double, where min() is the smallest positive normal
    // number: for -5 and -2 the result would then be that tiny positive number instead of -2.
    Stored result = std::numeric_limits<Stored>::lowest();
    // With result as the first argument, std::max keeps it whenever the comparison is false, so a
    // NaN element is passed over. _Min relies on the same argument order.
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::max(result, values[i]);
    return result;
}

template <class Derived, class Stored, class Arg>
Stored VArrayOfNumbers<Derived, Stored, Arg>::_Min() const
{
    const Stored* values = _Values();
    Stored result = std::numeric_limits<Stored>::max();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::min(result, values[i]);
    return result;
}

// The member bodies live in this source, so each array class needs its instantiation here to link.
// A new numeric array also needs its NumberElements specialization above, declared before this
// point.
template class VArrayOfNumbers<VArrayByte, int8, char>;
template class VArrayOfNumbers<VArrayWord, int16>;
template class VArrayOfNumbers<VArrayLong, int32>;
template class VArrayOfNumbers<VArrayLong8, int64>;
template class VArrayOfNumbers<VArrayReal, double>;
template class VArrayOfNumbers<VArrayTime, uint64, const VTime&>;
template class VArrayOfNumbers<VArrayDuration, int64, const VDuration&>;

// ---------------------------------------------------------------------------
// VArrayReal

double VArrayReal::GetSum() const
{
    const double* values = _Values();
    double sum = 0.0;
    for (int32 i = 0; i < GetCount(); ++i)
        sum += values[i];
    return sum;
}

double VArrayReal::GetAverage() const
{
    // The guard keeps an empty array from dividing 0.0 by 0, which would give NaN.
    return GetCount() > 0 ? GetSum() / GetCount() : 0.0;
}

double VArrayReal::GetSquareSum() const
{
    if (GetCount() <= 0)
        return 0.0;
    // Takes two passes, one for the mean and one for the squared distances from it. For 1, 2, 3
    // and 6 the mean is 3 and the result is 4 + 1 + 0 + 9 = 14.
    const double mean = GetAverage();
    const double* values = _Values();
    double sum = 0.0;
    for (int32 i = 0; i < GetCount(); ++i)
        sum += (values[i] - mean) * (values[i] - mean);
    return sum;
}

double VArrayReal::GetStdDev() const
{
    return GetCount() > 0 ? GetSquareSum() / GetCount() : 0.0;
}

// ---------------------------------------------------------------------------
// VArrayTime

void VArrayTime::GetTime(VTime& time, int32 element) const
{
    // Outside 1..count the caller's time keeps its value. GetDuration below differs: it sets the
    // duration to zero milliseconds.
    if (ValidIndex(element))
        time.FromStamp(_Values()[element - 1]);
}

void VArrayTime::FromTime(const VTime& time, int32 element)
{
    _Store(time.GetStamp(), element);
}

// ---------------------------------------------------------------------------
// VArrayDuration

void VArrayDuration::GetDuration(VDuration& duration, int32 element) const
{
    duration.FromNbMilliseconds(_ElementOrZero(element));
}

void VArrayDuration::FromDuration(const VDuration& duration, int32 element)
{
    // Only whole-array storage in milliseconds is kept, the same unit GetDuration reads back; an
    // element outside 1..count is ignored by _Store.
    _Store(duration.ConvertToMilliseconds(), element);
}

}  // namespace vemo
