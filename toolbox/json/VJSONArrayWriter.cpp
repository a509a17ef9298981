/*
 * Appends JSON elements to one growing string, which can be closed and reopened at will. The
 * scalar methods turn their argument into JSON text, the plural ones loop over the scalar ones,
 * and all text goes in through _AddText, which reopens a closed array first. fText and fClosed
 * must change together: an open text ends in "[" or ",", a closed one in "]".
 */
#include "toolbox/json/VJSONArrayWriter.h"

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

VJSONArrayWriter::VJSONArrayWriter() : fText("[") {}

void VJSONArrayWriter::_Reopen()
{
    if (!fClosed)
        return;
    // Character positions count from 1, so the last one is at `length`. "[1,2]" becomes "[1,2" and
    // then "[1,2,"; "[]" becomes "[" and gets no comma, since no element precedes the next one.
    const int32 length = fText.GetLength();
    if (length > 0 && fText.GetUniChar(length) == u']')
        fText.Truncate(length - 1);
    if (fText.GetLength() > 1)
        fText.AppendUniChar(u',');
    else if (fText.IsEmpty())
        fText.AppendUniChar(u'[');
    fClosed = false;
}

void VJSONArrayWriter::_AddText(const VString& text)
{
    _Reopen();
    fText.AppendString(text);
    fText.AppendUniChar(u',');
}

void VJSONArrayWriter::Add(const VValueSingle& value, uint32 flags)
{
    VString text;
    // A failed conversion adds no comma either, so no empty slot appears.
    if (value.GetJSONString(text, flags) == VE_OK)
        _AddText(text);
}

void VJSONArrayWriter::AddString(const VString& text, uint32 flags)
{
    VString json;
    text.GetJSONString(json, flags);
    _AddText(json);
}

void VJSONArrayWriter::AddString(const char* text, uint32 flags)
{
    if (text != nullptr)
        Add(VString(text), flags);
}

void VJSONArrayWriter::AddBool(bool value)
{
    _AddText(VString(value ? "true" : "false"));
}

void VJSONArrayWriter::AddLong(int value)
{
    VString text;
    text.AppendLong(value);
    _AddText(text);
}

void VJSONArrayWriter::AddReal(double value)
{
    VString text;
    VReal::RealToXMLString(value, text);
    _AddText(text);
}

void VJSONArrayWriter::AddLongs(const int* values, int count)
{
    for (int i = 0; values != nullptr && i < count; ++i)
        AddLong(values[i]);
}

void VJSONArrayWriter::AddWords(const uint16* values, int count)
{
    for (int i = 0; values != nullptr && i < count; ++i)
        AddLong(values[i]);
}

void VJSONArrayWriter::AddReals(const double* values, int count)
{
    for (int i = 0; values != nullptr && i < count; ++i)
        AddReal(values[i]);
}

void VJSONArrayWriter::AddBools(const uint8* values, int count)
{
    for (int i = 0; values != nullptr && i < count; ++i)
        AddBool(values[i] != 0);
}

void VJSONArrayWriter::AddStrings(const std::vector<VString>& texts, uint32 flags)
{
    for (const VString& text : texts)
        AddString(text, flags);
}

void VJSONArrayWriter::AddJSONArray(VJSONArrayWriter& other)
{
    VString text;
    other.GetArray(text, false);
    _AddText(text);
}

void VJSONArrayWriter::Close()
{
    if (fClosed)
        return;
    if (fText.IsEmpty()) {
        fText = VString("[]");
    } else if (fText.EqualToString(VString("["), false)) {
        fText.AppendUniChar(u']');
    } else {
        // Drops the comma that _AddText left behind: "[1,2," becomes "[1,2" and then "[1,2]".
        fText.Truncate(fText.GetLength() - 1);
        fText.AppendUniChar(u']');
    }
    fClosed = true;
}

void VJSONArrayWriter::GetArray(VString& out, bool keep)
{
    Close();
    out = fText;
    // fClosed stays true, which matches this text, so the next addition reopens it to "[".
    if (!keep)
        fText = VString("[]");
}

}  // namespace vemo
