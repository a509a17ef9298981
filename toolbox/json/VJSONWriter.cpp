/*
 * Turns JSON values into text, on request indented, cut short or limited in the objects it
 * accepts, and can store the text in a file as UTF-8. StringifyValue, StringifyObject and
 * StringifyArray note the current end of one growing block, let the _Append methods recurse over
 * the value, and have _Deliver hand out what was added since. A native object receives the writer
 * and may call it again in the middle of a write, so the block, indentation, level and list of
 * open containers are shared by nested calls. Running out of room sets fFailed, which _Deliver
 * turns into an error.
 */
#include "toolbox/json/VJSONWriter.h"

#include <algorithm>
#include <limits>
#include <string>

#include "toolbox/files/IFile.h"
#include "toolbox/files/WholeFileWriter.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/JSONNumberText.h"
#include "toolbox/json/VJSONLocks.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

// With this flag a date is written as midnight, local time, of its year, month and day.
constexpr uint32 kLocalDates = 0x80;
// Concerns objects only: one met inside itself gives a text in place of an error. An array inside
// itself remains an error.
constexpr uint32 kCircularText = 0x2000;
constexpr uint32 kCut = 0x4000;
// Stricter than the circular test: a second appearance is an error even side by side, as when an
// array holds the same object twice.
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
    // fIndent holds the newline followed by one unit for each level, so a line break with its
    // indentation is appended in one piece: two levels down it is a newline and two tabs.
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
    // The length test keeps the leading newline, which must survive at the outermost level.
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
    // Containers are compared by address, so two equal but separate ones are no circle. The scan
    // is linear, which the depth limit keeps short.
    return std::find(fOpen.begin(), fOpen.end(), container) != fOpen.end();
}

// Called after an item is written, with its length including indentation but not the comma. The
// sum is tested before the item is added: items of 300 units bring it to 300 and 600, and the
// third, finding 600 above 512, becomes the last. Items of a nested container count singly and
// again within the length of that container.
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
    // A cut text ends without its closing brackets. The running length does not shrink, so once an
    // inner container is cut the enclosing ones are cut after the same item, and fCutDone lets the
    // dots appear once for all of them.
    if (!cut) {
        // DecrementLevel must have run already, so that the bracket lines up with the line that
        // opened the container.
        if (_Pretty())
            _AppendUnits(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        _AppendUnit(close);
    } else if (!fCutDone) {
        _AppendASCII("...", 3);
        fCutDone = true;
    }
}

UniChar* VJSONWriter::_Grow(size_t count)
{
    // A failure sticks: later requests get null at once, and the recursion runs on without writing
    // until _Deliver reports it.
    if (fFailed)
        return nullptr;
    // The block doubles, so that the whole text is copied about once on its
    // way; a string holds at most kMaxInt32 - 1 units and their terminator.
    constexpr size_t kLargest = static_cast<size_t>(VString::kMaxInt32) - 16;
    // Compared by subtraction, since adding first could overflow; fSize never exceeds kLargest.
    if (count > kLargest - fSize) {
        fFailed = true;
        return nullptr;
    }
    const size_t needed = fSize + count;
    // With 250 units used of 256 and 20 more wanted, 270 are needed but 512 are asked for. A
    // single large request beyond the double is met exactly, and the first block has at least 256
    // units.
    const size_t capacity = std::min(kLargest, std::max({needed, fCapacity * 2, size_t{256}}));
    fBuffer.Validate(static_cast<int32>(fSize));  // what was written is kept
    UniChar* data = fBuffer.GetCPointerForWrite(static_cast<int32>(capacity));
    if (data == nullptr) {
        fFailed = true;
        return nullptr;
    }
    // The block may have moved, so a pointer got from an earlier request for room must not be used
    // after another one.
    fData = data;
    fCapacity = static_cast<size_t>(fBuffer.GetCapacity());
    return fData + fSize;
}

namespace {

// Whether any of the four code units in `block` needs an escape: below
// U+0020, '"', '\\' or U+007F.
inline bool AnyToEscape(uint64 block)
{
    // Four 16-bit lanes are tested by one subtraction. U+000A minus 0x20 wraps to 0xFFEA, whose
    // top bit is set, while U+0041 gives 0x0021. Masking with ~block drops units from U+8000 up,
    // whose top bit was set before. A borrow can wrongly flag a higher lane, but only when a lower
    // one really matches, so the yes or no for the whole block is right.
    constexpr uint64 kOnes = 0x0001000100010001ull;
    constexpr uint64 kHighs = 0x8000800080008000ull;
    const auto hasZero = [](uint64 v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    const bool control = ((block - 0x20 * kOnes) & ~block & kHighs) != 0;
    // XOR with a character repeated in all four lanes turns the lanes equal to it into 0, which
    // hasZero then finds.
    return control || hasZero(block ^ (u'"' * kOnes)) || hasZero(block ^ (u'\\' * kOnes)) ||
           hasZero(block ^ (0x7F * kOnes));
}

// Eight code units, compared all at once.
using Units8 = uint16 __attribute__((vector_size(16)));

inline bool AnyToEscape(Units8 block)
{
    constexpr uint16 kSpace = 0x20, kQuote = u'"', kBackslash = u'\\', kDelete = 0x7F;
    // Each comparison fills a matching lane with ones. The lanes are unsigned, so units from
    // U+8000 up do not count as below the space.
    const auto flagged = (block < kSpace) | (block == kQuote) | (block == kBackslash) | (block == kDelete);
    uint64 lanes[2];
    std::memcpy(lanes, &flagged, sizeof lanes);
    return (lanes[0] | lanes[1]) != 0;
}

// Copies whole blocks of code units that need no escape from `p` to `out`,
// both moved past them, until a block needs an escape or fewer units than a
// block are left.
template <class Block>
inline void CopyUnescapedBlocks(const UniChar*& p, const UniChar* end, UniChar*& out)
{
    constexpr std::ptrdiff_t kUnits = sizeof(Block) / sizeof(UniChar);
    while (end - p >= kUnits) {
        Block block;
        // memcpy loads the block because the text need not be aligned for it.
        std::memcpy(&block, p, sizeof block);
        // A block with an escape is left entirely to the caller, which writes a single unit and
        // tries again from the next one. Blocks resume once the unit to escape has gone by.
        if (AnyToEscape(block))
            break;
        std::memcpy(out, &block, sizeof block);
        p += kUnits;
        out += kUnits;
    }
}

}  // namespace

void VJSONWriter::_AppendText(const UniChar* units, int32 length, bool raw)
{
    const bool quoted = (fFlags & kJSONOptionQuoted) != 0;
    // A negative length counts as empty.
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    // Room for the worst case: every unit escaped in six, and the quotes.
    UniChar* out = _Room(2 + (raw ? count : count * 6));
    if (out == nullptr)
        return;
    UniChar* const first = out;
    if (quoted)
        *out++ = u'"';
    // Raw text is copied without escaping, but still gets its quotes when the flags ask for them.
    if (raw) {
        std::memcpy(out, units, count * sizeof(UniChar));
        out += count;
    } else if (count > 0) {
        // The block tests know nothing of '&' and the apostrophe, so with this option every unit
        // takes the single path below.
        const bool escapeAmpApos = (fFlags & kJSONOptionEscapeAmpApos) != 0;
        const UniChar* p = units;
        const UniChar* const end = units + count;
        while (p < end) {
            // Runs of units that need no escape go eight, then four, at a
            // time.
            if (!escapeAmpApos) {
                CopyUnescapedBlocks<Units8>(p, end, out);
                CopyUnescapedBlocks<uint64>(p, end, out);
                if (p == end)
                    break;
            }
            const UniChar c = *p++;
            // Most letters lie above the backslash or need just the lower tests, so few
            // comparisons decide. U+00E9 is above it and not U+007F, hence copied; both halves of
            // a surrogate pair are copied the same way.
            if (c > u'\\' ? c != 0x7F
                          : c >= 0x20 && c != u'"' && c != u'\\' && !(escapeAmpApos && (c == u'&' || c == u'\''))) {
                *out++ = c;
                continue;
            }
            out = WriteJSONEscape(c, out);
        }
    }
    if (quoted)
        *out++ = u'"';
    // Only what was written counts, not the room asked for: "abc" with quotes reserves 20 units
    // and uses 5.
    fSize += static_cast<size_t>(out - first);
}

void VJSONWriter::_AppendNumber(double number)
{
    // Integral values within ±(2^53 - 1) are written as their digits, as
    // VReal::RealToJSONString does.
    constexpr double kLargestExact = 9007199254740991.0;
    // The range is tested before the cast, as converting a double that int64 cannot hold is
    // undefined. NaN fails both comparisons and goes on to the general form.
    if (number >= -kLargestExact && number <= kLargestExact) {
        const auto integral = static_cast<int64>(number);
        // Holds for whole numbers only; 2.5 becomes 2 and differs. Negative zero compares equal to
        // 0 and is written as "0".
        if (static_cast<double>(integral) == number) {
            UniChar digits[24];
            UniChar* first = digits + 24;
            uint64 magnitude = integral < 0 ? 0 - static_cast<uint64>(integral) : static_cast<uint64>(integral);
            // Digits are produced from the last to the first, filling the array from its end: -120
            // stores 0, 2, 1 and then the sign. The loop runs at least once, so 0 still gets its
            // digit.
            do {
                *--first = static_cast<UniChar>(u'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (integral < 0)
                *--first = u'-';
            _AppendUnits(first, static_cast<size_t>(digits + 24 - first));
            return;
        }
    }
    // Most fractions have short digits: their text goes straight into the
    // buffer; the others take the general form's path.
    if (UniChar* out = _Room(json_number::kMaxUnits)) {
        // A length of 0 means that there is no short form. fSize has not moved then, so the
        // general form is written over the same room.
        if (const size_t length = json_number::RenderShortReal(number, out); length != 0) {
            fSize += length;
            return;
        }
    }
    VReal::RealToJSONString(number, fScratch);
    _AppendUnits(fScratch.GetCPointer(), static_cast<size_t>(fScratch.GetLength()));
}

VError VJSONWriter::_Deliver(size_t start, VError error, VString& out)
{
    // The text goes back to `start`, but fFailed is cleared only by the outermost write: a nested
    // one has lost part of the text around it, so that must fail too. An error met earlier takes
    // precedence over the missing room.
    if (fFailed) {
        // The text outgrew what a string holds: nothing of it is given.
        fSize = start;
        if (start == 0)
            fFailed = false;
        out.Clear();
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return error != VE_OK ? error : VE_STRING_ALLOC_FAILED;
    }
    const size_t length = fSize - start;
    // A long whole text leaves in the block it was written in; a short one,
    // or the text of a write within a write, is copied.
    constexpr size_t kMoved = 16384;
    if (start == 0 && length >= kMoved) {
        // The block leaves with its text, so pointer, size and capacity are all reset and the next
        // write begins with a new one. This is possible only for start 0, as otherwise the block
        // also holds the outer text.
        fBuffer.Validate(static_cast<int32>(length));
        out.Clear();
        out = std::move(fBuffer);
        fBuffer.Clear();
        fData = nullptr;
        fSize = 0;
        fCapacity = 0;
        return error;
    }
    // Also reached with an error such as a circular value; `out` then holds the text written up to
    // that point.
    out.Clear();
    out.FromUniString(fData != nullptr ? fData + start : u"", static_cast<int32>(length));
    // The block itself is kept, so a following write reuses its room.
    fSize = start;
    return error;
}

VError VJSONWriter::StringifyValue(const VJSONValue& value, VString& out)
{
    // Read in a statement of its own, because the append moves fSize and the order in which
    // arguments are evaluated is not fixed.
    const size_t start = fSize;
    return _Deliver(start, _AppendValue(value), out);
}

VError VJSONWriter::StringifyObject(const VJSONObject* object, VString& out)
{
    const size_t start = fSize;
    return _Deliver(start, _AppendObject(object), out);
}

VError VJSONWriter::StringifyArray(const VJSONArray* array, VString& out)
{
    const size_t start = fSize;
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
            // The text is appended even when GetJSONString reports an error, which the caller then
            // gets.
            _AppendUnits(fScratch.GetCPointer(), static_cast<size_t>(fScratch.GetLength()));
            return error;
        }
        case JSON_object: return _AppendObject(value.GetObject());
        case JSON_array: return _AppendArray(value.GetArray());
        // Every type without a case of its own is written as null, so an array element keeps its
        // position.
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
    // Empty arrays leave before the depth test, so they are accepted at the deepest level too.
    if (array->GetCount() == 0) {
        _AppendASCII("[]", 2);
        return VE_OK;
    }
    // An array inside itself reaches this point with its lock requested a second time, since the
    // lock comes before the test.
    if (_IsOpen(array)) {
        _ThrowError(VE_JSON_CIRCULAR);
        return VE_JSON_CIRCULAR;
    }
    // Bounds the recursion, and with it the stack. The test precedes the push and the level
    // change, so this return leaves both balanced.
    if (fLevel >= kMaxDepth) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    fOpen.push_back(array);
    IncrementLevel();
    _AppendUnit(u'[');
    VError error = VE_OK;
    bool cut = false;
    const bool pretty = _Pretty();
    for (size_t i = 0; i < array->GetCount(); ++i) {
        if (i > 0)
            _AppendUnit(u',');
        // Taken after the comma, so that _CutAfter counts the item alone.
        const size_t before = fSize;
        if (pretty)
            _AppendUnits(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        error = _AppendValue(array->fValues[i]);
        // Leaves the loop and not the method, because the level and fOpen must be restored below
        // before the error is returned.
        if (error != VE_OK)
            break;
        if (_CutAfter(fSize - before)) {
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
    // Tested before kOnlyOnce, so an object inside itself is reported as circular and not as
    // repeated.
    if (_IsOpen(object)) {
        if ((fFlags & kCircularText) != 0) {
            _AppendASCII("\"[circular]\"", 12);
            return VE_OK;
        }
        _ThrowError(VE_JSON_CIRCULAR);
        return VE_JSON_CIRCULAR;
    }
    // insert answers false for an object already in the set, so one step both tests and records
    // it.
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
        // The text is taken as it stands, so the native object must deliver finished JSON. It is
        // appended even with an error. Only "not handled" leads on to writing the properties one
        // by one.
        if (implementation->IJSON_Stringify(object, *this, text, error) != eJSONStatusNotHandled) {
            _AppendUnits(text.GetCPointer(), static_cast<size_t>(text.GetLength()));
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
    _AppendUnit(u'{');
    VError error = VE_OK;
    bool cut = false;
    bool first = true;
    const bool pretty = _Pretty();
    VJSONValue read;
    for (; it.IsValid(); ++it) {
        const bool onEntry = it.IsOnEntry();
        // Names of the list (a shared object's, getters') are read by value.
        if (!onEntry) {
            read = it.GetValue(fContext);
            // Skipped before the comma is written, so no stray comma appears. This is also why
            // `first` is tracked: the first property reached may not be the first one written.
            if (read.IsUndefined())
                continue;
        }
        if (!first)
            _AppendUnit(u',');
        first = false;
        const size_t before = fSize;
        if (pretty)
            _AppendUnits(fIndent.GetCPointer(), static_cast<size_t>(fIndent.GetLength()));
        // Every name is escaped, whatever the flags ask of strings.
        if (onEntry) {
            const VInlineString& name = it.GetNameRecord();
            _AppendText(name.fString, name.fLength, false);
        } else {
            const VString name = it.GetName();
            _AppendText(name.GetCPointer(), name.GetLength(), false);
        }
        _AppendUnit(u':');
        if (pretty)
            _AppendUnit(u' ');
        // A property on an entry is passed by reference without a copy; the others use the value
        // fetched above, so that a getter is not asked twice.
        error = _AppendValue(onEntry ? it.GetValueRef() : read);
        if (error != VE_OK)
            break;
        if (_CutAfter(fSize - before)) {
            cut = true;
            break;
        }
    }
    // Reached after an error as well, so that level and fOpen match again for whatever the writer
    // does next.
    DecrementLevel();
    fOpen.pop_back();
    if (error != VE_OK)
        return error;
    _Close(cut, u'}');
    return VE_OK;
}

VError VJSONWriter::StringifyValueToFile(const IFile* file, const VJSONValue& value, uint32 flags)
{
    // Without a file nothing is written and the call still succeeds.
    if (file == nullptr)
        return VE_OK;
    VString text;
    VJSONWriter writer(flags);
    // The whole text is built and converted in memory before the file is written, so a value that
    // cannot be written leaves an existing file as it was.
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
    return WriteWholeFile(path, bytes.GetCPointer(), bytes.GetSize(), "p1");
}

}  // namespace vemo
