#include "toolbox/json/VJSONWriter.h"

#include <algorithm>
#include <limits>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

constexpr uint32 kLocalDates = 0x80;
constexpr uint32 kCircularText = 0x2000;
constexpr uint32 kCut = 0x4000;
constexpr uint32 kOnlyOnce = 0x10000;
constexpr uint32 kCutLength = 512;
constexpr int32 kMaxDepth = 512;

}  // namespace

VJSONWriter::VJSONWriter(VDBLanguageContext* context, uint32 flags)
    : fContext(context), fFlags(flags), fIndentUnit(u'\t')
{
    if (_Pretty())
        fIndent.FromUniChar(u'\n');
}

void VJSONWriter::IncrementLevel()
{
    ++fLevel;
    if (_Pretty())
        fIndent.AppendString(fIndentUnit);
}

void VJSONWriter::DecrementLevel()
{
    --fLevel;
    if (_Pretty() && fIndent.GetLength() > 1)
        fIndent.Truncate(fIndent.GetLength() - fIndentUnit.GetLength());
}

void VJSONWriter::InsertIndentString(VString& text) const
{
    if (_Pretty())
        text.Insert(fIndent, 1);
}

void VJSONWriter::AppendIndentString(VString& text) const
{
    if (_Pretty())
        text.AppendString(fIndent);
}

bool VJSONWriter::_IsOpen(const void* container) const
{
    return std::find(fOpen.begin(), fOpen.end(), container) != fOpen.end();
}

bool VJSONWriter::_KeepItem(const VString& item)
{
    if ((fFlags & kCut) == 0)
        return true;
    if (fRunningLength > kCutLength)
        return false;  // this item is the last one
    fRunningLength += static_cast<uint32>(item.GetLength());
    return true;
}

VError VJSONWriter::StringifyValue(const VJSONValue& value, VString& out)
{
    switch (value.GetType()) {
    case JSON_false:
        out.FromString(VJSONValue::sFalseString);
        return VE_OK;
    case JSON_true:
        out.FromString(VJSONValue::sTrueString);
        return VE_OK;
    case JSON_string:
        // A text too long to escape has left its error on the task; the
        // writer goes on.
        VString(value.GetInlineString(), true).GetJSONString(out, fFlags);
        return VE_OK;
    case JSON_number:
        VReal::RealToJSONString(value.GetNumber(), out);
        return VE_OK;
    case JSON_date: {
        VTime time;
        value.GetTime(time);
        if ((fFlags & kLocalDates) != 0) {
            int16 year = 0, month = 0, day = 0;
            value.GetDate(&year, &month, &day);
            time.FromLocalTime(year, month, day, 0, 0, 0, 0);
        }
        return time.GetJSONString(out, fFlags);
    }
    case JSON_object:
        return StringifyObject(value.GetObject(), out);
    case JSON_array:
        return StringifyArray(value.GetArray(), out);
    default:
        out.FromString(VJSONValue::sNullString);
        return VE_OK;
    }
}

VError VJSONWriter::_Assemble(std::vector<VString>& items, bool cut, UniChar open, UniChar close, VError joinError,
                              VString& out)
{
    // The items joined with "," straight into the output.
    int64 length = 2 + (cut ? 3 : 0) + fIndent.GetLength();
    for (const VString& item : items)
        length += item.GetLength() + 1;
    if (length > std::numeric_limits<int32>::max() || out.GetCPointerForWrite(static_cast<int32>(length)) == nullptr) {
        const VError error = joinError != VE_OK ? joinError : VE_STRING_ALLOC_FAILED;
        _ThrowError(error);
        return error;
    }
    out.FromUniChar(open);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.AppendUniChar(u',');
        out.AppendString(items[i]);
    }
    if (!cut) {
        AppendIndentString(out);
        out.AppendUniChar(close);
    } else if (!fCutDone) {
        out.AppendCString("...");
        fCutDone = true;
    }
    return VE_OK;
}

VError VJSONWriter::StringifyArray(const VJSONArray* array, VString& out)
{
    if (array == nullptr) {
        out.FromString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    if (array->GetCount() == 0) {
        out.FromCString("[]");
        return VE_OK;
    }
    if (_IsOpen(array)) {
        _ThrowError(VE_JSON_CIRCULAR);
        return VE_JSON_CIRCULAR;
    }
    if (fLevel >= kMaxDepth) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    std::vector<VString> items;
    try {
        items.reserve(array->GetCount());
    } catch (const std::bad_alloc&) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    fOpen.push_back(array);
    IncrementLevel();
    VError error = VE_OK;
    bool cut = false;
    VStr<255> text;
    for (size_t i = 0; i < array->GetCount() && error == VE_OK; ++i) {
        VString item;
        if (_Pretty()) {
            error = StringifyValue(array->GetAt(i), text);
            AppendIndentString(item);
            item.AppendString(text);
        } else {
            error = StringifyValue(array->GetAt(i), item);
        }
        if (error != VE_OK)
            break;
        items.push_back(std::move(item));
        if (!_KeepItem(items.back())) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    return _Assemble(items, cut, u'[', u']', VE_OK, out);
}

VError VJSONWriter::StringifyObject(const VJSONObject* object, VString& out)
{
    if (object == nullptr) {
        out.FromString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    if (_IsOpen(object)) {
        if ((fFlags & kCircularText) != 0) {
            out.FromCString("\"[circular]\"");
            return VE_OK;
        }
        _ThrowError(VE_JSON_CIRCULAR);
        return VE_JSON_CIRCULAR;
    }
    if ((fFlags & kOnlyOnce) != 0 && !fWritten.insert(object).second) {
        _ThrowError(VE_JSON_OBJECT_REPEATED);
        return VE_JSON_OBJECT_REPEATED;
    }
    if (object->GetOwnPropertyCount() == 0) {
        out.FromCString("{}");
        return VE_OK;
    }
    if (fLevel >= kMaxDepth) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    fOpen.push_back(object);
    IncrementLevel();
    std::vector<VString> items;
    items.reserve(100);
    VError error = VE_OK;
    bool cut = false;
    VStr<255> text;
    VString name;
    for (VJSONPropertyConstOrderedIterator it(object, 0); it.IsValid(); ++it) {
        error = StringifyValue(it.GetValueRef(), text);
        if (error != VE_OK)
            break;
        // Every name is escaped, whatever the flags ask of strings.
        it.GetName().GetJSONString(name, fFlags & ~static_cast<uint32>(kJSONOptionRaw));
        VString item;
        AppendIndentString(item);
        item.AppendString(name);
        item.AppendUniChar(u':');
        if (_Pretty())
            item.AppendUniChar(u' ');
        item.AppendString(text);
        items.push_back(std::move(item));
        if (!_KeepItem(items.back())) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    return _Assemble(items, cut, u'{', u'}', VE_STRING_ALLOC_FAILED, out);
}

}  // namespace vemo
