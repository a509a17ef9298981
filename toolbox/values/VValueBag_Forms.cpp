// The XML and JSON text forms of bags, and the typed reading of XML attribute
// texts.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/NumericLocale.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

// Each of the three keys changes how a bag is written instead of being ordinary data. The first
// two are left out of both text forms, and the first also makes a lone child bag a bare JSON
// object. The third makes the whole bag stand for one JSON value.
constexpr StPackedDictionaryKey kObjectMarker("____objectunic");
constexpr StPackedDictionaryKey kPropertyNameMarker("____property_name_in_jsarray");
constexpr StPackedDictionaryKey kFakeArrayElement("____FakeArrayElement");

constexpr uint32 kJSONPretty = 0x08;
constexpr uint32 kJSONUniqueAsObject = 0x20;
constexpr uint32 kJSONValueOptions = 0x201;

bool IsHighSurrogate(uint32 c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32 c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsMarker(const char* bytes, size_t length)
{
    return kObjectMarker.Equals(bytes, length) || kPropertyNameMarker.Equals(bytes, length);
}

void DecodeUTF8(const char* bytes, size_t length, VString& out)
{
    // Callers reuse one string over a whole loop, and an empty name skips FromBlock, so without
    // this Clear an empty key would take the name of the entry before it.
    out.Clear();
    if (length > 0)
        out.FromBlock(bytes, length, VTC_UTF_8);
}

// XML 1.0 names.
bool IsNameStartChar(uint32 c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32 c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void AppendHexEscape(VString& out, uint32 c)
{
    char buffer[16];
    // %04X pads to at least four digits but doesn't cut longer values: a space becomes _x0020_,
    // U+F0000 becomes _xF0000_. The longest result, for a code point of six digits, has nine
    // characters, so 16 bytes suffice.
    std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(c));
    out.AppendCString(buffer);
}

// The name as an XML name: a character that no name may hold there is
// written as _xHHHH_ (its code point in hexadecimal), and an empty name as a
// lone "_", so that the element stays well formed.
void AppendXMLName(VString& out, const VString& name)
{
    const UniChar* units = name.GetCPointer();
    const int32 length = name.GetLength();
    if (length == 0) {
        out.AppendUniChar(u'_');
        return;
    }
    for (int32 i = 0; i < length; ++i) {
        uint32 c = units[i];
        int32 width = 1;
        if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
            // Joins the pair into one code point so that the range tests see the real character.
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which a name may hold,
            // while either half alone would be escaped.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            width = 2;
        }
        // The first character has the narrower set, so the same character can be kept or escaped
        // depending on its place: "1a" becomes "_x0031_a", but "a1" stays as it is. A lone
        // surrogate is in neither set and is escaped by its own value.
        const bool ok = i == 0 ? IsNameStartChar(c) : IsNameChar(c);
        if (ok)
            out.AppendUniChars(units + i, width);
        else
            AppendHexEscape(out, c);
        i += width - 1;
    }
}

// Whether the code unit at i may stand in an XML document (a surrogate only
// as part of a pair); `width` receives 2 for a pair.
bool IsXMLChar(const UniChar* units, int32 length, int32 i, int32& width)
{
    const UniChar c = units[i];
    width = 1;
    if (IsHighSurrogate(c)) {
        if (i + 1 < length && IsLowSurrogate(units[i + 1])) {
            width = 2;
            return true;
        }
        return false;
    }
    // A caller that advances by `width` steps over the second half of a valid pair, so a low
    // surrogate seen here has no partner.
    if (IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
        return false;
    return c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// An attribute value as XML 1.0 reads it back: tab, line feed and carriage
// return as character references (a parser turns raw ones into spaces).
void AppendAttributeValue(VString& out, const VString& escaped)
{
    // The text must already be escaped: the references added here contain "&", which a later
    // escaping pass would turn into "&amp;". Unchanged stretches are copied in one go from `run`,
    // so "a", tab, "b" gives "a", then "&#9;", then "b" from the final append after the loop.
    const UniChar* units = escaped.GetCPointer();
    const int32 length = escaped.GetLength();
    int32 run = 0;
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        if (c != 0x09 && c != 0x0A && c != 0x0D)
            continue;
        out.AppendUniChars(units + run, i - run);
        out.AppendPrintf("&#%d;", static_cast<int>(c));
        run = i + 1;
    }
    out.AppendUniChars(units + run, length - run);
}

void AppendJSONName(VString& text, const VString& name)
{
    VString quoted;
    name.GetJSONString(quoted, kJSONOptionQuoted);
    text.AppendString(quoted);
}

// The JSON text of an attribute value. Kinds whose text is no JSON token of
// its own (blobs and any kind without a JSON form) are written as JSON text.
void AppendJSONValue(VString& text, const VValueSingle* value)
{
    if (value == nullptr || value->IsNull()) {
        text.AppendCString("null");
        return;
    }
    VString json;
    value->GetJSONString(json, kJSONValueOptions);
    // The listed kinds go out exactly as their own GetJSONString wrote them. For another kind that
    // result is treated as plain text and quoted once more, so the output stays one valid JSON
    // string whatever characters it holds.
    switch (value->GetValueInfo()->GetKind()) {
        case VK_BOOLEAN:
        case VK_BYTE:
        case VK_WORD:
        case VK_LONG:
        case VK_LONG8:
        case VK_REAL:
        case VK_TIME:
        case VK_DURATION:
        case VK_STRING:
        case VK_UUID: text.AppendString(json); break;
        default: {
            VString quoted;
            json.GetJSONString(quoted, kJSONOptionQuoted);
            text.AppendString(quoted);
            break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// XML

void VValueBag::DumpXMLIndentation(VString& text, int32 level)
{
    // Depth is capped at 100 tabs, so very deep bags don't make the text grow with the square of
    // their depth. A negative level writes nothing.
    for (int32 i = 0; i < std::min<int32>(level, 100); ++i)
        text.AppendUniChar(u'\t');
}

// Tells whether text needs a CDATA section: either it holds one of the specials, or it mixes tabs
// or line breaks with visible characters. Plain spaces count as neither, so "a b" answers false,
// "a", line feed, "b" answers true, and line feeds alone answer false. The scan ends at the first
// zero character.
bool VValueBag::NeedsEscapeSequence(const VString& text, const UniChar* specialsBegin, const UniChar* specialsEnd)
{
    bool whiteSpace = false;
    bool other = false;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength() && units[i] != 0; ++i) {
        const UniChar c = units[i];
        for (const UniChar* s = specialsBegin; s != specialsEnd; ++s) {
            if (*s == c)
                return true;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r')
            whiteSpace = true;
        else if (c != u' ')
            other = true;
    }
    return whiteSpace && other;
}

void VValueBag::DumpXML(VString& text, const VString& name, bool indent) const
{
    // Level -1 turns indentation off for the whole tree, since the recursion hands -1 on
    // unchanged. Level 0 is the root, written without tabs but with its children at level 1.
    _DumpXML(text, name, indent ? 0 : -1);
}

void VValueBag::_DumpXML(VString& text, const VString& name, int32 level) const
{
    std::vector<const VValueBag*> visiting;
    _DumpXML(text, name, level, visiting);
}

void VValueBag::_DumpXML(VString& text, const VString& name, int32 level, std::vector<const VValueBag*>& visiting) const
{
    // The list holds only the bags on the path from the root to here, because the destructor of
    // `visit` takes this one off again on return. A bag that is shared by two parents without a
    // cycle is therefore written in both places.
    StVisit visit(visiting, this);
    if (visit.fCycle)
        return;  // a bag that contains itself is written once
    if (level > 0)
        DumpXMLIndentation(text, level);
    const size_t cdata = fAttributes.FindIndex(CDataAttributeName());
    // From here on the index counts from 1, so that 0 can mean "no text content". With "<>" as the
    // first attribute, FindIndex gives 0 and cdataIndex is 1.
    const size_t cdataIndex = cdata == fAttributes.GetCount() ? 0 : cdata + 1;
    DumpXMLAttributes(text, name, cdataIndex, level);
    if (GetElementNamesCount() > 0) {
        const int32 childLevel = level >= 0 ? level + 1 : -1;
        VString childName;
        for (size_t i = 0; i < fElements->GetCount(); ++i) {
            const size_t count = fElements->GetBagCountAt(i);
            if (count == 0)
                continue;
            DecodeUTF8(fElements->GetKeyBytesAt(i), fElements->GetKeyLengthAt(i), childName);
            for (size_t n = 0; n < count; ++n) {
                // The line feed before each child is written even when indentation is off; only
                // the tabs depend on the level.
                text.AppendUniChar(u'\n');
                fElements->GetBagAt(i, n)->_DumpXML(text, childName, childLevel, visiting);
            }
        }
        // The text content follows the children. The end tag moves to a line of its own only if no
        // character data was written, because a line feed and tabs added after real text would be
        // read back as part of it.
        const bool nothing = cdataIndex == 0 || DumpXMLCData(text, cdataIndex);
        if (level >= 0 && nothing) {
            text.AppendUniChar(u'\n');
            DumpXMLIndentation(text, level);
        }
    } else if (cdataIndex != 0) {
        if (DumpXMLCData(text, cdataIndex) && level >= 0) {
            text.AppendUniChar(u'\n');
            DumpXMLIndentation(text, level);
        }
    } else {
        // This branch has to match the condition under which DumpXMLAttributes ends with "/>": no
        // text content and no element name. If one of them changes alone, an element gets a second
        // end or none at all. A name with an empty list still counts as an element name, giving a
        // start and an end tag with no child between.
        return;  // the start tag closed itself
    }
    text.AppendCString("</");
    AppendXMLName(text, name);
    text.AppendUniChar(u'>');
}

void VValueBag::DumpXMLAttributes(VString& text, const VString& name, size_t cdataIndex, int32 /*level*/) const
{
    text.AppendUniChar(u'<');
    AppendXMLName(text, name);
    // Collects the names after escaping, since different keys can end up equal: "a b" and
    // "a_x0020_b" are both written as a_x0020_b. The earlier attribute wins and the later one is
    // left out, as a repeated name would make the document ill-formed.
    std::vector<VString> written;
    VString attributeName;
    VString xmlName;
    VString value;
    for (size_t i = 0; i < fAttributes.GetCount(); ++i) {
        const char* bytes = fAttributes.GetKeyBytesAt(i);
        const size_t length = fAttributes.GetKeyLengthAt(i);
        if (i + 1 == cdataIndex || IsMarker(bytes, length))
            continue;
        DecodeUTF8(bytes, length, attributeName);
        xmlName.Clear();
        AppendXMLName(xmlName, attributeName);
        // One element cannot carry a name twice.
        bool seen = false;
        for (const VString& w : written)
            seen = seen || w.EqualToStringRaw(xmlName);
        if (seen)
            continue;
        written.push_back(xmlName);
        value.Clear();
        // An attribute without a value object is still written, with an empty value, so its name
        // isn't lost.
        if (const VValueSingle* attribute = fAttributes.GetValueObjectAt(i)) {
            attribute->GetXMLString(value, 1);
            if (attribute->GetValueInfo()->GetKind() != VK_STRING)
                value.TranscodeToXML(false);  // only text escapes itself
        }
        text.AppendUniChar(u' ').AppendString(xmlName).AppendCString("=\"");
        AppendAttributeValue(text, value);
        text.AppendUniChar(u'"');
    }
    text.AppendCString(cdataIndex == 0 && GetElementNamesCount() == 0 ? "/>" : ">");
}

// Writes the text content, as plain characters or in CDATA sections, and answers true when it
// added nothing. _DumpXML uses that answer to decide whether it may put white space before the end
// tag.
bool VValueBag::DumpXMLCData(VString& text, size_t cdataIndex) const
{
    VString content;
    if (cdataIndex >= 1 && cdataIndex <= fAttributes.GetCount()) {
        if (const VValueSingle* value = fAttributes.GetValueObjectAt(cdataIndex - 1))
            value->GetString(content);
    }
    static constexpr UniChar kSpecials[] = {u'&', u'>', u'"', u'<', u'\''};
    bool section = NeedsEscapeSequence(content, kSpecials, kSpecials + 5);
    if (!section) {
        // The rule stops at a zero character; a special character after it
        // still needs the section for the element to stay well formed.
        const UniChar* c = content.GetCPointer();
        for (int32 i = 0; i < content.GetLength() && !section; ++i)
            section = std::find(kSpecials, kSpecials + 5, c[i]) != kSpecials + 5;
    }
    // What XML cannot hold goes first, so that no "]]>" appears by it.
    VString kept;
    const UniChar* units = content.GetCPointer();
    const int32 length = content.GetLength();
    for (int32 i = 0; i < length; ++i) {
        int32 width = 1;
        if (IsXMLChar(units, length, i, width)) {
            const UniChar c = units[i];
            // Outside a section tabs and line breaks are dropped, so content made only of them
            // comes out empty and the function answers true. Spaces are kept and count as written
            // text. Inside a section all three characters stay.
            if (section || (c != u'\t' && c != u'\n' && c != u'\r'))
                kept.AppendUniChars(units + i, width);
        }
        i += width - 1;
    }
    if (!section) {
        text.AppendString(kept);
        return kept.GetLength() == 0;
    }
    text.AppendCString("<![CDATA[");
    // Every "]]>" ends one section after its "]]" and opens the next one
    // before its ">", so that the sections read back as the same text.
    const UniChar* k = kept.GetCPointer();
    const int32 keptLength = kept.GetLength();
    int32 run = 0;
    for (int32 i = 0; i + 2 < keptLength; ++i) {
        // The text's own "]]>" closes the open section, then its "]]" is written again as plain
        // character data and its ">" starts the next section. For "a]]>b" the output is
        // <![CDATA[a]]>]]<![CDATA[>b]]>, which reads back as "a", "]]" and ">b".
        if (k[i] == u']' && k[i + 1] == u']' && k[i + 2] == u'>') {
            text.AppendUniChars(k + run, i + 3 - run);
            text.AppendCString("]]<![CDATA[>");
            run = i + 3;
            i += 2;
        }
    }
    text.AppendUniChars(k + run, keptLength - run);
    text.AppendCString("]]>");
    return false;
}

// ---------------------------------------------------------------------------
// JSON

void AppendJSONNewline(VString& text, bool pretty)
{
    if (pretty)
        text.AppendUniChar(u'\n');
}

void AjustJSONTab(VString& text, int32 indent, bool pretty)
{
    if (pretty) {
        for (int32 i = 0; i < indent; ++i)
            text.AppendUniChar(u'\t');
    }
}

// The line break comes before the bracket, not after it, so an indented JSON text begins with a
// line feed. The level rises only after the bracket is written, so the members sit one tab deeper
// than it.
void AppendBeginJSONObject(VString& text, int32& indent, bool pretty)
{
    AppendJSONNewline(text, pretty);
    AjustJSONTab(text, indent, pretty);
    text.AppendUniChar(u'{');
    ++indent;
}

void AppendBeginJSONArray(VString& text, int32& indent, bool pretty)
{
    AppendJSONNewline(text, pretty);
    AjustJSONTab(text, indent, pretty);
    text.AppendUniChar(u'[');
    ++indent;
}

void AppendEndJSONObject(VString& text, int32& indent, bool pretty)
{
    AppendJSONNewline(text, pretty);
    // The level is still that of the members here; indent - 1 puts the closing bracket under its
    // opening one. Each Begin call needs its matching End call, since the same counter runs
    // through the whole recursion.
    AjustJSONTab(text, indent - 1, pretty);
    --indent;
    text.AppendUniChar(u'}');
}

void AppendEndJSONArray(VString& text, int32& indent, bool pretty)
{
    AppendJSONNewline(text, pretty);
    AjustJSONTab(text, indent - 1, pretty);
    --indent;
    text.AppendUniChar(u']');
}

// Writes no comma: the caller must add it before the call, so that it stays at the end of the
// previous line. `indent` is only read.
void AppendJSONPropertyName(VString& text, int32& indent, bool pretty, const VString& name)
{
    AppendJSONNewline(text, pretty);
    AjustJSONTab(text, indent, pretty);
    AppendJSONName(text, name);
    text.AppendCString(pretty ? " : " : ":");
}

VError VValueBag::GetJSONString(VString& text, uint32 options) const
{
    // Only this entry point empties `text`; the _GetJSONString overloads append, which lets
    // children and arrays write into the same string.
    text.Clear();
    int32 indent = 0;
    return _GetJSONString(text, indent, (options & kJSONPretty) != 0, options);
}

VError VValueBag::_GetJSONString(VString& text, int32& indent, bool pretty, uint32 options) const
{
    std::vector<const VValueBag*> visiting;
    return _GetJSONString(text, indent, pretty, options, visiting);
}

VError VValueBag::_GetJSONString(VString& text, int32& indent, bool pretty, uint32 options,
                                 std::vector<const VValueBag*>& visiting) const
{
    StVisit visit(visiting, this);
    if (visit.fCycle)
        return VE_INVALID_PARAMETER;  // a bag that contains itself has no finite form
    // With this key present and holding a value object, the bag is written as that bare value, and
    // its other attributes and elements are ignored. This is how an array such as [1,2] can come
    // from a list of bags. Without a value object the normal object form follows.
    const size_t fake = fAttributes.FindIndex(kFakeArrayElement);
    if (fake != fAttributes.GetCount()) {
        if (const VValueSingle* value = fAttributes.GetValueObjectAt(fake)) {
            AppendJSONValue(text, value);
            return VE_OK;
        }
    }
    AppendBeginJSONObject(text, indent, pretty);
    // One flag serves both the attributes and the elements below, so the first element gets a
    // comma exactly when some attribute was written. Skipped markers don't clear it, which
    // prevents a leading comma.
    bool first = true;
    VString name;
    for (size_t i = 0; i < fAttributes.GetCount(); ++i) {
        const char* bytes = fAttributes.GetKeyBytesAt(i);
        const size_t length = fAttributes.GetKeyLengthAt(i);
        if (IsMarker(bytes, length))
            continue;
        if (!first)
            text.AppendUniChar(u',');
        first = false;
        if (CDataAttributeName().Equals(bytes, length))
            name = "__CDATA";
        else
            DecodeUTF8(bytes, length, name);
        AppendJSONPropertyName(text, indent, pretty, name);
        AppendJSONValue(text, fAttributes.GetValueObjectAt(i));
    }
    VError error = VE_OK;
    for (size_t i = 0; i < GetElementNamesCount() && error == VE_OK; ++i) {
        if (!first)
            text.AppendUniChar(u',');
        first = false;
        DecodeUTF8(fElements->GetKeyBytesAt(i), fElements->GetKeyLengthAt(i), name);
        AppendJSONPropertyName(text, indent, pretty, name);
        const size_t count = fElements->GetBagCountAt(i);
        // A lone bag is written without array brackets if the option asks for it or the bag itself
        // carries the marker. Otherwise one bag gives an array of one, and a name with an empty
        // list gives [].
        if (count == 1 &&
            ((options & kJSONUniqueAsObject) != 0 || fElements->GetBagAt(i, 0)->AttributeExists(kObjectMarker))) {
            error = fElements->GetBagAt(i, 0)->_GetJSONString(text, indent, pretty, options, visiting);
            continue;
        }
        AppendBeginJSONArray(text, indent, pretty);
        for (size_t n = 0; n < count && error == VE_OK; ++n) {
            if (n > 0)
                text.AppendUniChar(u',');
            error = fElements->GetBagAt(i, n)->_GetJSONString(text, indent, pretty, options, visiting);
        }
        AppendEndJSONArray(text, indent, pretty);
    }
    // Open brackets are closed even after an error, which keeps `indent` balanced for the callers.
    // The text then lacks the members that were not reached, so the returned error decides whether
    // it can be used.
    AppendEndJSONObject(text, indent, pretty);
    return error;
}

VError VBagArray::_GetJSONString(VString& text, int32& indent, bool pretty, uint32 options) const
{
    VError error = VE_OK;
    AppendBeginJSONArray(text, indent, pretty);
    for (size_t n = 0; n < fBags.size() && error == VE_OK; ++n) {
        if (n > 0)
            text.AppendUniChar(u',');
        // This overload begins a new visiting list for each bag. The same bag may therefore appear
        // twice in the array, while a bag that contains itself is still found during its own walk.
        error = fBags[n]->_GetJSONString(text, indent, pretty, options);
    }
    AppendEndJSONArray(text, indent, pretty);
    return error;
}

VError VValueBag::FromJSONString(const VString& text, uint32 options)
{
    // Bit 0x1000 is the only one of `options` that has an effect here; it reaches the importer as
    // 0x200.
    VJSONImporter importer(text, (options & 0x1000) != 0 ? 0x200 : 0);
    return importer.JSONObjectToBag(*this);
}

VJSONObject* VValueBag::BuildJSONObject(VError& error) const
{
    // The object is made by writing the bag as JSON and parsing that text, so it follows the text
    // form: markers are missing, "<>" is named __CDATA, and with options 0 a lone child without
    // the marker becomes an array of one.
    VString text;
    error = GetJSONString(text, 0);
    if (error != VE_OK)
        return nullptr;
    VJSONValue value;
    error = value.ParseFromString(text, true, false);
    // Null doesn't imply an error code: if the text parses to something other than an object,
    // `error` remains VE_OK. GetJSONValue then sets the value to undefined and returns VE_OK.
    if (error != VE_OK || !value.IsObject())
        return nullptr;
    VJSONObject* object = value.GetObject();
    // `value` is local and goes away on return, so the caller needs a reference of its own, which
    // it must release as GetJSONValue does.
    object->Retain();
    return object;
}

VError VValueBag::GetJSONValue(VJSONValue& value, uint32 /*options*/) const
{
    VError error = VE_OK;
    if (VJSONObject* object = BuildJSONObject(error)) {
        value.SetObject(object);
        object->Release();
    } else {
        value.SetUndefined();
    }
    return error;
}

VError VValueBag::FromJSONValue(const VJSONValue& value)
{
    // Through the value's text, read as JSON text is read into bags.
    VString text;
    const VError error = value.Stringify(text, 0x1);
    if (error != VE_OK)
        return error;
    return FromJSONString(text, 0);
}

// ---------------------------------------------------------------------------
// Typed reading of XML attribute texts

namespace {

constexpr UniChar kMinusSign = 0x2212;

bool IsDigit(UniChar c)
{
    return c >= u'0' && c <= u'9';
}

// 32 hexadecimal digits, dashes allowed between them, optionally between
// braces.
VValueSingle* ReadUUID(const UniChar* units, int32 length)
{
    if (length < 32)
        return nullptr;
    if (units[0] == u'{') {
        if (units[length - 1] != u'}')
            return nullptr;
        ++units;
        // Both braces are taken off the count, so a braced text of exactly 32 units has only 30
        // left and fails the digit count at the end.
        length -= 2;
    }
    VUUIDBuffer buffer;
    int32 digits = 0;
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        // Dashes are skipped at any position between the first and the last digit, not just at the
        // usual places. A dash before the first digit or after the 32nd is treated as a digit and
        // refused.
        if ((c == u'-' || c == kMinusSign) && digits > 0 && digits < 32)
            continue;
        const int value = c < 0x80 ? HexDigitValue(c) : -1;
        if (value < 0 || digits >= 32)
            return nullptr;
        uint8& byte = buffer.fBytes[digits / 2];
        // Two digits make a byte, the high half first: "3F" sets 0x30, then ORs in 0x0F to give
        // 0x3F. The OR needs bytes that start as zero.
        byte = static_cast<uint8>(byte | (digits % 2 == 0 ? value << 4 : value));
        ++digits;
    }
    if (digits != 32)
        return nullptr;
    return new VUUID(buffer);
}

bool Matches(const UniChar* units, int32 length, const char* word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(length) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (units[i] != static_cast<UniChar>(word[i]))
            return false;
    }
    return true;
}

// The number of the trimmed text from its first digit, or null.
VValueSingle* ReadNumber(const UniChar* units, int32 length, bool negative)
{
    // Accepts digits, an optional fraction and an optional exponent, and the whole text must be
    // used up: "1.", "1e" and "12px" give null. The caller has already removed the sign and
    // checked that a digit comes first. The copy in `ascii` also turns the minus sign U+2212 into
    // "-".
    int32 i = 0;
    std::string ascii;
    if (negative)
        ascii.push_back('-');
    bool isReal = false;
    while (i < length && IsDigit(units[i]))
        ascii.push_back(static_cast<char>(units[i++]));
    const size_t integerDigits = ascii.size() - (negative ? 1 : 0);
    if (i < length && units[i] == u'.') {
        isReal = true;
        ascii.push_back('.');
        ++i;
        const int32 begin = i;
        while (i < length && IsDigit(units[i]))
            ascii.push_back(static_cast<char>(units[i++]));
        if (i == begin)
            return nullptr;
    }
    if (i < length && (units[i] == u'e' || units[i] == u'E')) {
        isReal = true;
        ascii.push_back('e');
        ++i;
        if (i < length && (units[i] == u'+' || units[i] == u'-' || units[i] == kMinusSign)) {
            ascii.push_back(units[i] == u'+' ? '+' : '-');
            ++i;
        }
        const int32 begin = i;
        while (i < length && IsDigit(units[i]))
            ascii.push_back(static_cast<char>(units[i++]));
        if (i == begin)
            return nullptr;
    }
    if (i != length)
        return nullptr;
    // A point or an exponent decides the kind, not the value: "2.0" and "1e3" become VReal, "2"
    // becomes an integer.
    if (isReal) {
        if (ascii.size() > 199)
            ascii.resize(199);
        size_t used = 0;
        bool outOfRange = false;
        const double value = platform::ReadCReal(ascii.data(), ascii.size(), &used, &outOfRange);
        // A number beyond the range of a double gives null, not infinity, so ParseXMLValue can
        // keep the text itself.
        if (outOfRange || used == 0)
            return nullptr;
        return new VReal(value);
    }
    const char* digits = ascii.c_str() + (negative ? 1 : 0);
    uint64 magnitude = 0;
    for (size_t k = 0; k < integerDigits; ++k) {
        const uint64 digit = static_cast<uint64>(digits[k] - '0');
        // Tests before multiplying, so the sum can't pass 9223372036854775807. With magnitude
        // 922337203685477580 the digit 7 is accepted, as (max - 7) / 10 is the same number; the
        // digit 8 gives a limit one lower and is refused.
        if (magnitude > (9223372036854775807ull - digit) / 10)
            return nullptr;
        magnitude = magnitude * 10 + digit;
    }
    // The sign plays no part in choosing the size: 2147483647 becomes a VLong, while both
    // 2147483648 and -2147483648 become a VLong8.
    if (magnitude < 2147483648ull)
        return new VLong(static_cast<int32>(negative ? -static_cast<int64>(magnitude) : static_cast<int64>(magnitude)));
    if (digits[0] == '0')
        return nullptr;  // leading zeros: not the text of this number
    return new VLong8(negative ? -static_cast<int64>(magnitude) : static_cast<int64>(magnitude));
}

}  // namespace

// Tries the trimmed text as a number, as one of the words NaN, INF, true and false, and as a UUID,
// and falls back to a string, so the result is never null. The words are case-sensitive.
VValueSingle* VValueBag::ParseXMLValue(const VString& text)
{
    const UniChar* units = text.GetCPointer();
    int32 begin = 0;
    int32 end = text.GetLength();
    while (begin < end && VIntlMgr::IsSpace(units[begin], false))
        ++begin;
    while (end > begin && VIntlMgr::IsSpace(units[end - 1], false))
        --end;
    bool signedText = false;
    bool negative = false;
    bool plus = false;
    if (begin < end && (units[begin] == u'+' || units[begin] == u'-' || units[begin] == kMinusSign)) {
        signedText = true;
        plus = units[begin] == u'+';
        negative = !plus;
        ++begin;
    }
    const UniChar* p = units + begin;
    const int32 length = end - begin;
    VValueSingle* result = nullptr;
    bool tryUUID = false;
    if (length > 0) {
        if (IsDigit(p[0])) {
            result = ReadNumber(p, length, negative);
            // Text starting with a digit may still be a UUID, such as one whose digits run into a
            // dash or a letter, so it gets a second try once ReadNumber has refused it. A sign
            // rules that out.
            tryUUID = result == nullptr && !signedText;
        } else if (Matches(p, length, "NaN")) {
            if (!signedText) {
                double nan = 0;
                // Builds a quiet NaN from a fixed bit pattern, copied with memcpy because reading
                // an integer as a double through a pointer cast is undefined in C++.
                const uint64 bits = 0xFFF8000000000000ull;
                std::memcpy(&nan, &bits, sizeof nan);
                result = new VReal(nan);
            }
        } else if (Matches(p, length, "INF")) {
            // "INF" and "-INF" become infinities, but "+INF" stays text. The other three words
            // accept no sign at all.
            if (!plus)
                result = new VReal(negative ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity());
        } else if (Matches(p, length, "true")) {
            if (!signedText)
                result = new VBoolean(1);
        } else if (Matches(p, length, "false")) {
            if (!signedText)
                result = new VBoolean(0);
        } else if (p[0] == u'f' || p[0] == u'{') {
            // This test has to come after the one for "false", which also begins with f.
            tryUUID = !signedText;
        }
    }
    if (result == nullptr && tryUUID)
        result = ReadUUID(p, length);
    if (result == nullptr)
        result = new VString(text);
    return result;
}

}  // namespace vemo
