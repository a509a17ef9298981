// Property paths of VJSONObject.

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

// True for an empty text or one of ASCII digits only.
bool isvalidnumber(const VString& text)
{
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength(); ++i) {
        if (units[i] < u'0' || units[i] > u'9')
            return false;
    }
    return true;
}

namespace {

// The pieces between separators, empty ones kept, each without its leading
// and trailing spaces (U+0020 only).
std::vector<VString> Pieces(const VString& text, UniChar separator)
{
    std::vector<VString> pieces;
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    int32 start = 0;
    // Runs one step past the last unit so that the final piece is closed like the others. An empty
    // text therefore gives one empty piece, and "a." gives "a" and an empty one, which lets
    // ExtractPath report them.
    for (int32 i = 0; i <= length; ++i) {
        if (i < length && units[i] != separator)
            continue;
        int32 first = start;
        int32 end = i;
        while (first < end && units[first] == u' ')
            ++first;
        while (end > first && units[end - 1] == u' ')
            --end;
        pieces.emplace_back(units + first, end - first);
        start = i + 1;
    }
    return pieces;
}

// An array's index part: "length" (case ignored) is the count.
bool IsLength(const VString& part, bool exact)
{
    // The readers of values ignore case here, while the two stamp methods ask for the exact
    // spelling.
    static const VString kLength("length");
    return exact ? part.EqualToStringRaw(kLength) : part.EqualToString(kLength, false);
}

// The index an array part names, read as VString::GetLong reads a number:
// its digits in order, other characters skipped, a '-' before the first
// non-zero digit a sign, the decimal separator an end. A negative index
// and one above 2^31 - 1, which no array path reaches, are -1: out of range
// for the readers, refused by the setter. (GetLong itself reads a number
// too large for 32 bits as 0, the first element.)
int32 ArrayIndex(const VString& part)
{
    const VIntlMgr* intl = VTask::GetCurrentIntlManager();
    const UniChar separator = intl != nullptr && intl->GetDecimalSeparator().GetLength() > 0
                                  ? intl->GetDecimalSeparator().GetUniChar(1)
                                  : u'.';
    constexpr int64 kLargest = std::numeric_limits<int32>::max();
    int64 value = 0;
    bool negative = false;
    const UniChar* units = part.GetCPointer();
    for (int32 i = 0; i < part.GetLength(); ++i) {
        const UniChar c = units[i];
        if (c >= u'0' && c <= u'9') {
            // Held at 2^31 once it gets there, so a long run of digits can neither overflow the
            // 64-bit value nor wrap back into range: "4294967296" stays at 2^31 and ends as -1.
            value = std::min<int64>(value * 10 + (c - u'0'), kLargest + 1);
        } else if (c == u'-') {
            // Only a '-' met while the value is still 0 counts: "-3" is negative and gives -1,
            // "5-3" reads as 53, and "-0" is plain 0 because of the test for a non-zero value
            // below.
            negative = negative || value == 0;
        } else if (c == separator) {
            break;
        }
    }
    // A part without digits leaves the value at 0 and so names the first element. Callers that
    // give "length" its own meaning must test for it before they come here.
    return (negative && value != 0) || value > kLargest ? -1 : static_cast<int32>(value);
}

// A new empty container for the part after `next`: an array before a part
// of digits, else an object.
VJSONValue NewContainerFor(const VString& next)
{
    // The brackets are gone by now, so "a[0]" and "a.0" both make an array under "a". An empty
    // text would count as digits too, but ExtractPath refuses empty parts.
    return VJSONValue(isvalidnumber(next) ? JSON_array : JSON_object);
}

}  // namespace

// Splits at dots first and at '[' second, so "a[3].b" gives "a", "3", "b", and a dot inside
// brackets cuts the index in two and fails as unclosed. Success means at least one part and no
// empty ones, which the stamp methods rely on when they call back(). After an error `parts` holds
// what was read so far, the faulty part included, and must not be used.
VError VJSONObject::ExtractPath(const VString& path, std::vector<VString>& parts)
{
    parts.clear();
    VError error = VE_OK;
    for (const VString& piece : Pieces(path, u'.')) {
        // Positions count from 1 in this search, so 0 means that the piece has no bracket.
        if (piece.FindUniChar(u'[') == 0) {
            parts.push_back(piece);
            if (piece.IsEmpty())
                error = VE_JSON_PATH_EMPTY_PART;
        } else {
            const std::vector<VString> subPieces = Pieces(piece, u'[');
            for (size_t i = 0; i < subPieces.size() && error == VE_OK; ++i) {
                VString part = subPieces[i];
                if (i == 0) {
                    // Text must come before the first '[': "[0]" is refused, so a path starts with
                    // a property name.
                    if (part.IsEmpty())
                        error = VE_JSON_PATH_EMPTY_PART;
                } else if (part.GetLength() > 0 && part.GetCPointer()[part.GetLength() - 1] == u']') {
                    // Pieces removed the '[' as the separator, which leaves "3]" to lose its last
                    // unit. In "a[3]x" the piece is "3]x", which does not end in ']' and counts as
                    // unclosed.
                    part.Truncate(part.GetLength() - 1);
                    if (part.IsEmpty())
                        error = VE_JSON_PATH_EMPTY_PART;
                } else {
                    error = VE_JSON_PATH_UNCLOSED_INDEX;
                }
                parts.push_back(part);
            }
        }
        if (error != VE_OK) {
            _ThrowError(error);
            return error;
        }
    }
    return VE_OK;
}

VJSONValue VJSONObject::GetPropertyWithPath(const VString& path, VDBLanguageContext* context) const
{
    std::vector<VString> parts;
    if (ExtractPath(path, parts) != VE_OK)
        return VJSONValue(JSON_undefined);
    return GetPropertyWithPath(parts, context);
}

// Walks from this object one part at a time, with the cursor holding the value reached so far. A
// missing property makes the cursor undefined, and a further part then ends the walk in the last
// branch, so callers get undefined without an error being thrown. With no parts the result is this
// object itself.
VJSONValue VJSONObject::GetPropertyWithPath(const std::vector<VString>& parts, VDBLanguageContext* context) const
{
    // The value takes a non-const pointer, hence the cast.
    VJSONValue cursor(const_cast<VJSONObject*>(this));
    for (const VString& part : parts) {
        if (const VJSONObject* object = cursor.GetObject()) {
            cursor = object->GetProperty(part, context);
        } else if (const VJSONArray* array = cursor.GetArray()) {
            if (IsLength(part, false)) {
                cursor = VJSONValue(static_cast<double>(array->GetCount()));
            } else {
                const int32 index = ArrayIndex(part);
                // The sign is tested before the cast, which would turn -1 into a huge unsigned
                // index.
                cursor = index >= 0 ? array->GetAt(static_cast<size_t>(index)) : VJSONValue(JSON_undefined);
            }
        } else {
            return VJSONValue(JSON_undefined);
        }
    }
    return cursor;
}

// Walks like GetPropertyWithPath but creates what is absent: a null or undefined value on the way
// becomes a new array or object, chosen by the part after it. A scalar on the way is not
// overwritten; it stops the walk with an error. Containers made and arrays grown before a failure
// stay in place.
bool VJSONObject::SetPropertyWithPath(const VString& path, const VJSONValue& value, VDBLanguageContext* context)
{
    std::vector<VString> parts;
    if (ExtractPath(path, parts) != VE_OK)
        return false;
    VJSONValue cursor(this);
    VString previous;
    for (size_t i = 0; i < parts.size(); ++i) {
        const VString& part = parts[i];
        const bool last = i + 1 == parts.size();
        const VString next = last ? VString() : parts[i + 1];
        if (VJSONObject* object = cursor.GetObject()) {
            if (last) {
                object->SetProperty(part, value, context);
            } else {
                VJSONValue inner = object->GetProperty(part, context);
                if (inner.IsNullOrUndefined())
                    inner = NewContainerFor(next);
                // The container is stored before the walk goes into it. Later steps write through
                // `cursor`, so this needs the stored value and `inner` to refer to the same
                // container.
                object->SetProperty(part, inner, context);
                cursor = inner;
            }
        } else if (VJSONArray* array = cursor.GetArray()) {
            const int32 index = ArrayIndex(part);
            // Writing past the end grows the array to index + 1 elements with null as the filler:
            // index 4 in an array of 2 makes it 5 long. A null slot in turn counts as absent below
            // and can receive a new container.
            if (index >= 0 && static_cast<size_t>(index) >= array->GetCount()) {
                // An index beyond what memory can hold is refused rather
                // than tried.
                const uint64 needed = (static_cast<uint64>(index) + 1) * sizeof(VJSONValue);
                if (needed > VSystem::GetPhysicalMemSize()) {
                    _ThrowError(VE_MEMORY_FULL);
                    return false;
                }
                if (!array->Resize(static_cast<size_t>(index) + 1, JSON_null)) {
                    _ThrowError(VE_MEMORY_FULL);
                    return false;
                }
            }
            if (last) {
                if (index >= 0)
                    array->SetAt(static_cast<size_t>(index), value, false);
            } else {
                // A negative index is kept away from GetAt and SetAt, where the cast would make it
                // huge.
                VJSONValue inner = index >= 0 ? array->GetAt(static_cast<size_t>(index)) : VJSONValue();
                if (inner.IsNullOrUndefined())
                    inner = NewContainerFor(next);
                if (index >= 0)
                    array->SetAt(static_cast<size_t>(index), inner, false);
                cursor = inner;
            }
        } else {
            // The first part cannot get here, as the cursor starts on an object, so `previous`
            // names the scalar: for "a.b" with "a" holding 5 it is "a", and the error is the one
            // for names.
            const VError error = isvalidnumber(part) ? VE_JSON_PATH_INDEX_INTO_SCALAR : VE_JSON_PATH_NAME_INTO_SCALAR;
            _ThrowError(error, &previous);
            return false;
        }
        previous = part;
    }
    return true;
}

// Applies the pairs in order and stops at the first that fails. Those before it stay applied, and
// an empty list succeeds.
bool VJSONObject::SetPropertiesWithPaths(const std::vector<std::pair<VString, VJSONValue>>& pairs)
{
    bool result = true;
    for (const auto& [path, value] : pairs) {
        result = SetPropertyWithPath(path, value);
        if (!result)
            break;
    }
    return result;
}

// Resolves all parts but the last to a holder, then asks the holder for the stamp of the last. 0
// stands for a bad path, a negative index or a holder that is neither object nor array. For an
// array's "length" the count serves as the stamp, so it changes when the array grows or shrinks.
uint32 VJSONObject::GetPropertyStampWithPath(const VString& path) const
{
    std::vector<VString> parts;
    if (ExtractPath(path, parts) != VE_OK)
        return 0;
    if (parts.size() == 1)
        return GetPropertyStamp(parts[0]);
    // Copied, because pop_back destroys the element.
    const VString last = parts.back();
    parts.pop_back();
    const VJSONValue holder = GetPropertyWithPath(parts);
    if (const VJSONObject* object = holder.GetObject())
        return object->GetPropertyStamp(last);
    if (const VJSONArray* array = holder.GetArray()) {
        if (IsLength(last, true))
            return static_cast<uint32>(array->GetCount());
        const int32 index = ArrayIndex(last);
        return index >= 0 ? static_cast<uint32>(array->GetStampAt(static_cast<size_t>(index))) : 0;
    }
    return 0;
}

void VJSONObject::TouchPropertyStampWithPath(const VString& path)
{
    std::vector<VString> parts;
    if (ExtractPath(path, parts) != VE_OK)
        return;
    if (parts.size() == 1) {
        TouchPropertyStamp(parts[0]);
        return;
    }
    const VString last = parts.back();
    parts.pop_back();
    const VJSONValue holder = GetPropertyWithPath(parts);
    if (VJSONObject* object = holder.GetObject()) {
        object->TouchPropertyStamp(last);
    } else if (VJSONArray* array = holder.GetArray()) {
        const int32 index = ArrayIndex(last);
        // Without the test for "length", ArrayIndex would read it as 0 and the first element would
        // be touched.
        if (!IsLength(last, true) && index >= 0)
            array->TouchStampAt(static_cast<size_t>(index));
    }
}

// ---------------------------------------------------------------------------
// Path readers of VJSONValue

bool VJSONValue::GetBoolByPath(const VJSONValue& root, const VString& path)
{
    const VJSONObject* object = root.GetObject();
    // Only a JSON true counts; numbers, strings and missing values all give false.
    return object != nullptr && object->GetPropertyWithPath(path).GetType() == JSON_true;
}

int32 VJSONValue::GetLongByPath(const VJSONValue& root, const VString& path)
{
    const VJSONObject* object = root.GetObject();
    if (object == nullptr)
        return 0;
    const VJSONValue value = object->GetPropertyWithPath(path);
    if (!value.IsNumber())
        return 0;
    // Outside the 32-bit range (and for NaN) the processor's invalid
    // conversion result, the lowest 32-bit integer.
    const double number = std::trunc(value.GetNumber());
    // Written as a negated range so that NaN, for which both comparisons are false, takes this
    // branch too.
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(number);
}

// Does not convert: a number or a missing value gives false and leaves `out` as it was.
bool VJSONValue::GetStringByPath(const VJSONValue& root, const VString& path, VString& out)
{
    const VJSONObject* object = root.GetObject();
    if (object == nullptr)
        return false;
    const VJSONValue value = object->GetPropertyWithPath(path);
    if (!value.IsString())
        return false;
    value.GetString(out);
    return true;
}

}  // namespace vemo
