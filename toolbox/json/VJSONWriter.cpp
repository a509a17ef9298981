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
// The longest text the string escaping takes (six units for each at worst).
constexpr int32 kMaxEscapable = 357913940;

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

bool VJSONWriter::_CutAfter(size_t length)
{
    if ((fFlags & kCut) == 0)
        return false;
    if (fRunningLength > kCutLength)
        return true;  // this item is the last one
    fRunningLength += static_cast<uint32>(length);
    return false;
}

void VJSONWriter::_Close(bool cut, UniChar close)
{
    if (!cut) {
        if (_Pretty())
            fText.append(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        fText.push_back(close);
    } else if (!fCutDone) {
        _AppendASCII("...", 3);
        fCutDone = true;
    }
}

void VJSONWriter::_AppendText(const UniChar* units, int32 length, bool raw)
{
    const bool quoted = (fFlags & kJSONOptionQuoted) != 0;
    if (quoted)
        fText.push_back(u'"');
    if (length <= 0) {
        // nothing between the quotes
    } else if (raw) {
        fText.append(units, static_cast<size_t>(length));
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const bool escapeAmpApos = (fFlags & kJSONOptionEscapeAmpApos) != 0;
        int32 run = 0;
        for (int32 i = 0; i < length; ++i) {
            const UniChar c = units[i];
            if (c > u'\\' ? c != 0x7F
                          : c >= 0x20 && c != u'"' && c != u'\\' && !(escapeAmpApos && (c == u'&' || c == u'\'')))
                continue;
            fText.append(units + run, static_cast<size_t>(i - run));
            run = i + 1;
            UniChar escape[6] = {u'\\', 0, 0, 0, 0, 0};
            size_t count = 2;
            switch (c) {
                case 0x08: escape[1] = u'b'; break;
                case 0x09: escape[1] = u't'; break;
                case 0x0A: escape[1] = u'n'; break;
                case 0x0C: escape[1] = u'f'; break;
                case 0x0D: escape[1] = u'r'; break;
                case u'"': escape[1] = u'"'; break;
                case u'\\': escape[1] = u'\\'; break;
                default:
                    escape[1] = u'u';
                    escape[2] = u'0';
                    escape[3] = u'0';
                    escape[4] = static_cast<UniChar>(kHex[(c >> 4) & 0xF]);
                    escape[5] = static_cast<UniChar>(kHex[c & 0xF]);
                    count = 6;
                    break;
            }
            fText.append(escape, count);
        }
        fText.append(units + run, static_cast<size_t>(length - run));
    }
    if (quoted)
        fText.push_back(u'"');
}

void VJSONWriter::_AppendNumber(double number)
{
    // Integral values within ±(2^53 - 1) are written as their digits, as
    // VReal::RealToJSONString does; any other goes through it.
    constexpr double kLargestExact = 9007199254740991.0;
    if (number >= -kLargestExact && number <= kLargestExact) {
        const auto integral = static_cast<int64>(number);
        if (static_cast<double>(integral) == number) {
            UniChar digits[24];
            UniChar* first = digits + 24;
            uint64 magnitude = integral < 0 ? 0 - static_cast<uint64>(integral) : static_cast<uint64>(integral);
            do {
                *--first = static_cast<UniChar>(u'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (integral < 0)
                *--first = u'-';
            fText.append(first, static_cast<size_t>(digits + 24 - first));
            return;
        }
    }
    VReal::RealToJSONString(number, fScratch);
    fText.append(fScratch.GetCPointer(), static_cast<size_t>(fScratch.GetLength()));
}

VError VJSONWriter::_Deliver(size_t start, VError error, VString& out)
{
    const size_t length = fText.size() - start;
    out.Clear();
    if (length > static_cast<size_t>(std::numeric_limits<int32>::max() - 1)) {
        fText.resize(start);
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return error != VE_OK ? error : VE_STRING_ALLOC_FAILED;
    }
    out.FromUniString(fText.data() + start, static_cast<int32>(length));
    fText.resize(start);
    return error;
}

VError VJSONWriter::StringifyValue(const VJSONValue& value, VString& out)
{
    const size_t start = fText.size();
    return _Deliver(start, _AppendValue(value), out);
}

VError VJSONWriter::StringifyObject(const VJSONObject* object, VString& out)
{
    const size_t start = fText.size();
    return _Deliver(start, _AppendObject(object), out);
}

VError VJSONWriter::StringifyArray(const VJSONArray* array, VString& out)
{
    const size_t start = fText.size();
    return _Deliver(start, _AppendArray(array), out);
}

VError VJSONWriter::_AppendValue(const VJSONValue& value)
{
    switch (value.GetType()) {
        case JSON_false: _AppendASCII("false", 5); return VE_OK;
        case JSON_true: _AppendASCII("true", 4); return VE_OK;
        case JSON_string: {
            const VInlineString& text = value.GetInlineString();
            if (text.fLength > kMaxEscapable && (fFlags & kJSONOptionRaw) == 0) {
                // A text too long to escape leaves its error on the task; the
                // writer goes on.
                VString(text, true).GetJSONString(fScratch, fFlags);
                return VE_OK;
            }
            _AppendText(text.fString, text.fLength, (fFlags & kJSONOptionRaw) != 0);
            return VE_OK;
        }
        case JSON_number: _AppendNumber(value.GetNumber()); return VE_OK;
        case JSON_date: {
            VTime time;
            value.GetTime(time);
            if ((fFlags & kLocalDates) != 0) {
                int16 year = 0, month = 0, day = 0;
                value.GetDate(&year, &month, &day);
                time.FromLocalTime(year, month, day, 0, 0, 0, 0);
            }
            const VError error = time.GetJSONString(fScratch, fFlags);
            fText.append(fScratch.GetCPointer(), static_cast<size_t>(fScratch.GetLength()));
            return error;
        }
        case JSON_object: return _AppendObject(value.GetObject());
        case JSON_array: return _AppendArray(value.GetArray());
        default: _AppendASCII("null", 4); return VE_OK;
    }
}

VError VJSONWriter::_AppendArray(const VJSONArray* array)
{
    if (array == nullptr) {
        _AppendASCII("undefined", 9);
        return VE_OK;
    }
    // The elements are read in place: a shared array stays locked meanwhile.
    VJSONReadLock lock(array->_GetStorageLocker());
    if (array->GetCount() == 0) {
        _AppendASCII("[]", 2);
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
    fText.push_back(u'[');
    VError error = VE_OK;
    bool cut = false;
    const bool pretty = _Pretty();
    for (size_t i = 0; i < array->GetCount(); ++i) {
        if (i > 0)
            fText.push_back(u',');
        const size_t before = fText.size();
        if (pretty)
            fText.append(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        error = _AppendValue(array->fValues[i]);
        if (error != VE_OK)
            break;
        if (_CutAfter(fText.size() - before)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    _Close(cut, u']');
    return VE_OK;
}

VError VJSONWriter::_AppendObject(const VJSONObject* object)
{
    if (object == nullptr) {
        _AppendASCII("undefined", 9);
        return VE_OK;
    }
    if (_IsOpen(object)) {
        if ((fFlags & kCircularText) != 0) {
            _AppendASCII("\"[circular]\"", 12);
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
            fText.append(text.GetCPointer(), static_cast<size_t>(text.GetLength()));
            return error;
        }
    }
    VJSONPropertyConstOrderedIterator it(object, 0);
    if (!it.IsValid()) {
        _AppendASCII("{}", 2);
        return VE_OK;
    }
    if (fLevel >= kMaxDepth) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    fOpen.push_back(object);
    IncrementLevel();
    fText.push_back(u'{');
    VError error = VE_OK;
    bool cut = false;
    bool first = true;
    const bool pretty = _Pretty();
    for (; it.IsValid(); ++it) {
        const bool onEntry = it.IsOnEntry();
        // Names of the list (a shared object's, getters') are read by value.
        const VJSONValue read = onEntry ? VJSONValue() : it.GetValue(fContext);
        if (!onEntry && read.IsUndefined())
            continue;
        if (!first)
            fText.push_back(u',');
        first = false;
        const size_t before = fText.size();
        if (pretty)
            fText.append(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        // Every name is escaped, whatever the flags ask of strings.
        if (onEntry) {
            const VInlineString& name = it.GetNameRecord();
            _AppendText(name.fString, name.fLength, false);
        } else {
            const VString name = it.GetName();
            _AppendText(name.GetCPointer(), name.GetLength(), false);
        }
        fText.push_back(u':');
        if (pretty)
            fText.push_back(u' ');
        error = _AppendValue(onEntry ? it.GetValueRef() : read);
        if (error != VE_OK)
            break;
        if (_CutAfter(fText.size() - before)) {
            cut = true;
            break;
        }
    }
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    _Close(cut, u'}');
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
