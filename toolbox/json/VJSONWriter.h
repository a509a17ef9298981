#pragma once
// Writes a VJSONValue, and the objects and arrays it reaches, as JSON text.
//
// Flags (one 32-bit word, also read by the string and date text forms):
//   0x1 quote strings, names and dates      0x8 pretty: new lines and tabs
//   0x10 strings unescaped                  0x80 dates as local midnight
//   0x100 native objects with a binary form are an error (vemo 911)
//   0x200 short dates                       0x400 also escape '&' and '\''
//   0x1000 dates between "!!" markers
//   0x2000 an object within itself is written "[circular]" (quoted)
//   0x4000 cut the text after about 512 units and append "..."
//   0x8000 non-generic objects are an error (vemo 914)
//   0x10000 an object met a second time is an error (vemo 916)
//
// Containers nest at most 512 deep; deeper values fail with
// VE_INVALID_PARAMETER instead of exhausting the stack.

#include <cstring>
#include <set>
#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class IFile;
class VDBLanguageContext;
class VJSONArray;
class VJSONObject;
class VJSONValue;

class VJSONWriter : public VObject {
public:
    VJSONWriter(VDBLanguageContext* context, uint32 flags);
    explicit VJSONWriter(uint32 flags) : VJSONWriter(nullptr, flags) {}

    // Replace `out` by the text; the error is pushed and returned.
    VError StringifyValue(const VJSONValue& value, VString& out);
    // A null container gives "undefined".
    VError StringifyObject(const VJSONObject* object, VString& out);
    VError StringifyArray(const VJSONArray* array, VString& out);

    // For native objects that write themselves: the nesting and its indent
    // (under 0x8).
    void IncrementLevel();
    void DecrementLevel();
    void InsertIndentString(VString& text) const;
    void AppendIndentString(VString& text) const;

    uint32 GetFlags() const noexcept { return fFlags; }

    // The value's text as the file's whole content, in UTF-8 without a
    // byte-order mark, line ends as written. A null file writes nothing and
    // answers 0. When the value cannot be written as text its error is
    // answered and the file is not touched; the bytes go to a new file
    // beside it that is then renamed over it, so a failed write leaves the
    // old file as it was.
    [[nodiscard]] static VError StringifyValueToFile(const IFile* file, const VJSONValue& value, uint32 flags);

private:
    bool _Pretty() const noexcept { return (fFlags & 0x8) != 0; }
    bool _IsOpen(const void* container) const;
    // Each appends the text of its value to fBuffer: a container's items are
    // written one after the other into the one growing buffer.
    VError _AppendValue(const VJSONValue& value);
    VError _AppendObject(const VJSONObject* object);
    VError _AppendArray(const VJSONArray* array);
    // Runs of plain units go in one copy; only the units that need it are
    // escaped. Under 0x10 (`raw`) the text goes as it is.
    void _AppendText(const UniChar* units, int32 length, bool raw);
    void _AppendASCII(const char* text, size_t length)
    {
        if (UniChar* out = _Room(length)) {
            for (size_t i = 0; i < length; ++i)
                out[i] = static_cast<UniChar>(text[i]);
            fSize += length;
        }
    }
    void _AppendUnits(const UniChar* units, size_t length)
    {
        if (UniChar* out = _Room(length)) {
            std::memcpy(out, units, length * sizeof(UniChar));
            fSize += length;
        }
    }
    void _AppendUnit(UniChar unit)
    {
        if (UniChar* out = _Room(1)) {
            *out = unit;
            ++fSize;
        }
    }
    // Where `count` more units may be written (fSize is then moved by the
    // caller); null once the text cannot grow (fFailed).
    UniChar* _Room(size_t count) { return count <= fCapacity - fSize ? fData + fSize : _Grow(count); }
    UniChar* _Grow(size_t count);
    void _AppendNumber(double number);
    // Moves what was written from `start` on into `out` (replacing it).
    VError _Deliver(size_t start, VError error, VString& out);
    // After an item of `length` units: whether the cut (0x4000) ends the
    // container after it.
    bool _CutAfter(size_t length);
    void _Close(bool cut, UniChar close);

    VDBLanguageContext* fContext;  // for the reads of class getters
    uint32 fFlags;
    int32 fLevel = 0;
    VString fIndentUnit;
    VString fIndent;
    std::vector<const void*> fOpen;         // containers being written, innermost last
    std::set<const VJSONObject*> fWritten;  // under 0x10000
    uint32 fRunningLength = 0;              // under 0x4000
    bool fCutDone = false;
    VString fScratch;  // a date's or a fractional number's text
    // The text being written, in fBuffer's block: fSize units of fCapacity
    // at fData; a native object that writes itself through this writer
    // again appends after what is already there.
    VString fBuffer;
    UniChar* fData = nullptr;
    size_t fSize = 0;
    size_t fCapacity = 0;
    bool fFailed = false;  // the text outgrew what a string holds
};

}  // namespace vemo
