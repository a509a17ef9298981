/*
 * Keeps a tagged union in step with the references it owns: text and containers are counted, other
 * payloads are plain bytes. Where a new payload is counted, it is secured before _Dispose drops
 * the old one, because the old one may be all that keeps it alive. The Set methods leave the stamp
 * as it is, while copy assignment draws a fresh one. Besides storage, the code converts, orders
 * and deeply compares values, hands parsing and writing to the importer and writers, and passes a
 * shared change record down through stored containers.
 */
#include "toolbox/json/VJSONValue.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBinaryWriter.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/json/VJSONWriter.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"

namespace vemo {

// The counter comes first: the constant values below take stamps from it.
constinit std::atomic<int32> VJSONValue::sStamp{0};
// GetInlineString answers a reference, so values that are not text need a record that outlives the
// call.
const VInlineString VJSONValue::sEmptyInline{};

const VJSONValue VJSONValue::sUndefined(JSON_undefined);
const VJSONValue VJSONValue::sNull(JSON_null);
const VJSONValue VJSONValue::sTrue(JSON_true);
const VJSONValue VJSONValue::sFalse(JSON_false);
// Code 9 is above each JSONType, so CompareTo places this value after the real ones; compared with
// itself it reaches the default branch and gives CR_UNRELEVANT.
const VJSONValue VJSONValue::sLastType(VJSONValue::LastTypeTag{});
const VString VJSONValue::sUndefinedString("undefined");
const VString VJSONValue::sNullString("null");
const VString VJSONValue::sTrueString("true");
const VString VJSONValue::sFalseString("false");
const VString VJSONValue::sObjectString("[object Object]");

namespace {

constexpr uint32 kStampBlock = 256;

// The text writer's refusals under 0x800 that the binary form can carry.
constexpr VError kErrorNativeObject = MakeVError(kSIGNATURE_VEMO, 911);
constexpr VError kErrorClassedObject = MakeVError(kSIGNATURE_VEMO, 914);
constexpr const char* kBinaryObjectPropertyName = "__PRIVATE_BINARY_OBJECT";

// 2024-03-15 packs to 0x07E8030F. While month and day fit in a byte, the order of the integers is
// the order of the dates, which CompareTo relies on; a larger month or day carries into the field
// above it.
int32 PackDate(int16 year, int16 month, int16 day) noexcept
{
    // In 32 bits with wrapping, as the packed form is defined.
    return static_cast<int32>(static_cast<uint32>(static_cast<int32>(year)) * 65536u +
                              static_cast<uint32>(static_cast<int32>(month)) * 256u +
                              static_cast<uint32>(static_cast<int32>(day)));
}

// Numbers: NaN equals NaN and is below every number; reals closer than the
// options' tolerance are equal unless the options ask for exact reals.
CompareResult CompareNumbers(double a, double b, const VCompareOptions& options)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB) {
        if (nanA && nanB)
            return CR_EQUAL;
        return nanA ? CR_SMALLER : CR_BIGGER;
    }
    // The == test also catches two equal infinities, whose difference is NaN and would fail the
    // tolerance test.
    if (a == b || (!options.IsDiacritical() && std::fabs(a - b) < options.GetEpsilon()))
        return CR_EQUAL;
    return a < b ? CR_SMALLER : CR_BIGGER;
}

}  // namespace

// With sStamp at 0 the block is 1 to 256: this call answers 1 and leaves 255 for NewStamp, and the
// next block, whichever thread takes it, starts at 257. Relaxed order is enough because only the
// uniqueness of the range matters; no other data is published through the counter.
int32 VJSONValue::_NewStampBlock() noexcept
{
    // Unsigned arithmetic: the counter wraps silently.
    tNextStamp = static_cast<uint32>(sStamp.fetch_add(static_cast<int32>(kStampBlock), std::memory_order_relaxed)) + 1;
    tStampsLeft = kStampBlock - 1;
    return static_cast<int32>(tNextStamp++);
}

VJSONValue::VJSONValue() noexcept : fType(JSON_undefined), fStamp(NewStamp()), fNumber(0) {}

VJSONValue::VJSONValue(LastTypeTag) noexcept : fType(static_cast<JSONType>(9)), fStamp(NewStamp()), fNumber(0) {}

VJSONValue::VJSONValue(JSONType type) : fType(type), fStamp(NewStamp()), fNumber(0)
{
    switch (type) {
        case JSON_string: fString = VInlineString{}; break;
        // The creation reference of the new container becomes this value's own, so no Retain
        // follows, unlike in the constructors that are given a pointer.
        case JSON_object: fObject = new VJSONObject(); break;
        case JSON_array: fArray = new VJSONArray(); break;
        case JSON_date: fDate = 0; break;
        default: break;
    }
}

VJSONValue::VJSONValue(VJSONObject* object) noexcept
    : fType(object != nullptr ? JSON_object : JSON_null), fStamp(NewStamp()), fObject(object)
{
    if (object != nullptr)
        object->Retain();
}

VJSONValue::VJSONValue(VJSONArray* array) noexcept
    : fType(array != nullptr ? JSON_array : JSON_null), fStamp(NewStamp()), fArray(array)
{
    if (array != nullptr)
        array->Retain();
}

VJSONValue::VJSONValue(const VString& text) : fType(JSON_null), fStamp(NewStamp()), fNumber(0)
{
    if (!text.IsNull()) {
        fString = VInlineString{};
        text.RetainBuffer(fString);
        fType = JSON_string;
    }
}

VJSONValue::VJSONValue(const VInlineString& text) noexcept : fType(JSON_string), fStamp(NewStamp()), fString(text)
{
    VString::RetainInlineString(fString);
}

VJSONValue::VJSONValue(const VTime& time) : fType(JSON_null), fStamp(NewStamp()), fNumber(0)
{
    // SetTime disposes of the old payload first, so the members must already describe a value that
    // owns nothing; that is why the initializers make it null.
    SetTime(time);
}

VJSONValue::VJSONValue(const VJSONValue& other) noexcept : fType(other.fType), fStamp(NewStamp()), fNumber(0)
{
    _CopyPayload(other);
}

// The copy takes sizeof fString bytes whatever the type is, so fString has to stay the widest
// member of the union; a wider one would be cut short. Whatever this value held before must
// already be released, since it is overwritten here. The null tests cover a source that was moved
// from.
void VJSONValue::_CopyPayload(const VJSONValue& other) noexcept
{
    // The type is set; the payload is copied as raw bytes, then the shared
    // part gains a reference.
    std::memcpy(static_cast<void*>(&fString), &other.fString, sizeof fString);
    switch (fType) {
        case JSON_string: VString::RetainInlineString(fString); break;
        case JSON_object:
            if (fObject != nullptr)
                fObject->Retain();
            break;
        case JSON_array:
            if (fArray != nullptr)
                fArray->Retain();
            break;
        default: break;
    }
}

VJSONValue& VJSONValue::operator=(const VJSONValue& other) noexcept
{
    if (this != &other) {
        // Take the new payload first: the source may be held by what this
        // value releases.
        VJSONValue copy(other);
        _Dispose();
        fType = copy.fType;
        // Taking the payload empties copy, so the reference changes hands without a second Retain
        // and the destructor of copy has nothing left to release.
        _TakePayload(copy);
        fStamp = NewStamp();
    }
    return *this;
}

VJSONValue& VJSONValue::operator=(VJSONValue&& other) noexcept
{
    if (this != &other) {
        // The source may lie inside a container that this value is about to release, so its
        // payload and stamp are moved to a local before _Dispose can destroy it.
        VJSONValue taken(std::move(other));
        _Dispose();
        fType = taken.fType;
        fStamp = taken.fStamp;
        _TakePayload(taken);
    }
    return *this;
}

// Container pointers are nulled before Release, so a destruction that leads back to this value
// finds nothing to release twice. fType is left alone; a caller that goes on using the value must
// set both type and payload next.
void VJSONValue::_Dispose() noexcept
{
    switch (fType) {
        case JSON_string: VString::ReleaseInlineString(fString); break;
        case JSON_object:
            if (VJSONObject* object = std::exchange(fObject, nullptr))
                object->Release();
            break;
        case JSON_array:
            if (VJSONArray* array = std::exchange(fArray, nullptr))
                array->Release();
            break;
        default: break;
    }
}

void VJSONValue::Clear() noexcept
{
    switch (fType) {
        case JSON_true: fType = JSON_false; break;
        case JSON_string: VString::ReleaseInlineString(fString); break;
        case JSON_number: fNumber = 0; break;
        case JSON_object:
        case JSON_array:
            // Containers are let go rather than emptied, since other values may share them and
            // would see their members vanish.
            _Dispose();
            fType = JSON_null;
            fNumber = 0;
            break;
        case JSON_date: fDate = 0; break;
        default: break;
    }
}

VJSONObject* VJSONValue::RetainObject() const noexcept
{
    if (fType != JSON_object || fObject == nullptr)
        return nullptr;
    fObject->Retain();
    return fObject;
}

VJSONArray* VJSONValue::RetainArray() const noexcept
{
    if (fType != JSON_array || fArray == nullptr)
        return nullptr;
    fArray->Retain();
    return fArray;
}

void VJSONValue::SetNull() noexcept
{
    _Dispose();
    fType = JSON_null;
    fNumber = 0;
}

void VJSONValue::SetUndefined() noexcept
{
    _Dispose();
    fType = JSON_undefined;
    fNumber = 0;
}

void VJSONValue::SetBool(bool value) noexcept
{
    _Dispose();
    fType = value ? JSON_true : JSON_false;
    fNumber = 0;
}

void VJSONValue::SetNumber(double number) noexcept
{
    _Dispose();
    fType = JSON_number;
    fNumber = number;
}

void VJSONValue::SetString(const VString& text)
{
    if (text.IsNull()) {
        SetNull();
        return;
    }
    if (fType == JSON_string) {
        // This value already holds a reference to that buffer, so only the length is taken over
        // and no count changes.
        if (fString.fString != nullptr && fString.fString == text.GetCPointer()) {
            fString.fLength = text.GetLength();  // the very buffer
            return;
        }
        if (fString.fLength == 0 && text.GetLength() == 0)
            return;
    }
    VInlineString record;
    // The new buffer is retained before the old payload goes: if this value holds an object,
    // releasing it may destroy the very string passed in.
    text.RetainBuffer(record);
    _Dispose();
    fType = JSON_string;
    fString = record;
}

void VJSONValue::SetString(const VInlineString& text) noexcept
{
    VString::RetainInlineString(text);
    // The argument may be this value's own record, as in SetString(GetInlineString()), or lie in a
    // container that _Dispose frees, so it is copied out before the release.
    const VInlineString record = text;
    _Dispose();
    fType = JSON_string;
    fString = record;
}

void VJSONValue::SetObject(VJSONObject* object) noexcept
{
    if (object == nullptr) {
        SetNull();
        return;
    }
    if (fType == JSON_object && fObject == object)
        return;
    // Retain has to come before _Dispose. If this value holds a parent whose property is the only
    // owner of the given child, releasing the parent first would destroy the child before it is
    // stored.
    object->Retain();
    _Dispose();
    fType = JSON_object;
    fObject = object;
}

void VJSONValue::SetArray(VJSONArray* array) noexcept
{
    if (array == nullptr) {
        SetNull();
        return;
    }
    if (fType == JSON_array && fArray == array)
        return;
    array->Retain();
    _Dispose();
    fType = JSON_array;
    fArray = array;
}

void VJSONValue::SetTime(const VTime& time)
{
    if (time.IsNull()) {
        SetNull();
        return;
    }
    int16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    // The time of day is dropped: 2024-03-15 at 23:30 UTC is kept as the day alone, and GetTime
    // gives it back at 00:00 UTC.
    SetDate(year, month, day);
}

void VJSONValue::SetDate(int16 year, int16 month, int16 day) noexcept
{
    _Dispose();
    fType = JSON_date;
    // fDate fills only four bytes of the union, and _CopyPayload later copies more than that, so
    // the wider member is zeroed first.
    fNumber = 0;
    fDate = PackDate(year, month, day);
}

// Undoes PackDate: from 0x07E8030F the shift by 16 gives 2024, the middle byte 3 and the low byte
// 15. The right shift keeps the sign, so a negative year comes back negative. The three pointers
// are written on both paths and must not be null.
bool VJSONValue::GetDate(int16* year, int16* month, int16* day) const noexcept
{
    if (fType != JSON_date) {
        *year = *month = *day = 0;
        return false;
    }
    *year = static_cast<int16>(fDate >> 16);
    *month = static_cast<int16>((fDate >> 8) & 0xFF);
    *day = static_cast<int16>(fDate & 0xFF);
    return true;
}

void VJSONValue::GetTime(VTime& out) const
{
    int16 year = 0, month = 0, day = 0;
    if (GetDate(&year, &month, &day)) {
        out.FromUTCTime(year, month, day, 0, 0, 0, 0);
    } else if (fType == JSON_string) {
        out.FromString(VString(fString, true));
    } else {
        out.Clear();
        out.SetNull(true);
    }
}

double VJSONValue::GetNumber() const
{
    switch (fType) {
        case JSON_true: return 1;
        case JSON_number: return fNumber;
        case JSON_string: {
            const VString text(fString, true);
            const UniChar* units = text.GetCPointer();
            // Setting bit 0x20 turns X into x, so "0x1F" and "0X1F" both take the hexadecimal path
            // and give 31. The prefix must be at the very start: "-0x1F" goes to GetReal.
            if (text.GetLength() >= 2 && units[0] == u'0' && (units[1] | 0x20) == u'x')
                return static_cast<double>(text.GetHexLong());
            return text.GetReal();
        }
        // Dates end here too, so a date that GetBool counts as true still has the number 0.
        default: return 0;
    }
}

bool VJSONValue::GetBool() const noexcept
{
    switch (fType) {
        case JSON_true:
        case JSON_object:
        case JSON_array: return true;
        case JSON_string: return fString.fLength != 0;
        case JSON_number: return fNumber != 0;  // NaN too
        case JSON_date: return fDate != 0;
        default: return false;
    }
}

VError VJSONValue::GetString(VString& out, std::unordered_set<const VJSONArray*>* seen) const
{
    switch (fType) {
        case JSON_false: out.FromString(sFalseString); break;
        case JSON_true: out.FromString(sTrueString); break;
        case JSON_string: out.FromString(fString); break;
        case JSON_number: VReal::RealToJSONString(fNumber, out); break;
        case JSON_object: out.FromString(sObjectString); break;
        case JSON_date: {
            VTime time;
            GetTime(time);
            time.GetJSONString(out, 0x200);
            break;
        }
        case JSON_array:
            // The one branch that can answer an error: seen is passed on to the array so that an
            // array holding itself is reported instead of being joined without end.
            if (fArray != nullptr)
                return fArray->GetString(out, seen);
            out.Clear();
            break;
        default: out.Clear(); break;
    }
    return VE_OK;
}

VJSONValue VJSONValue::GetProperty(const VString& name) const
{
    if (fType == JSON_object && fObject != nullptr)
        return fObject->GetProperty(name);
    return VJSONValue(sUndefined);
}

void VJSONValue::SetProperty(const VString& name, const VJSONValue& value)
{
    if (fType == JSON_object && fObject != nullptr)
        fObject->SetProperty(name, value);
}

VValueSingle* VJSONValue::CreateVValue(bool withMarkers) const
{
    switch (fType) {
        case JSON_false:
        case JSON_true: return new VBoolean(fType == JSON_true ? 1 : 0);
        case JSON_string: return new VString(fString);
        case JSON_number: return new VReal(fNumber);
        case JSON_date: {
            auto* time = new VTime();
            GetTime(*time);
            return time;
        }
        case JSON_object:
        case JSON_array:
            if (withMarkers) {
                // The last unit tells the kind, 1 for an object and 2 for an array; nothing of the
                // container's content is carried.
                const UniChar marker[4] = {1, 2, 3, static_cast<UniChar>(fType == JSON_object ? 1 : 2)};
                return new VString(marker, 4);
            }
            return new VString(true);
        default: return new VString(true);
    }
}

CompareResult VJSONValue::CompareTo(const VJSONValue& other, const VCompareOptions& options) const
{
    if (fType != other.fType) {
        // Null has code 0 and undefined code 7, so without this test they would land at opposite
        // ends of the type order. False and true are types of their own, which is why false sorts
        // below true by the line after this test and the switch need not look at them.
        if (IsNullOrUndefined() && other.IsNullOrUndefined())
            return CR_EQUAL;
        return fType < other.fType ? CR_SMALLER : CR_BIGGER;
    }
    switch (fType) {
        case JSON_null:
        case JSON_false:
        case JSON_true:
        case JSON_undefined: return CR_EQUAL;
        case JSON_string: {
            const VString mine(fString, true);
            const VString theirs(other.fString, true);
            return mine.CompareToSameKindWithOptions(&theirs, options);
        }
        case JSON_number: return CompareNumbers(fNumber, other.fNumber, options);
        case JSON_object:
        case JSON_array: {
            // Arrays are read through fObject as well, since both pointers share the union's
            // storage. std::less is used because a plain < on unrelated pointers has no guaranteed
            // order. The result says nothing about content and can differ from run to run.
            const void* mine = fObject;
            const void* theirs = other.fObject;
            if (mine == theirs)
                return CR_EQUAL;
            return std::less<const void*>()(mine, theirs) ? CR_SMALLER : CR_BIGGER;
        }
        case JSON_date: return fDate == other.fDate ? CR_EQUAL : (fDate < other.fDate ? CR_SMALLER : CR_BIGGER);
        default: return CR_UNRELEVANT;
    }
}

bool VJSONValue::DeepEqualTo(const VJSONValue& other, const VCompareOptions& options) const
{
    DeepEqualVisited visited;
    return _DeepEqualTo(*this, other, options, visited);
}

// Works through a stack instead of recursing. For [1,[2]] against [1,[3]] the outer pair is pushed
// first; its step finds 1 equal to 1 and pushes [2] with [3], whose step finds the difference and
// ends the walk with false.
bool VJSONValue::_DeepEqualTo(const VJSONValue& a, const VJSONValue& b, const VCompareOptions& options,
                              DeepEqualVisited& visited)
{
    DeepEqualPending pending;
    if (!_DeepEqualMember(a, b, options, pending))
        return false;
    while (!pending.empty()) {
        // The pair is moved out before the pop because the step below pushes onto pending, which
        // may reallocate it. As values, the two also keep their containers alive during the step.
        const std::pair<VJSONValue, VJSONValue> next = std::move(pending.back());
        pending.pop_back();
        const VJSONValue& x = next.first;
        const VJSONValue& y = next.second;
        // _DeepEqualMember pushes only pairs of one type, so the type of x decides for both.
        const bool equal =
            x.fType == JSON_array
                ? x.fArray != nullptr && x.fArray->_DeepEqualStep(y.fArray, options, visited, pending)
                : x.fObject != nullptr && x.fObject->_DeepEqualStep(y.fObject, options, visited, pending);
        if (!equal)
            return false;
    }
    return true;
}

bool VJSONValue::_DeepEqualMember(const VJSONValue& a, const VJSONValue& b, const VCompareOptions& options,
                                  DeepEqualPending& pending)
{
    // Stricter than CompareTo: null and undefined count as equal there but differ here.
    if (a.fType != b.fType)
        return false;
    if (a.fType == JSON_array || a.fType == JSON_object) {
        pending.emplace_back(a, b);
        return true;
    }
    // Scalars go through CompareTo, so the options' number tolerance and text rules hold at any
    // depth.
    return a.CompareTo(b, options) == CR_EQUAL;
}

VError VJSONValue::ParseFromString(const VString& text, bool convertDates, bool anyDateForm)
{
    // anyDateForm has an effect only together with convertDates; without it the options stay 0.
    const uint32 options = !convertDates ? 0 : (anyDateForm ? 0x240 : 0xC0);
    return VJSONImporter::ParseString(text, *this, options);
}

VError VJSONValue::LoadFromFile(const IFile* file, bool convertDates)
{
    return VJSONImporter::ParseFile(file, *this, convertDates ? 0xC0 : 0);
}

VError VJSONValue::SaveToFile(const IFile* file, uint32 options) const
{
    return VJSONWriter::StringifyValueToFile(file, *this, options);
}

VError VJSONValue::Stringify(VString& out, uint32 options) const
{
    if ((options & 0x800) == 0) {
        VJSONWriter writer(options);
        return writer.StringifyValue(*this, out);
    }
    // What only the binary form can carry (a container met twice or within
    // itself, native or classed objects) falls back to it: the Base64 of the
    // bytes under "__PRIVATE_BINARY_OBJECT", which the parser reads back.
    VError error = VE_OK;
    {
        // The inner block limits the installer to this first attempt, so it no longer applies when
        // the binary form is written.
        StErrorContextInstaller fallible(VE_JSON_CIRCULAR, kErrorNativeObject, kErrorClassedObject,
                                         VE_JSON_OBJECT_REPEATED);
        VJSONWriter writer(options | 0x18100);
        error = writer.StringifyValue(*this, out);
    }
    // Success leaves here as well, since VE_OK is none of the four; only those four errors lead on
    // to the binary form.
    if (error != VE_JSON_CIRCULAR && error != kErrorNativeObject && error != kErrorClassedObject &&
        error != VE_JSON_OBJECT_REPEATED) {
        return error;
    }
    VJSONBinaryWriter binary(64);
    VJSONBinaryWriter::Buffer bytes;
    if (error = binary.StreamValue(*this, bytes); error != VE_OK)
        return error;
    VString base64;
    if (!base64.EncodeBase64(bytes.GetDataPtr(), static_cast<size_t>(bytes.GetDataSize()))) {
        vemo::_ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    VJSONValue wrapper(JSON_object);
    wrapper.SetProperty(VString(kBinaryObjectPropertyName), VJSONValue(base64));
    // The wrapper is an object with a single string, so it needs no fallback itself: 0x800 is
    // cleared, and the flags added for the first attempt are left out.
    VJSONWriter writer(options & ~0x800u);
    return writer.StringifyValue(wrapper, out);
}

// The stamp must not be null; CheckAndUpdateJsonStamp tests that before calling.
void VJSONValue::_UpdateJsonStamp(const VJSONValue& value, VJSONStamp* stamp)
{
    // Raised before the type is looked at, because storing a number or text is a change of the
    // tree too.
    ++stamp->fCounter;
    const VJSONStamp* own = nullptr;
    if (const VJSONObject* object = value.GetObject())
        own = object->GetJSONStamp();
    else if (const VJSONArray* array = value.GetArray())
        own = array->GetJSONStamp();
    else
        return;
    // A container already on this record is taken to have handed it to its members, which spares a
    // walk over everything below it. One with no record, or another one, is walked.
    if (own != stamp) {
        std::set<const void*> visited;
        _ChangeJSONStamp(value, stamp, visited);
    }
}

// Each container is entered in visited before its members are followed, so an object that holds
// itself stops at the second meeting, and in [b, b] the array b is walked once. Scalars match
// neither branch and end the descent.
void VJSONValue::_ChangeJSONStamp(const VJSONValue& value, VJSONStamp* stamp, std::set<const void*>& visited)
{
    if (VJSONArray* array = value.GetArray()) {
        if (!visited.insert(array).second)
            return;
        array->SetJSONStamp(stamp);
        for (size_t i = 0; i < array->GetCount(); ++i)
            _ChangeJSONStamp(array->GetAt(i), stamp, visited);
    } else if (VJSONObject* object = value.GetObject()) {
        if (!visited.insert(object).second)
            return;
        object->SetJSONStamp(stamp);
        for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
            _ChangeJSONStamp(it.GetValue(), stamp, visited);
    }
}

}  // namespace vemo
