#include "toolbox/json/VJSONWriter.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/FileContent.h"
#include "toolbox/files/IFile.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/VJSONLocks.h"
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
constexpr uint32 kNoBinaryNatives = 0x100;
constexpr uint32 kOnlyGeneric = 0x8000;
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

bool VJSONWriter::_CutAfter(int32 length)
{
    if ((fFlags & kCut) == 0)
        return false;
    if (fRunningLength > kCutLength)
        return true;  // this item is the last one
    fRunningLength += static_cast<uint32>(length);
    return false;
}

void VJSONWriter::_Close(bool cut, UniChar close, VString& out)
{
    if (!cut) {
        AppendIndentString(out);
        out.AppendUniChar(close);
    } else if (!fCutDone) {
        out.AppendCString("...");
        fCutDone = true;
    }
}

VError VJSONWriter::StringifyValue(const VJSONValue& value, VString& out)
{
    out.Clear();
    return _AppendValue(value, out);
}

VError VJSONWriter::StringifyObject(const VJSONObject* object, VString& out)
{
    out.Clear();
    return _AppendObject(object, out);
}

VError VJSONWriter::StringifyArray(const VJSONArray* array, VString& out)
{
    out.Clear();
    return _AppendArray(array, out);
}

VError VJSONWriter::_AppendValue(const VJSONValue& value, VString& out)
{
    switch (value.GetType()) {
        case JSON_false: out.AppendString(VJSONValue::sFalseString); return VE_OK;
        case JSON_true: out.AppendString(VJSONValue::sTrueString); return VE_OK;
        case JSON_string:
            // A text too long to escape has left its error on the task; the
            // writer goes on.
            if (VString(value.GetInlineString(), true).GetJSONString(fScratch, fFlags) == VE_OK)
                out.AppendString(fScratch);
            return VE_OK;
        case JSON_number:
            VReal::RealToJSONString(value.GetNumber(), fScratch);
            out.AppendString(fScratch);
            return VE_OK;
        case JSON_date: {
            VTime time;
            value.GetTime(time);
            if ((fFlags & kLocalDates) != 0) {
                int16 year = 0, month = 0, day = 0;
                value.GetDate(&year, &month, &day);
                time.FromLocalTime(year, month, day, 0, 0, 0, 0);
            }
            const VError error = time.GetJSONString(fScratch, fFlags);
            out.AppendString(fScratch);
            return error;
        }
        case JSON_object: return _AppendObject(value.GetObject(), out);
        case JSON_array: return _AppendArray(value.GetArray(), out);
        default: out.AppendString(VJSONValue::sNullString); return VE_OK;
    }
}

VError VJSONWriter::_AppendArray(const VJSONArray* array, VString& out)
{
    if (array == nullptr) {
        out.AppendString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    // The elements are read in place: a shared array stays locked meanwhile.
    VJSONReadLock lock(array->_GetStorageLocker());
    if (array->GetCount() == 0) {
        out.AppendCString("[]");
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
    fOpen.push_back(array);
    IncrementLevel();
    out.AppendUniChar(u'[');
    VError error = VE_OK;
    bool cut = false;
    for (size_t i = 0; i < array->GetCount(); ++i) {
        if (i > 0)
            out.AppendUniChar(u',');
        const int32 before = out.GetLength();
        AppendIndentString(out);
        error = _AppendValue(array->fValues[i], out);
        if (error != VE_OK)
            break;
        if (_CutAfter(out.GetLength() - before)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    _Close(cut, u']', out);
    return VE_OK;
}

VError VJSONWriter::_AppendObject(const VJSONObject* object, VString& out)
{
    if (object == nullptr) {
        out.AppendString(VJSONValue::sUndefinedString);
        return VE_OK;
    }
    if (_IsOpen(object)) {
        if ((fFlags & kCircularText) != 0) {
            out.AppendCString("\"[circular]\"");
            return VE_OK;
        }
        _ThrowError(VE_JSON_CIRCULAR);
        return VE_JSON_CIRCULAR;
    }
    if ((fFlags & kOnlyOnce) != 0 && !fWritten.insert(object).second) {
        _ThrowError(VE_JSON_OBJECT_REPEATED);
        return VE_JSON_OBJECT_REPEATED;
    }
    if ((fFlags & kOnlyGeneric) != 0 && !object->IsGenericObject()) {
        const VError error = MakeVError(kSIGNATURE_VEMO, 914);
        _ThrowError(error);
        return error;
    }
    if (const IJSONObject* implementation = object->GetImplementation()) {
        if ((fFlags & kNoBinaryNatives) != 0 && implementation->IJSON_GetBinarySignature() != 0) {
            const VError error = MakeVError(kSIGNATURE_VEMO, 911);
            _ThrowError(error);
            return error;
        }
        // A native object may write itself.
        VString text;
        VError error = VE_OK;
        if (implementation->IJSON_Stringify(object, *this, text, error) != eJSONStatusNotHandled) {
            out.AppendString(text);
            return error;
        }
    }
    VJSONPropertyConstOrderedIterator it(object, 0);
    if (!it.IsValid()) {
        out.AppendCString("{}");
        return VE_OK;
    }
    if (fLevel >= kMaxDepth) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    fOpen.push_back(object);
    IncrementLevel();
    out.AppendUniChar(u'{');
    VError error = VE_OK;
    bool cut = false;
    bool first = true;
    for (; it.IsValid(); ++it) {
        const bool onEntry = it.IsOnEntry();
        // Names of the list (a shared object's, getters') are read by value.
        const VJSONValue read = onEntry ? VJSONValue() : it.GetValue(fContext);
        if (!onEntry && read.IsUndefined())
            continue;
        if (!first)
            out.AppendUniChar(u',');
        first = false;
        const int32 before = out.GetLength();
        AppendIndentString(out);
        // Every name is escaped, whatever the flags ask of strings.
        (onEntry ? VString(it.GetNameRecord(), true) : it.GetName())
            .GetJSONString(fScratch, fFlags & ~static_cast<uint32>(kJSONOptionRaw));
        out.AppendString(fScratch);
        out.AppendUniChar(u':');
        if (_Pretty())
            out.AppendUniChar(u' ');
        error = _AppendValue(onEntry ? it.GetValueRef() : read, out);
        if (error != VE_OK)
            break;
        if (_CutAfter(out.GetLength() - before)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    _Close(cut, u'}', out);
    return VE_OK;
}

VError VJSONWriter::StringifyValueToFile(const IFile* file, const VJSONValue& value, uint32 flags)
{
    if (file == nullptr)
        return VE_OK;
    VString text;
    VJSONWriter writer(flags);
    const VError error = writer.StringifyValue(value, text);
    if (error != VE_OK)
        return error;
    VString path;
    file->GetPlatformPath(path, FPS_POSIX);
    StStringConverter<char> bytes(text, VTC_UTF_8, eCRM_NATIVE);
    if (!bytes.IsOK()) {
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER, &path);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    const StStringConverter<char> posix(path, VTC_UTF_8, eCRM_NATIVE);
    const int status = platform::ReplaceFileContent(std::string(posix.GetCPointer(), posix.GetSize()),
                                                    bytes.GetCPointer(), bytes.GetSize());
    if (status != 0) {
        const VError failure = MakeVError(kSIGNATURE_POSIX, status);
        _ThrowError(failure, &path);
        return failure;
    }
    return VE_OK;
}

}  // namespace vemo
