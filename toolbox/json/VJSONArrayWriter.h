#pragma once
// Builds the text of a flat JSON array element by element, without a value
// graph. The text starts as "["; every element is followed by ","; Close
// (and GetArray) replaces the last "," by "]". An addition to a closed text
// reopens it first.

#include <vector>

#include "toolbox/foundation/VString.h"

namespace vemo {

class VValueSingle;

class VJSONArrayWriter {
public:
    VJSONArrayWriter();

    // The value's JSON text with the flags; nothing when that fails.
    void Add(const VValueSingle& value, uint32 flags);
    void AddString(const VString& text, uint32 flags);
    void AddString(const char* text, uint32 flags);  // nothing for null
    void AddBool(bool value);
    void AddLong(int value);
    void AddReal(double value);  // the XML form: NaN, INF and -INF as words
    // Each element as the single form; nothing for null or a count below 1.
    void AddLongs(const int* values, int count);
    void AddWords(const uint16* values, int count);
    void AddReals(const double* values, int count);
    void AddBools(const uint8* values, int count);  // nonzero is true
    void AddStrings(const std::vector<VString>& texts, uint32 flags);
    // The other writer's closed array as one element; the other writer is
    // left with the closed text "[]".
    void AddJSONArray(VJSONArrayWriter& other);

    void Close();
    // Closes and copies the text; unless `keep`, the writer starts again
    // from the closed text "[]".
    void GetArray(VString& out, bool keep);

private:
    void _Reopen();
    void _AddText(const VString& text);

    VString fText;
    bool fClosed = false;
};

}  // namespace vemo
