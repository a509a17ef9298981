/*
 * Reads JSON text either into a tree of VJSONValue or straight into a VValueBag, with one
 * tokenizer under two recursive descents. _NextToken moves fPos and leaves the token's text in
 * shared fields: a slice of the input where it can, else the unescaped copy in fToken, which a
 * later string may overwrite, so the callers use or copy it before reading on. Parse builds
 * containers from the top down and stores a member or element once its value is complete;
 * JSONObjectToBag does the same with bags. Errors go through _Fail, which works out the position
 * from fTokenStart. An importer keeps its place in the text, so each text needs its own, as
 * ParseString and ParseFile do.
 */
#include "toolbox/json/VJSONImporter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "toolbox/files/IFile.h"
#include "toolbox/json/VStorageLocker.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBinaryImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

// Set to true in the bag of an object that is a member's value; the root bag and the bags of
// objects inside an array do not get it.
constexpr StPackedDictionaryKey kObjectMarker("____objectunic");
// A scalar array item becomes a bag of its own that holds the scalar under this key, as the items
// of an array are added with AddElement, which is given bags.
constexpr StPackedDictionaryKey kFakeArrayElement("____FakeArrayElement");
constexpr const char* kCDataProperty = "__CDATA";

// Maps a JSON member name to a bag key: "__CDATA" becomes the bag's own key for character data,
// any other name is used unchanged.
StPackedDictionaryKey NameKey(const VString& name)
{
    if (name.EqualToStringRaw(VString(kCDataProperty)))
        return VValueBag::CDataAttributeName();
    return StPackedDictionaryKey(name);
}

// An object that carries the binary form: its Base64 text.
constexpr char kBinaryObjectPropertyName[] = "__PRIVATE_BINARY_OBJECT";

// Built at the first call and kept, so the tree parser and the bag reader compare against one
// string without making it again.
const VString& BinaryObjectPropertyName()
{
    static const VString sName(kBinaryObjectPropertyName);
    return sName;
}

// The value of the binary form in the Base64 text. A text that is not Base64
// is left alone: `decoded` is false then.
VError ReadBinaryObject(const VString& base64, VJSONValue& out, bool& decoded)
{
    VMemoryBuffer<> bytes;
    decoded = base64.DecodeBase64(bytes);
    // VE_OK here does not mean that `out` was filled: callers must look at `decoded` first.
    if (!decoded)
        return VE_OK;
    VJSONBinaryImporter importer(bytes.GetDataPtr(), static_cast<size_t>(bytes.GetDataSize()));
    return importer.GetValue(out);
}

// Replaces a parsed object (complete, or partial after `error`) that carries
// the binary form by the value read from it; the reader's result then
// replaces the parse's.
VError ReplaceBinaryObject(VJSONValue& value, VError error)
{
    const VJSONObject* object = value.GetObject();
    if (object == nullptr)
        return error;
    const VJSONValue property = object->GetProperty(BinaryObjectPropertyName());
    // A missing property, or one that is not a string, leaves the parse's value and error as they
    // were.
    if (!property.IsString())
        return error;
    VString base64;
    property.GetString(base64);
    VJSONValue read;
    bool decoded = false;
    const VError readError = ReadBinaryObject(base64, read, decoded);
    if (!decoded)
        return error;
    // The move replaces the object that `object` points to, so that pointer must not be used after
    // it. When the reader fails, the parsed object stays in `value` and only the error changes.
    if (readError == VE_OK)
        value = std::move(read);
    return readError;
}

}  // namespace

const VString VJSONImporter::sNameOfThePropertyWithPathsAndLines("__symbols");

// The cursor and its limits point into fText, so fText must not change during a parse. The
// initializers build on one another (fEnd on fPos and fLength, those on fText) and run in the
// order in which the members are declared, so reordering the declarations can break them.
VJSONImporter::VJSONImporter(const VString& text, uint32 options)
    : fText(text), fOptions(options), fLength(fText.GetLength()), fPos(fText.GetCPointer()), fStart(fPos),
      fEnd(fPos + fLength), fTokenStart(fPos), fLineStart(fPos), fStrictBangDates((options & 0x200) != 0)
{
    // The map of paths exists only under this option; everywhere else a null fPathsLines means
    // that no path is built or recorded.
    if ((options & 0x8) != 0)
        fPathsLines.Adopt(new VJSONObject());
}

VJSONImporter::~VJSONImporter() = default;

// ---------------------------------------------------------------------------
// The text parser

namespace {

// A failed Parse gives an undefined value instead of the partial tree.
constexpr uint32 kOptionUndefinedOnFailure = 0x1;
// Refuses unterminated strings, unquoted names, and bare words other than null, true, false and
// numbers; without it these are accepted, the words as strings.
constexpr uint32 kOptionStrict = 0x2;
// Invalid tokens and an unexpected end return the failure code without raising an error object;
// other failures are still reported.
constexpr uint32 kOptionQuietTokens = 0x4;
// Quoted text between double exclamation marks, such as "!!2024-01-31!!", may become a time.
constexpr uint32 kOptionBangDates = 0x40;
// Quoted text of the exact form "2024-01-31" may become a time.
constexpr uint32 kOptionISODates = 0x80;
constexpr uint32 kOptionSharedGraph = 0x100;
// Bounds the recursion and so the stack. The outermost container has depth 1, so 512 nested
// containers are read and the 513th fails.
constexpr int32 kMaxDepth = 512;

// What error reports say was expected.
constexpr const char* kExpectedValue = "\" 0-9 null true false { [";
// Adds "]" to the list, since only the first position of an array may close it without an element.
constexpr const char* kExpectedFirstElement = "\" 0-9 null true false { [ ]";
constexpr const char* kExpectedFirstName = "\" }";
constexpr const char* kExpectedName = "\"";
constexpr const char* kExpectedColon = ":";
constexpr const char* kExpectedAfterMember = "} ,";
constexpr const char* kExpectedAfterElement = "] ,";
constexpr const char* kExpectedNumber = "+- 0-9 eE";

VString TokenText(JsonToken token)
{
    // Indexed by the token's value, so the texts must follow the order of JsonToken. An empty text
    // makes _Fail report the end of the input instead of an invalid token.
    static const char* const kTexts[] = {"", "{", "}", "[", "]", ",", ":", "\""};
    return VString(kTexts[token >= jsonNone && token <= jsonString ? token : 0]);
}

// Takes ASCII digits only, so that subtracting u'0' from an accepted unit gives 0 to 9.
bool IsDigit(UniChar c)
{
    return c >= u'0' && c <= u'9';
}

// A bare word of JSON number form: -? (0 | [1-9][0-9]*)? (. [0-9]+)?
// ([eE] [+-\u2212]? [0-9]+)?; after "-" the integer part may be empty.
bool IsNumberWord(const UniChar* p, int32 length)
{
    const UniChar* end = p + length;
    if (p < end && *p == u'-')
        ++p;
    // After a leading zero no more integer digits are taken: "01" stops behind the 0, and the
    // final test refuses it for the 1 left over.
    if (p < end && *p == u'0') {
        ++p;
    } else {
        while (p < end && IsDigit(*p))
            ++p;
    }
    if (p < end && *p == u'.') {
        ++p;
        // At least one digit must follow the point, so "1." is refused while "-.5" passes.
        if (p == end || !IsDigit(*p))
            return false;
        while (p < end && IsDigit(*p))
            ++p;
    }
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        if (p < end && (*p == u'+' || *p == u'-' || *p == 0x2212))
            ++p;
        if (p == end || !IsDigit(*p))
            return false;
        while (p < end && IsDigit(*p))
            ++p;
    }
    // A unit that no part took makes the word invalid, as the "a" in "12a". An empty word would
    // pass, but the caller only asks about words that start with "-" or a digit.
    return p == end;
}

// The number a word of number form spells, as VString::GetReal reads it.
// Words of at most 15 digits whose decimal exponent lies within ±22 give
// their value with one exact product or quotient of two doubles (both
// operands are exact, so the one rounding is the correctly rounded value
// the general reader gives too); any other goes to the general reader.
double ReadNumber(const UniChar* units, int32 length)
{
    // Powers of ten up to 1e22 are exact as doubles; a larger entry would be rounded already and
    // give a second rounding in the result.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const UniChar* p = units;
    const UniChar* end = units + length;
    const bool negative = p < end && *p == u'-';
    if (negative)
        ++p;
    uint64 mantissa = 0;
    int32 digits = 0;
    int32 fraction = 0;
    const UniChar* first = p;
    for (; p < end && IsDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64>(*p - u'0');
    // Integers of up to 15 digits fit a double exactly. A longer run of digits may wrap the
    // mantissa, which does no harm as the general reader then starts again from the units. A word
    // without an integer digit, such as "-.5", goes there too.
    bool plain = p > first && digits <= 15;
    if (plain && p < end && *p == u'.') {
        ++p;
        // Digits before and after the point share the limit of 15, leading zeros included. The
        // loop stops after the sixteenth, which is enough to clear `plain`.
        for (; p < end && IsDigit(*p) && digits <= 15; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<uint64>(*p - u'0');
        plain = digits <= 15;
    }
    int32 exponent = 0;
    if (plain && p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        const bool negativeExponent = p < end && *p == u'-';
        // The sign U+2212 is not taken here: no exponent digit is then counted, `plain` turns
        // false, and the general reader gets the word.
        if (p < end && (*p == u'-' || *p == u'+'))
            ++p;
        int32 exponentDigits = 0;
        // Four digits at most keep `exponent` from overflowing. A fifth stays unread, so p does
        // not reach the end and the quick way is not used.
        for (; p < end && IsDigit(*p) && exponentDigits < 4; ++p, ++exponentDigits)
            exponent = exponent * 10 + (*p - u'0');
        plain = exponentDigits > 0;
        if (negativeExponent)
            exponent = -exponent;
    }
    // The mantissa holds the digits without the point, so each fraction digit lowers the exponent
    // by one: "1.25e3" gives mantissa 125 and exponent 3 - 2 = 1, hence 1250, and "0.05" gives 5
    // and -2, hence 5 / 100.
    exponent -= fraction;
    if (plain && p == end && exponent >= -22 && exponent <= 22) {
        double value = static_cast<double>(mantissa);
        // Divides by the positive power instead of multiplying by a negative one, as 0.01 and its
        // like have no exact double.
        value = exponent >= 0 ? value * kPowers[exponent] : value / kPowers[-exponent];
        return negative ? -value : value;
    }
    return VString::RealFromUnits(units, length);
}

// The units that end a bare word.
constexpr bool IsWordEnd(UniChar c)
{
    return c <= 0x20 || c == u'"' || c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}';
}

// The units of a quoted string that need no step of their own: all but the
// quote, the backslash, NUL and the line ends.
constexpr bool IsPlainStringUnit(UniChar c)
{
    // The special units all lie at or below the backslash, so letters such as a to z pass on the
    // first comparison.
    return c > u'\\' || (c != u'"' && c != u'\\' && c != 0 && c != u'\n' && c != u'\r');
}

// Works on counted units without a terminator, so a token can be compared where it lies in the
// input.
bool EqualsASCII(const UniChar* units, int32 length, const char* text, int32 textLength)
{
    if (length != textLength)
        return false;
    for (int32 i = 0; i < length; ++i) {
        if (units[i] != static_cast<UniChar>(text[i]))
            return false;
    }
    return true;
}

// Names and string values up to these lengths are kept for sharing, in a
// table of this size.
constexpr int32 kMaxSharedName = 32;
constexpr int32 kMaxSharedValue = 16;
// Must be a power of two, as NameSlot masks with this number less one.
constexpr uint32 kNameSlots = 128;

uint32 NameSlot(const UniChar* units, int32 length)
{
    uint32 hash = 2166136261u;
    for (int32 i = 0; i < length; ++i)
        hash = (hash ^ units[i]) * 16777619u;
    // The shift mixes high bits of the hash into the seven low bits that the mask keeps, giving a
    // slot from 0 to 127.
    return (hash ^ (hash >> 15)) & (kNameSlots - 1);
}

// Back to the first `length` units of a path that was only appended to.
void RestorePath(VString& path, int32 length)
{
    // When no paths are recorded nothing was appended, the lengths are equal, and the path is left
    // alone.
    if (path.GetLength() > length)
        path.Truncate(length);
}

// dddd-dd-dd starting at `units`.
bool IsISODate(const UniChar* units)
{
    // Reads ten units without a length, so callers test the length first. Only the shape is
    // checked: "9999-99-99" passes, and whether it is a date is left to FromXMLString.
    for (int i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? units[i] != u'-' : !IsDigit(units[i]))
            return false;
    }
    return true;
}

// Reads two units; the caller must know that they exist.
bool IsBangs(const UniChar* units)
{
    return units[0] == u'!' && units[1] == u'!';
}

}  // namespace

// The end gives 0, and so does a NUL in the text, so callers must test `atEnd` and not the unit.
// The flag is only ever raised, never cleared here.
UniChar VJSONImporter::_GetNextChar(bool& atEnd)
{
    if (fPos >= fEnd) {
        atEnd = true;
        return 0;
    }
    const UniChar c = *fPos++;
    // A CR LF pair counts once, at the LF.
    if (c == u'\n' || (c == u'\r' && (fPos >= fEnd || *fPos != u'\n'))) {
        ++fLine;
        fLineStart = fPos;
    }
    return c;
}

JsonToken VJSONImporter::GetNextJSONToken(VError* error)
{
    return _NextToken(error);
}

// Copies the token's text, so the caller's string stays good when the next token is read. For
// tokens other than jsonString it comes back empty.
JsonToken VJSONImporter::GetNextJSONToken(VString& text, bool* quoted, VError* error)
{
    const JsonToken token = _NextToken(error);
    text.Clear();
    if (fTokenLength > 0)
        text.AppendUniChars(fTokenUnits, fTokenLength);
    if (quoted != nullptr)
        *quoted = fTokenQuoted;
    return token;
}

// Reads one token and sets the shared token fields, which hold until the next call. The end of the
// text gives jsonNone with `error` untouched; a string refused in strict mode also gives jsonNone
// but sets `error`, so callers test the error before the token.
JsonToken VJSONImporter::_NextToken(VError* error)
{
    fTokenQuoted = false;
    fTokenInInput = true;
    fTokenLength = 0;
    // Taken before white space is skipped; _Fail and _GetStartTokenFirstChar skip it themselves.
    fTokenStart = fPos;
    UniChar c = 0;
    for (;;) {
        if (fPos >= fEnd)
            return jsonNone;
        c = *fPos++;
        if (c > 0x20)
            break;
        // Counts line ends as _GetNextChar does; both must agree, or recorded lines would depend
        // on which of them passed the line end.
        if (c == u'\n' || (c == u'\r' && (fPos >= fEnd || *fPos != u'\n'))) {
            ++fLine;
            fLineStart = fPos;
        }
    }
    switch (c) {
        case u'{': return jsonBeginObject;
        case u'}': return jsonEndObject;
        case u'[': return jsonBeginArray;
        case u']': return jsonEndArray;
        case u',': return jsonSeparator;
        case u':': return jsonAssigment;
        case u'"': return _NextQuoted(error);
        default: break;
    }
    // A bare word, up to white space (consumed), a delimiter (left) or the
    // end.
    const UniChar* word = fPos - 1;
    while (fPos < fEnd && !IsWordEnd(*fPos))
        ++fPos;
    fTokenUnits = word;
    fTokenLength = static_cast<int32>(fPos - word);
    // The unit goes through _GetNextChar because it may be a line end that has to be counted. A
    // delimiter is left, as it is the next token.
    if (fPos < fEnd && *fPos <= 0x20) {
        bool atEnd = false;
        _GetNextChar(atEnd);
    }
    return jsonString;
}

JsonToken VJSONImporter::_NextQuoted(VError* error)
{
    fTokenQuoted = true;
    // Most strings are one run of plain units up to the closing quote: their
    // text is left where it is.
    const UniChar* run = fPos;
    // Line ends are not plain units, so this run can move fPos without counting lines.
    while (fPos < fEnd && IsPlainStringUnit(*fPos))
        ++fPos;
    if (fPos < fEnd && *fPos == u'"') {
        fTokenUnits = run;
        fTokenLength = static_cast<int32>(fPos - run);
        ++fPos;
        return jsonString;
    }
    // Tells _ParseObject that the text lies in fToken and has to be copied before the value is
    // read.
    fTokenInInput = false;
    // Any other is unescaped into fToken.
    VString& text = fToken;
    text.Clear();
    // Starts again behind the opening quote; the plain units passed above are copied in the loop's
    // first round.
    fPos = run;
    bool atEnd = false;
    bool unterminated = false;
    for (;;) {
        // A run of plain units goes in with one copy.
        run = fPos;
        while (fPos < fEnd && IsPlainStringUnit(*fPos))
            ++fPos;
        if (fPos > run)
            text.AppendUniChars(run, static_cast<int32>(fPos - run));
        // The run stopped at a quote, a backslash, a NUL, a line end or the end of the text. A
        // line end is counted by this call and then kept as part of the string.
        UniChar c = _GetNextChar(atEnd);
        // Outside strict mode the string simply ends here with what was read so far.
        if (atEnd) {
            unterminated = true;
            break;
        }
        if (c == u'"')
            break;
        if (c == 0)
            continue;  // NUL units are dropped
        if (c == u'\\') {
            c = _GetNextChar(atEnd);
            if (atEnd) {
                text.AppendUniChar(0);
                unterminated = true;
                break;
            }
            switch (c) {
                case u'u': {
                    // This break leaves only the switch; the test of `unterminated` behind it ends
                    // the loop.
                    if (fEnd - fPos < 4) {
                        unterminated = true;
                        break;
                    }
                    // One code unit from the hexadecimal digits among the four.
                    uint32 unit = 0;
                    // Four units are consumed whatever they are, and those that are not
                    // hexadecimal add nothing: "0041" gives 4 * 16 + 1 = 0x41, the letter A. A
                    // surrogate pair arrives as two escapes whose units end up side by side.
                    for (int i = 0; i < 4; ++i) {
                        const int digit = HexDigitValue(_GetNextChar(atEnd));
                        if (digit >= 0)
                            unit = unit * 16 + static_cast<uint32>(digit);
                    }
                    c = static_cast<UniChar>(unit);
                    break;
                }
                default: c = UnescapeJSONShortForm(c); break;  // else stands for itself
            }
            if (unterminated)
                break;
        }
        text.AppendUniChar(c);
    }
    // Taken after the last append, since growing the string may move its buffer.
    fTokenUnits = text.GetCPointer();
    fTokenLength = text.GetLength();
    if (unterminated && (fOptions & kOptionStrict) != 0) {
        const VError failure = _Fail(VE_JSON_UNTERMINATED_STRING, "token", VString("\""), nullptr, nullptr);
        if (error != nullptr)
            *error = failure;
        return jsonNone;
    }
    return jsonString;
}

// Keeps one text per slot: the same text is found again, a different one with the same slot number
// replaces it. The reference is therefore good only until the next call, and callers hand it on at
// once. They pass 1 to 32 units, never an empty text.
const VString& VJSONImporter::_SharedText(const UniChar* units, int32 length)
{
    if (!fNames)
        fNames = std::make_unique<VString[]>(kNameSlots);
    VString& slot = fNames[NameSlot(units, length)];
    bool same = slot.GetLength() == length;
    for (int32 i = 0; same && i < length; ++i)
        same = slot.GetCPointer()[i] == units[i];
    if (!same)
        slot.FromUniString(units, length);
    return slot;
}

// Names the unit found where a colon, comma or bracket was due. With nothing but white space left
// it is empty, which _Fail reports as an unexpected end.
VString VJSONImporter::_GetStartTokenFirstChar() const
{
    for (const UniChar* p = fTokenStart; p < fStart + fLength; ++p) {
        if (*p > 0x20)
            return VString(*p);
    }
    return VString();
}

// Raises up to two errors, the specific one and then VE_JSON_PARSE_FAILED with source, line and
// position, and returns the latter code in every case. VE_OK as `specific` raises the second
// alone, as the depth limits do; the key and value are then not used, so key1 may be null.
VError VJSONImporter::_Fail(VError specific, const char* key1, const VString& value1, const char* key2,
                            const char* value2)
{
    if (specific == VE_JSON_INVALID_TOKEN && (value1.IsEmpty() || value1.IsNull()))
        specific = VE_JSON_UNEXPECTED_END;
    if ((specific == VE_JSON_INVALID_TOKEN || specific == VE_JSON_UNEXPECTED_END) &&
        (fOptions & kOptionQuietTokens) != 0)
        return VE_JSON_PARSE_FAILED;
    if (specific != VE_OK) {
        StThrowError<> error(specific);
        error->SetString(key1, value1);
        if (key2 != nullptr)
            error->SetString(key2, VString(value2));
    }
    // The offending unit: the first above U+0020 from the token start.
    const UniChar* end = fStart + fLength;
    const UniChar* offending = fTokenStart;
    while (offending < end && *offending <= 0x20)
        ++offending;
    int32 lineFeeds = 0, returns = 0;
    const UniChar* afterLineFeed = fStart;
    const UniChar* afterReturn = fStart;
    for (const UniChar* p = fStart; p < offending; ++p) {
        if (*p == u'\n') {
            ++lineFeeds;
            afterLineFeed = p + 1;
        } else if (*p == u'\r') {
            ++returns;
            afterReturn = p + 1;
        }
    }
    const UniChar* lineStart = lineFeeds > returns ? afterLineFeed : afterReturn;
    StThrowError<> failure(VE_JSON_PARSE_FAILED);
    VString source;
    if (!fSource.IsEmpty()) {
        source = fSource;
        source.AppendCString(", ");
    }
    failure->SetString("source", source);
    failure->SetLong("line", 1 + std::max(lineFeeds, returns));
    failure->SetLong("position", static_cast<int32>(offending - lineStart) + 1);
    return VE_JSON_PARSE_FAILED;
}

// Files the current line and `offset` under fPath, so the caller must extend the path first.
void VJSONImporter::_RecordPathLine(int32 offset)
{
    if (!fPathsLines)
        return;
    VJSONValue position(JSON_object);
    position.SetProperty("line", VJSONValue(static_cast<double>(fLine)));
    position.SetProperty("offset", VJSONValue(static_cast<double>(offset)));
    fPathsLines->SetProperty(fPath, position);
}

// Needs a jsonString token just read. Quoted text becomes a string or a time, never a number or
// constant; a bare word is tried as constant, then number, then string. `expected` serves the
// error text only.
VError VJSONImporter::_TokenToValue(VJSONValue& out, const char* expected)
{
    const UniChar* units = fTokenUnits;
    const int32 length = fTokenLength;
    if (fTokenQuoted) {
        VTime time;
        bool isDate = false;
        if ((fOptions & kOptionBangDates) != 0) {
            if (fStrictBangDates) {
                // 14 is the ten units of the date and two marks on each side. The length test must
                // come first, as IsISODate reads without a limit. Here the text goes to
                // FromXMLString with its marks, in the looser form without them.
                if (length == 14 && IsBangs(units) && IsISODate(units + 2) && IsBangs(units + 12))
                    isDate = time.FromXMLString(VString(units, length));
            } else if (length >= 4 && IsBangs(units) && IsBangs(units + length - 2)) {
                isDate = time.FromXMLString(VString(units + 2, length - 4));
            }
        }
        // Cannot undo a date found above: text of this form starts with a digit, not with an
        // exclamation mark.
        if ((fOptions & kOptionISODates) != 0 && length == 10 && IsISODate(units))
            isDate = time.FromXMLString(VString(units, length));
        if (isDate)
            out.SetTime(time);
        else if (length > 0 && length <= kMaxSharedValue)
            out.SetString(_SharedText(units, length));
        else
            out.SetString(VString(units, length));
        return VE_OK;
    }
    if (EqualsASCII(units, length, "null", 4)) {
        out.SetNull();
        return VE_OK;
    }
    if (EqualsASCII(units, length, "true", 4)) {
        out.SetBool(true);
        return VE_OK;
    }
    if (EqualsASCII(units, length, "false", 5)) {
        out.SetBool(false);
        return VE_OK;
    }
    const UniChar first = length == 0 ? 0 : units[0];
    // A word that starts like a number must be one even outside strict mode: "12ab" fails, while
    // "ab12" may become a string.
    if (first == u'-' || IsDigit(first)) {
        if (!IsNumberWord(units, length))
            return _Fail(VE_JSON_INVALID_TOKEN, "found", VString(units, length), "expected", kExpectedNumber);
        out.SetNumber(ReadNumber(units, length));
        return VE_OK;
    }
    if ((fOptions & kOptionStrict) != 0)
        return _Fail(VE_JSON_INVALID_TOKEN, "found", VString(units, length), "expected", expected);
    out.SetString(VString(units, length));
    return VE_OK;
}

// `depth` is that of the container around the value, 0 at the top; a container read here is one
// deeper.
VError VJSONImporter::_ParseValue(VJSONValue& out, int32 depth)
{
    VError error = VE_OK;
    const JsonToken token = _NextToken(&error);
    if (error != VE_OK)
        return error;
    switch (token) {
        case jsonBeginObject: return _ParseObjectValue(out, depth + 1);
        case jsonBeginArray: return _Share(_ParseArray(out, depth + 1), out);
        case jsonString: return _TokenToValue(out, kExpectedValue);
        default: return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected", kExpectedValue);
    }
}

// Hands back the `error` it was given, so that a call can be wrapped around a parse. A value that
// is neither object nor array, as the binary form may yield, gets no locker.
VError VJSONImporter::_Share(VError error, const VJSONValue& container)
{
    // Under 0x100 every container, once complete (or stopped by an error),
    // joins the parse's one storage locker: inner ones before their parents.
    if ((fOptions & kOptionSharedGraph) == 0)
        return error;
    if (!fLocker)
        fLocker.Adopt(new VStorageLocker());
    else
        fLocker->Adopt();  // reused: no longer provisional
    if (VJSONObject* object = container.GetObject())
        object->SetStorageLocker(fLocker.Get());
    else if (VJSONArray* array = container.GetArray())
        array->SetStorageLocker(fLocker.Get());
    return error;
}

VError VJSONImporter::_ParseObjectValue(VJSONValue& out, int32 depth)
{
    bool binaryName = false;
    VError error = _ParseObject(out, depth, binaryName);
    // Only an object given the binary form's property can carry it, unless
    // its class or implementation may answer for that name.
    const VJSONObject* object = out.GetObject();
    if (binaryName ||
        (object != nullptr && (object->GetClass() != nullptr || object->GetImplementation() != nullptr)))
        error = ReplaceBinaryObject(out, error);
    // Comes after the replacement, so the locker goes to the container that is kept and not to the
    // one thrown away.
    return _Share(error, out);
}

// Entered with "{" already read and left behind the matching "}". `binaryName` is only ever set to
// true, so the caller clears it beforehand.
VError VJSONImporter::_ParseObject(VJSONValue& out, int32 depth, bool& binaryName)
{
    if (depth > kMaxDepth)
        return _Fail(VE_OK, nullptr, VString(), nullptr, nullptr);
    out = VJSONValue(JSON_object);  // the partial object stays in the output
    // Stays valid through the loop because `out` is not assigned again.
    VJSONObject* object = out.GetObject();
    bool empty = true;
    for (;;) {
        VError error = VE_OK;
        JsonToken token = _NextToken(&error);
        if (error != VE_OK)
            return error;
        // The loop comes back here only after a comma, so "{}" is accepted while the brace in
        // {"a":1,} is an extra comma.
        if (token == jsonEndObject) {
            if (empty)
                return VE_OK;
            return _Fail(VE_JSON_EXTRA_COMMA, "token", VString("}"), nullptr, nullptr);
        }
        if (token != jsonString)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected",
                         empty ? kExpectedFirstName : kExpectedName);
        if (!fTokenQuoted && (fOptions & kOptionStrict) != 0)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", VString(fTokenUnits, fTokenLength), "expected",
                         kExpectedName);
        // A name read in place is looked up once its value is read (the
        // input stays); one unescaped into fToken is copied now.
        const UniChar* nameUnits = fTokenUnits;
        const int32 nameLength = fTokenLength;
        VString escapedName;
        if (!fTokenInInput)
            escapedName.FromUniString(nameUnits, nameLength);
        if (EqualsASCII(nameUnits, nameLength, kBinaryObjectPropertyName,
                        static_cast<int32>(sizeof kBinaryObjectPropertyName) - 1))
            binaryName = true;
        const int32 savedPath = fPath.GetLength();  // the path only grows meanwhile
        if (fPathsLines && nameLength > 0) {
            // No dot goes in front of the first name or of one that starts with a bracket:
            // {"a":[{"b":1}]} records "a", "a[0]" and "a[0].b".
            if (!fPath.IsEmpty() && nameUnits[0] != u'[')
                fPath.AppendUniChar(u'.');
            fPath.AppendUniChars(nameUnits, nameLength);
            // Steps back over the name and its two quotes to the opening quote, counted from 0:
            // for {"ab":1} fPos stands at 5, and 5 - 2 - 2 = 1.
            _RecordPathLine(static_cast<int32>(fPos - fLineStart) - nameLength - 2);
        }
        token = _NextToken(&error);
        if (error != VE_OK)
            return error;
        if (token != jsonAssigment) {
            RestorePath(fPath, savedPath);
            return _Fail(VE_JSON_INVALID_TOKEN, "found", _GetStartTokenFirstChar(), "expected", kExpectedColon);
        }
        VJSONValue value;
        error = _ParseValue(value, depth);
        RestorePath(fPath, savedPath);
        // The value of a failed member is dropped, so the partial object holds only members that
        // were read completely.
        if (error != VE_OK)
            return error;
        // escapedName is empty for a name read in place. The second test sends the empty name this
        // way as well, so that _SharedText never gets an empty text.
        if (!escapedName.IsEmpty() || nameLength == 0)
            object->SetProperty(escapedName, std::move(value));
        else if (nameLength <= kMaxSharedName)
            object->SetProperty(_SharedText(nameUnits, nameLength), std::move(value));
        else
            object->SetProperty(VString(nameUnits, nameLength), std::move(value));
        token = _NextToken(&error);
        if (error != VE_OK)
            return error;
        if (token == jsonEndObject)
            return VE_OK;
        if (token != jsonSeparator)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected", kExpectedAfterMember);
        empty = false;
    }
}

// Entered with "[" already read and left behind the matching "]". The token is read here and not
// by _ParseValue, because the first position may hold "]" and because the path entry needs the
// token's place.
VError VJSONImporter::_ParseArray(VJSONValue& out, int32 depth)
{
    if (depth > kMaxDepth)
        return _Fail(VE_OK, nullptr, VString(), nullptr, nullptr);
    out = VJSONValue(JSON_array);  // the partial array stays in the output
    VJSONArray* array = out.GetArray();
    for (size_t index = 0;; ++index) {
        const int32 savedPath = fPath.GetLength();  // the path only grows meanwhile
        // The index joins the path before the token is read, as the entry is filed under the
        // finished path.
        if (fPathsLines) {
            fPath.AppendUniChar(u'[');
            fPath.AppendLong8(static_cast<int64>(index));
            fPath.AppendUniChar(u']');
        }
        VError error = VE_OK;
        JsonToken token = _NextToken(&error);
        if (error != VE_OK) {
            RestorePath(fPath, savedPath);
            return error;
        }
        if (fPathsLines) {
            if (token == jsonBeginObject || token == jsonBeginArray) {
                _RecordPathLine(static_cast<int32>(fPos - 1 - fLineStart));
            } else if (token == jsonString) {
                // Steps back over the text, and over both quotes when the token ended with one: in
                // ["ab"] fPos stands at 5, and 5 - 2 - 2 = 1; in [12,3] the first number gives 3 -
                // 2 = 1.
                int32 offset = static_cast<int32>(fPos - fLineStart) - fTokenLength;
                if (fPos > fStart && fPos[-1] == u'"')
                    offset -= 2;
                _RecordPathLine(offset);
            }
        }
        VJSONValue element;
        switch (token) {
            case jsonEndArray:
                RestorePath(fPath, savedPath);
                // Only an array without elements may close here; a later index means that a comma
                // came just before.
                if (index == 0)
                    return VE_OK;
                return _Fail(VE_JSON_EXTRA_COMMA, "token", VString("]"), nullptr, nullptr);
            case jsonBeginObject: error = _ParseObjectValue(element, depth + 1); break;
            case jsonBeginArray: error = _Share(_ParseArray(element, depth + 1), element); break;
            case jsonString: error = _TokenToValue(element, kExpectedFirstElement); break;
            default:
                RestorePath(fPath, savedPath);
                return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected",
                             index == 0 ? kExpectedFirstElement : kExpectedValue);
        }
        RestorePath(fPath, savedPath);
        if (error != VE_OK)
            return error;
        // Only complete elements get here, so after an error the partial array ends with the last
        // good one.
        array->Push(std::move(element));
        token = _NextToken(&error);
        if (error != VE_OK)
            return error;
        if (token == jsonEndArray)
            return VE_OK;
        if (token != jsonSeparator)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", _GetStartTokenFirstChar(), "expected", kExpectedAfterElement);
    }
}

// Builds into a local value and writes `out` once at the end, after the error is known. Without
// the option for undefined results, a failure still hands over the partial tree.
VError VJSONImporter::Parse(VJSONValue& out)
{
    VJSONValue result;
    const VError error = _ParseValue(result, 0);
    // One more entry, under the path "}", gives the place of the root object's closing brace,
    // which fPos has just passed.
    if (error == VE_OK && result.IsObject() && fPathsLines) {
        const VString savedPath(fPath);
        fPath.FromCString("}");
        _RecordPathLine(static_cast<int32>(fPos - fLineStart) - 1);
        fPath = savedPath;
    }
    if (error != VE_OK && (fOptions & kOptionUndefinedOnFailure) != 0)
        out.SetUndefined();
    else
        out = std::move(result);
    return error;
}

VError VJSONImporter::ParseString(const VString& text, VJSONValue& out, uint32 options)
{
    VJSONImporter importer(text, options);
    return importer.Parse(out);
}

VError VJSONImporter::ParseFile(const IFile* file, VJSONValue& out, uint32 options)
{
    // No file is not an error: the result is undefined with VE_OK. A file that cannot be read
    // returns its error and leaves `out` as it was.
    if (file == nullptr) {
        out.SetUndefined();
        return VE_OK;
    }
    VString path;
    file->GetPlatformPath(path, FPS_POSIX);
    VString content;
    const VError error = file->GetContentAsString(content, VTC_UTF_8, eCRM_NATIVE);
    if (error != VE_OK)
        return error;
    VJSONImporter importer(content, options);
    // Must be set before Parse, as _Fail puts it in front of the line and position.
    importer.fSource = path;
    return importer.Parse(out);
}

// ---------------------------------------------------------------------------
// Object to bag

namespace {

constexpr const char* kExpectedBagStart = "{";
// The root bag has depth 0 here, so one level more than in the tree parser is read.
constexpr int32 kMaxBagDepth = 512;

}  // namespace

// Accepts only an object at the top. After an error the bag keeps the members added before it.
VError VJSONImporter::JSONObjectToBag(VValueBag& bag)
{
    VError error = VE_OK;
    const JsonToken token = GetNextJSONToken(&error);
    if (error != VE_OK)
        return error;
    if (token != jsonBeginObject)
        return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected", kExpectedBagStart);
    return _FillBag(bag, 0);
}

void VJSONImporter::_SetBagScalar(VValueBag& bag, const StPackedDictionaryKey& key, const VString& text, bool quoted)
{
    if (quoted) {
        const UniChar* units = text.GetCPointer();
        const int32 length = text.GetLength();
        // Which date form is looked for depends on fStrictBangDates alone; the two date options of
        // the tree parser are not asked. Text of the right form that does not convert is stored as
        // a string.
        const bool dateForm = fStrictBangDates
                                  ? length == 14 && IsBangs(units) && IsISODate(units + 2) && IsBangs(units + 12)
                                  : length == 10 && IsISODate(units);
        VTime time;
        if (dateForm && time.FromXMLString(text))
            bag.SetTime(key, time);
        else
            bag.SetString(key, text);
        return;
    }
    // The spelling of a bare word picks the stored type: a point anywhere makes it a real, so
    // "2.0" is a real and "2" an integer.
    if (text.EqualToStringRaw(VString("null")))
        bag.SetAttribute(key, VString(true));
    else if (text.EqualToStringRaw(VString("true")) || text.EqualToStringRaw(VString("false")))
        bag.SetBool(key, text.EqualToStringRaw(VString("true")));
    else if (text.FindUniChar(u'.') > 0)
        bag.SetReal(key, text.GetReal());
    else
        bag.SetLong8(key, text.GetLong8());
}

// Entered with "{" already read. Each nested object calls it again with its own name and text
// strings, so the caller's name survives the call.
VError VJSONImporter::_FillBag(VValueBag& bag, int32 depth)
{
    if (depth > kMaxBagDepth)
        return _Fail(VE_OK, nullptr, VString(), nullptr, nullptr);
    bool first = true;
    VString name;
    VString text;
    for (;;) {
        bool quoted = false;
        VError error = VE_OK;
        JsonToken token = GetNextJSONToken(name, &quoted, &error);
        if (error != VE_OK)
            return error;
        // Only one comma is passed over, and none before the first member.
        if (!first && token == jsonSeparator) {
            token = GetNextJSONToken(name, &quoted, &error);  // a comma after a member
            if (error != VE_OK)
                return error;
        }
        // A missing closing brace and a trailing comma are accepted.
        if (token == jsonEndObject || token == jsonNone)
            return VE_OK;
        if (token != jsonString)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected",
                         first ? kExpectedFirstName : kExpectedName);
        first = false;
        token = GetNextJSONToken(&error);
        if (error != VE_OK)
            return error;
        if (token != jsonAssigment)
            return _Fail(VE_JSON_INVALID_TOKEN, "found", _GetStartTokenFirstChar(), "expected", kExpectedColon);
        const StPackedDictionaryKey key = NameKey(name);
        token = GetNextJSONToken(text, &quoted, &error);
        if (error != VE_OK)
            return error;
        if (token == jsonBeginObject) {
            // The reference is held here while the child is filled, and the child is added only
            // when complete, so an error drops it with the pointer.
            VRefPtr<VValueBag> child(new VValueBag());
            child->SetBool(kObjectMarker, true);
            error = _FillBag(*child, depth + 1);
            if (error != VE_OK)
                return error;
            bag.AddElement(key, child.Get());
        } else if (token == jsonBeginArray) {
            // Items up to "]" or the end, each with an optional ",".
            for (;;) {
                token = GetNextJSONToken(text, &quoted, &error);
                if (error != VE_OK)
                    return error;
                // As with objects, the end of the text closes the list without an error.
                if (token == jsonEndArray || token == jsonNone)
                    break;
                if (token == jsonBeginObject) {
                    VRefPtr<VValueBag> child(new VValueBag());
                    error = _FillBag(*child, depth + 1);
                    if (error != VE_OK)
                        return error;
                    bag.AddElement(key, child.Get());
                } else if (token == jsonString) {
                    // For {"a":[1,{"b":2}]} two elements are added under "a": a bag with the 1
                    // under kFakeArrayElement and a bag with "b".
                    VRefPtr<VValueBag> child(new VValueBag());
                    _SetBagScalar(*child, kFakeArrayElement, text, quoted);
                    bag.AddElement(key, child.Get());
                }
                // A "[" directly inside the array is passed over: its "]"
                // ends the list.
            }
        } else if (token == jsonString && name.EqualToStringRaw(BinaryObjectPropertyName())) {
            VJSONValue value;
            bool decoded = false;
            error = ReadBinaryObject(text, value, decoded);
            if (error != VE_OK)
                return error;
            // Text that is not Base64 is kept as an ordinary member. A decoded value goes into
            // this bag itself, not into a child under the name.
            if (!decoded)
                _SetBagScalar(bag, key, text, quoted);
            else if (!value.IsUndefined())
                bag.FromJSONValue(value);
        } else if (token == jsonString) {
            _SetBagScalar(bag, key, text, quoted);
        } else {
            return _Fail(VE_JSON_INVALID_TOKEN, "found", TokenText(token), "expected", kExpectedValue);
        }
    }
}

}  // namespace vemo
