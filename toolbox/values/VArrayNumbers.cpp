// The numeric arrays: bytes, words, 32- and 64-bit integers, reals, time
// stamps and durations. Elements are read and written in bulk straight from
// and into the block.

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

// ---------------------------------------------------------------------------
// VArrayByte

VArrayByte::VArrayByte(int32 count) : VArrayValue(static_cast<int32>(sizeof(int8)))
{
    if (count > 0)
        SetCount(count);
}

VArrayByte::VArrayByte(const VArrayByte& other) : VArrayByte(0)
{
    Copy(other);
}

VArrayByte& VArrayByte::operator=(const VArrayByte& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayByte::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayByte::Clone() const
{
    return new VArrayByte(*this);
}

bool VArrayByte::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayByte::GetElemValueKind() const
{
    return VK_BYTE;
}

char VArrayByte::GetByte(int32 element) const
{
    return ValidIndex(element) ? static_cast<char>(_Values()[element - 1]) : char{};
}

void VArrayByte::FromByte(char value, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = static_cast<int8>(value);
}

void VArrayByte::FromValue(const VValueSingle& value, int32 element)
{
    FromByte(value.GetByte(), element);
}

void VArrayByte::GetValue(VValueSingle& value, int32 element) const
{
    value.FromByte(GetByte(element));
}

VValueSingle* VArrayByte::CloneValue(int32 element) const
{
    auto* value = new VByte;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayByte::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    return arrays::Order<int8>(static_cast<int8>(GetByte(element)), static_cast<int8>(other.GetByte()));
}

int32 VArrayByte::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(static_cast<char>(static_cast<uint8>(value.GetWord() & 0xFF)), start, forward, method);
}

int32 VArrayByte::Find(char value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<int8>(_Values(), GetCount(), static_cast<int8>(value), start, forward, method);
}

void VArrayByte::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > GetCount())
        return;
    QSort<int8>(_Values() + (first - 1), last - first + 1, descending);
}

void VArrayByte::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<int8>(data, a, b);
}

CompareResult VArrayByte::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<int8>(data, a), arrays::LoadSlot<int8>(data, b));
}

VError VArrayByte::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<int8>(stream, _Values(), GetCount());
}

VError VArrayByte::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<int8>(*this, stream, count);
}

int32 VArrayByte::QuickFind(char value) const
{
    return arrays::QuickFindIn<int8>(_Values(), GetCount(), static_cast<int8>(value));
}

char VArrayByte::GetMax() const
{
    const int8* values = _Values();
    int8 result = std::numeric_limits<int8>::min();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::max(result, values[i]);
    return static_cast<char>(result);
}

char VArrayByte::GetMin() const
{
    const int8* values = _Values();
    int8 result = std::numeric_limits<int8>::max();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::min(result, values[i]);
    return static_cast<char>(result);
}

// ---------------------------------------------------------------------------
// VArrayWord

VArrayWord::VArrayWord(int32 count) : VArrayValue(static_cast<int32>(sizeof(int16)))
{
    if (count > 0)
        SetCount(count);
}

VArrayWord::VArrayWord(const VArrayWord& other) : VArrayWord(0)
{
    Copy(other);
}

VArrayWord& VArrayWord::operator=(const VArrayWord& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayWord::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayWord::Clone() const
{
    return new VArrayWord(*this);
}

bool VArrayWord::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayWord::GetElemValueKind() const
{
    return VK_WORD;
}

int16 VArrayWord::GetWord(int32 element) const
{
    return ValidIndex(element) ? static_cast<int16>(_Values()[element - 1]) : int16{};
}

void VArrayWord::FromWord(int16 value, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = static_cast<int16>(value);
}

void VArrayWord::FromValue(const VValueSingle& value, int32 element)
{
    FromWord(value.GetWord(), element);
}

void VArrayWord::GetValue(VValueSingle& value, int32 element) const
{
    value.FromWord(GetWord(element));
}

VValueSingle* VArrayWord::CloneValue(int32 element) const
{
    auto* value = new VWord;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayWord::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    return arrays::Order<int16>(static_cast<int16>(GetWord(element)), static_cast<int16>(other.GetWord()));
}

int32 VArrayWord::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(value.GetWord(), start, forward, method);
}

int32 VArrayWord::Find(int16 value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<int16>(_Values(), GetCount(), static_cast<int16>(value), start, forward, method);
}

void VArrayWord::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > GetCount())
        return;
    QSort<int16>(_Values() + (first - 1), last - first + 1, descending);
}

void VArrayWord::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<int16>(data, a, b);
}

CompareResult VArrayWord::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<int16>(data, a), arrays::LoadSlot<int16>(data, b));
}

VError VArrayWord::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<int16>(stream, _Values(), GetCount());
}

VError VArrayWord::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<int16>(*this, stream, count);
}

int32 VArrayWord::QuickFind(int16 value) const
{
    return arrays::QuickFindIn<int16>(_Values(), GetCount(), static_cast<int16>(value));
}

int16 VArrayWord::GetMax() const
{
    const int16* values = _Values();
    int16 result = std::numeric_limits<int16>::min();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::max(result, values[i]);
    return static_cast<int16>(result);
}

int16 VArrayWord::GetMin() const
{
    const int16* values = _Values();
    int16 result = std::numeric_limits<int16>::max();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::min(result, values[i]);
    return static_cast<int16>(result);
}

// ---------------------------------------------------------------------------
// VArrayLong

VArrayLong::VArrayLong(int32 count) : VArrayValue(static_cast<int32>(sizeof(int32)))
{
    if (count > 0)
        SetCount(count);
}

VArrayLong::VArrayLong(const VArrayLong& other) : VArrayLong(0)
{
    Copy(other);
}

VArrayLong& VArrayLong::operator=(const VArrayLong& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayLong::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayLong::Clone() const
{
    return new VArrayLong(*this);
}

bool VArrayLong::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayLong::GetElemValueKind() const
{
    return VK_LONG;
}

int32 VArrayLong::GetLong(int32 element) const
{
    return ValidIndex(element) ? static_cast<int32>(_Values()[element - 1]) : int32{};
}

void VArrayLong::FromLong(int32 value, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = static_cast<int32>(value);
}

void VArrayLong::FromValue(const VValueSingle& value, int32 element)
{
    FromLong(value.GetLong(), element);
}

void VArrayLong::GetValue(VValueSingle& value, int32 element) const
{
    value.FromLong(GetLong(element));
}

VValueSingle* VArrayLong::CloneValue(int32 element) const
{
    auto* value = new VLong;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayLong::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    return arrays::Order<int32>(static_cast<int32>(GetLong(element)), static_cast<int32>(other.GetLong()));
}

int32 VArrayLong::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(value.GetLong(), start, forward, method);
}

int32 VArrayLong::Find(int32 value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<int32>(_Values(), GetCount(), static_cast<int32>(value), start, forward, method);
}

void VArrayLong::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > GetCount())
        return;
    QSort<int32>(_Values() + (first - 1), last - first + 1, descending);
}

void VArrayLong::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<int32>(data, a, b);
}

CompareResult VArrayLong::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<int32>(data, a), arrays::LoadSlot<int32>(data, b));
}

VError VArrayLong::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<int32>(stream, _Values(), GetCount());
}

VError VArrayLong::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<int32>(*this, stream, count);
}

int32 VArrayLong::QuickFind(int32 value) const
{
    return arrays::QuickFindIn<int32>(_Values(), GetCount(), static_cast<int32>(value));
}

int32 VArrayLong::GetMax() const
{
    const int32* values = _Values();
    int32 result = std::numeric_limits<int32>::min();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::max(result, values[i]);
    return static_cast<int32>(result);
}

int32 VArrayLong::GetMin() const
{
    const int32* values = _Values();
    int32 result = std::numeric_limits<int32>::max();
    for (int32 i = 0; i < GetCount(); ++i)
        result = std::min(result, values[i]);
    return static_cast<int32>(result);
}

// ---------------------------------------------------------------------------
// VArrayLong8

VArrayLong8::VArrayLong8(int32 count) : VArrayValue(static_cast<int32>(sizeof(int64)))
{
    if (count > 0)
        SetCount(count);
}

VArrayLong8::VArrayLong8(const VArrayLong8& other) : VArrayLong8(0)
{
    Copy(other);
}

VArrayLong8& VArrayLong8::operator=(const VArrayLong8& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayLong8::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayLong8::Clone() const
{
    return new VArrayLong8(*this);
}

bool VArrayLong8::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayLong8::GetElemValueKind() const
{
    return VK_LONG8;
}

int64 VArrayLong8::GetLong8(int32 element) const
{
    return ValidIndex(element) ? static_cast<int64>(_Values()[element - 1]) : int64{};
}

void VArrayLong8::FromLong8(int64 value, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = static_cast<int64>(value);
}

void VArrayLong8::FromValue(const VValueSingle& value, int32 element)
{
    FromLong8(value.GetLong8(), element);
}

void VArrayLong8::GetValue(VValueSingle& value, int32 element) const
{
    value.FromLong8(GetLong8(element));
}

VValueSingle* VArrayLong8::CloneValue(int32 element) const
{
    auto* value = new VLong8;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayLong8::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    return arrays::Order<int64>(static_cast<int64>(GetLong8(element)), static_cast<int64>(other.GetLong8()));
}

int32 VArrayLong8::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(value.GetLong8(), start, forward, method);
}

int32 VArrayLong8::Find(int64 value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<int64>(_Values(), GetCount(), static_cast<int64>(value), start, forward, method);
}

void VArrayLong8::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > GetCount())
        return;
    QSort<int64>(_Values() + (first - 1), last - first + 1, descending);
}

void VArrayLong8::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<int64>(data, a, b);
}

CompareResult VArrayLong8::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<int64>(data, a), arrays::LoadSlot<int64>(data, b));
}

VError VArrayLong8::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<int64>(stream, _Values(), GetCount());
}

VError VArrayLong8::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<int64>(*this, stream, count);
}

int32 VArrayLong8::QuickFind(int64 value) const
{
    return arrays::QuickFindIn<int64>(_Values(), GetCount(), static_cast<int64>(value));
}

// ---------------------------------------------------------------------------
// VArrayReal

VArrayReal::VArrayReal(int32 count) : VArrayValue(static_cast<int32>(sizeof(double)))
{
    if (count > 0)
        SetCount(count);
}

VArrayReal::VArrayReal(const VArrayReal& other) : VArrayReal(0)
{
    Copy(other);
}

VArrayReal& VArrayReal::operator=(const VArrayReal& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayReal::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayReal::Clone() const
{
    return new VArrayReal(*this);
}

bool VArrayReal::CanBeEvaluated() const
{
    return true;
}

ValueKind VArrayReal::GetElemValueKind() const
{
    return VK_REAL;
}

double VArrayReal::GetReal(int32 element) const
{
    return ValidIndex(element) ? static_cast<double>(_Values()[element - 1]) : double{};
}

void VArrayReal::FromReal(double value, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = static_cast<double>(value);
}

void VArrayReal::FromValue(const VValueSingle& value, int32 element)
{
    FromReal(value.GetReal(), element);
}

void VArrayReal::GetValue(VValueSingle& value, int32 element) const
{
    value.FromReal(GetReal(element));
}

VValueSingle* VArrayReal::CloneValue(int32 element) const
{
    auto* value = new VReal;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayReal::CompareTo(const VValueSingle& other, bool /*diacritical*/, int32 element) const
{
    return arrays::Order<double>(static_cast<double>(GetReal(element)), static_cast<double>(other.GetReal()));
}

int32 VArrayReal::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    return Find(value.GetReal(), start, forward, method);
}

int32 VArrayReal::Find(double value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<double>(_Values(), GetCount(), static_cast<double>(value), start, forward, method);
}

void VArrayReal::Sort(int32 first, int32 last, uint8 descending)
{
    if (first < 1 || first >= last || last > GetCount())
        return;
    QSort<double>(_Values() + (first - 1), last - first + 1, descending);
}

void VArrayReal::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<double>(data, a, b);
}

CompareResult VArrayReal::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<double>(data, a), arrays::LoadSlot<double>(data, b));
}

VError VArrayReal::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<double>(stream, _Values(), GetCount());
}

VError VArrayReal::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<double>(*this, stream, count);
}

int32 VArrayReal::QuickFind(double value) const
{
    return arrays::QuickFindIn<double>(_Values(), GetCount(), static_cast<double>(value));
}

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
    return GetCount() > 0 ? GetSum() / GetCount() : 0.0;
}

double VArrayReal::GetSquareSum() const
{
    if (GetCount() <= 0)
        return 0.0;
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

VArrayTime::VArrayTime(int32 count) : VArrayValue(static_cast<int32>(sizeof(uint64)))
{
    if (count > 0)
        SetCount(count);
}

VArrayTime::VArrayTime(const VArrayTime& other) : VArrayTime(0)
{
    Copy(other);
}

VArrayTime& VArrayTime::operator=(const VArrayTime& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayTime::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayTime::Clone() const
{
    return new VArrayTime(*this);
}

bool VArrayTime::CanBeEvaluated() const
{
    return true;
}

void VArrayTime::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<uint64>(data, a, b);
}

CompareResult VArrayTime::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<uint64>(data, a), arrays::LoadSlot<uint64>(data, b));
}

VError VArrayTime::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<uint64>(stream, _Values(), GetCount());
}

VError VArrayTime::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<uint64>(*this, stream, count);
}

ValueKind VArrayTime::GetElemValueKind() const
{
    return VK_TIME;
}

void VArrayTime::GetTime(VTime& time, int32 element) const
{
    if (ValidIndex(element))
        time.FromStamp(_Values()[element - 1]);
}

void VArrayTime::FromTime(const VTime& time, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = time.GetStamp();
}

void VArrayTime::FromValue(const VValueSingle& value, int32 element)
{
    VTime time;
    time.FromValue(value);
    FromTime(time, element);
}

void VArrayTime::GetValue(VValueSingle& value, int32 element) const
{
    value.FromTime(VTime(ValidIndex(element) ? _Values()[element - 1] : 0));
}

VValueSingle* VArrayTime::CloneValue(int32 element) const
{
    auto* value = new VTime;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayTime::CompareTo(const VValueSingle& other, bool diacritical, int32 element) const
{
    const VTime time(ValidIndex(element) ? _Values()[element - 1] : 0);
    return time.CompareTo(other, diacritical);
}

int32 VArrayTime::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    VTime time;
    time.FromValue(value);
    return Find(time, start, forward, method);
}

int32 VArrayTime::Find(const VTime& value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<uint64>(_Values(), GetCount(), value.GetStamp(), start, forward, method);
}

// ---------------------------------------------------------------------------
// VArrayDuration

VArrayDuration::VArrayDuration(int32 count) : VArrayValue(static_cast<int32>(sizeof(int64)))
{
    if (count > 0)
        SetCount(count);
}

VArrayDuration::VArrayDuration(const VArrayDuration& other) : VArrayDuration(0)
{
    Copy(other);
}

VArrayDuration& VArrayDuration::operator=(const VArrayDuration& other)
{
    if (&other != this)
        Copy(other);
    return *this;
}

const VValueInfo* VArrayDuration::GetValueInfo() const
{
    return &sInfo;
}

VValue* VArrayDuration::Clone() const
{
    return new VArrayDuration(*this);
}

bool VArrayDuration::CanBeEvaluated() const
{
    return true;
}

void VArrayDuration::SwapElements(uint8* data, int32 a, int32 b)
{
    arrays::SwapSlots<int64>(data, a, b);
}

CompareResult VArrayDuration::CompareElements(uint8* data, int32 a, int32 b)
{
    return arrays::Order(arrays::LoadSlot<int64>(data, a), arrays::LoadSlot<int64>(data, b));
}

VError VArrayDuration::WriteToStream(VStream* stream, int32 param) const
{
    arrays::WriteHeader(stream, param, GetValueKind(), GetCount());
    return arrays::PutNumbers<int64>(stream, _Values(), GetCount());
}

VError VArrayDuration::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 count = 0;
    const VError error = arrays::ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    return arrays::ReadNumbers<int64>(*this, stream, count);
}

ValueKind VArrayDuration::GetElemValueKind() const
{
    return VK_DURATION;
}

void VArrayDuration::GetDuration(VDuration& duration, int32 element) const
{
    duration.FromNbMilliseconds(ValidIndex(element) ? _Values()[element - 1] : 0);
}

void VArrayDuration::FromDuration(const VDuration& duration, int32 element)
{
    if (ValidIndex(element))
        _Values()[element - 1] = duration.ConvertToMilliseconds();
}

void VArrayDuration::FromValue(const VValueSingle& value, int32 element)
{
    VDuration duration;
    value.GetDuration(duration);
    FromDuration(duration, element);
}

void VArrayDuration::GetValue(VValueSingle& value, int32 element) const
{
    VDuration duration;
    GetDuration(duration, element);
    value.FromDuration(duration);
}

VValueSingle* VArrayDuration::CloneValue(int32 element) const
{
    auto* value = new VDuration;
    GetValue(*value, element);
    return value;
}

CompareResult VArrayDuration::CompareTo(const VValueSingle& other, bool diacritical, int32 element) const
{
    VDuration duration;
    GetDuration(duration, element);
    return duration.CompareTo(other, diacritical);
}

int32 VArrayDuration::Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const
{
    VDuration duration;
    value.GetDuration(duration);
    return Find(duration, start, forward, method);
}

int32 VArrayDuration::Find(const VDuration& value, int32 start, uint8 forward, CompareMethod method) const
{
    return arrays::FindIn<int64>(_Values(), GetCount(), value.ConvertToMilliseconds(), start, forward, method);
}

int32 VArrayDuration::QuickFind(const VDuration& duration) const
{
    return arrays::QuickFindIn<int64>(_Values(), GetCount(), duration.ConvertToMilliseconds());
}

}  // namespace vemo
