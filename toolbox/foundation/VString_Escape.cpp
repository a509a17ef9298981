// VString: XML, JSON and Base64 text forms, splitting and joining, trimming,
// case and shape tests.

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "toolbox/foundation/Base64Coder.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

// The escaped form of a text must fit a 32-bit length: 6 code units per
// unit plus the quotes and some room.
constexpr int32 kMaxJSONEscapable = 357913940;

// Takes the place of units that XML text can't carry, such as an unpaired surrogate. The replaced
// unit is lost: TranscodeFromXML can't bring it back.
constexpr UniChar kReplacement = 0xFFFD;

inline bool IsHigh(UniChar c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLow(UniChar c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The length must be the literal's own, without its terminator. Testing remaining first keeps the
// loop inside the text when an ampersand stands near the end.
inline bool Matches(const UniChar* text, int32 remaining, const char* literal, int32 length)
{
    if (remaining < length)
        return false;
    for (int32 i = 0; i < length; ++i) {
        if (text[i] != static_cast<UniChar>(literal[i]))
            return false;
    }
    return true;
}

void AppendASCII(VString& out, const char* text)
{
    // The loop has no bound of its own, so text must fit 16 units; the longest that TranscodeToXML
    // passes, such as "&quot;", has six.
    UniChar units[16];
    int32 n = 0;
    while (text[n] != 0) {
        units[n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    out.AppendUniChars(units, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// XML

void VString::TranscodeToXML(bool escapeControls)
{
    // Units that need no change are copied in runs, with run marking the first one not yet copied.
    // For "a<b", the hit at index 1 copies "a", adds "&lt;" and sets run to 2; the copy after the
    // loop adds "b".
    VString result;
    bool changed = false;
    int32 run = 0;
    for (int32 i = 0; i < fLength; ++i) {
        const UniChar c = fString[i];
        const char* entity = nullptr;
        bool replace = false;
        switch (c) {
            case u'"': entity = "&quot;"; break;
            case u'&': entity = "&amp;"; break;
            case u'\'': entity = "&apos;"; break;
            case u'<': entity = "&lt;"; break;
            case u'>': entity = "&gt;"; break;
            case 0x7F:
                if (escapeControls)
                    entity = "&#x7F;";
                break;
            case 0xFFFE:
            case 0xFFFF: replace = true; break;
            default:
                if (c < 0x20) {
                    // XML 1.0 has no way to write these, neither raw nor
                    // as references.
                    replace = c != 0x09 && c != 0x0A && c != 0x0D;
                } else if (IsHigh(c)) {
                    // Stepping over the low half keeps a valid pair in the run; otherwise the next
                    // round would take that half for an unpaired one and replace it.
                    if (i + 1 < fLength && IsLow(fString[i + 1]))
                        ++i;
                    else
                        replace = true;
                } else if (IsLow(c)) {
                    replace = true;
                }
                break;
        }
        if (entity == nullptr && !replace)
            continue;
        result.AppendUniChars(fString + run, i - run);
        if (entity != nullptr)
            AppendASCII(result, entity);
        else
            result.AppendUniChar(kReplacement);
        run = i + 1;
        changed = true;
    }
    if (!changed)
        return;
    result.AppendUniChars(fString + run, fLength - run);
    FromString(result);
}

// Decodes the five named entities and hexadecimal references with a lowercase x; decimal
// references and unknown entities stay as they are. Decoded text isn't scanned again, so
// "&amp;lt;" becomes "&lt;" and not "<".
void VString::TranscodeFromXML()
{
    VString result;
    bool changed = false;
    int32 run = 0;
    int32 i = 0;
    while (i < fLength) {
        if (fString[i] != u'&') {
            ++i;
            continue;
        }
        const UniChar* p = fString + i;
        const int32 remaining = fLength - i;
        UniChar decoded[2] = {0, 0};
        int32 decodedCount = 1;
        int32 consumed = 0;
        if (Matches(p, remaining, "&amp;", 5)) {
            decoded[0] = u'&';
            consumed = 5;
        } else if (Matches(p, remaining, "&gt;", 4)) {
            decoded[0] = u'>';
            consumed = 4;
        } else if (Matches(p, remaining, "&quot;", 6)) {
            decoded[0] = u'"';
            consumed = 6;
        } else if (Matches(p, remaining, "&lt;", 4)) {
            decoded[0] = u'<';
            consumed = 4;
        } else if (Matches(p, remaining, "&apos;", 6)) {
            decoded[0] = u'\'';
            consumed = 6;
        } else if (Matches(p, remaining, "&#x", 3)) {
            uint32 value = 0;
            int32 j = 3;
            int digit = 0;
            while (j < remaining && (digit = HexDigitValue(p[j])) >= 0) {
                // Anything above the last code point stays above it.
                value = value > 0x10FFFF ? value : value * 16 + static_cast<uint32>(digit);
                ++j;
            }
            // A reference to 0, to a surrogate or beyond the last code point
            // stays as it stands.
            if (j > 3 && j < remaining && p[j] == u';' && value != 0 && value <= 0x10FFFF &&
                !(value >= 0xD800 && value <= 0xDFFF)) {
                consumed = j + 1;
                if (value > 0xFFFF) {
                    // Splits a code point above U+FFFF into a surrogate pair: 0x1F600 less 0x10000
                    // is 0xF600, whose upper bits give 0xD83D and whose lower ten bits give
                    // 0xDE00.
                    value -= 0x10000;
                    decoded[0] = static_cast<UniChar>(0xD800 + (value >> 10));
                    decoded[1] = static_cast<UniChar>(0xDC00 + (value & 0x3FF));
                    decodedCount = 2;
                } else {
                    decoded[0] = static_cast<UniChar>(value);
                }
            }
        }
        // No entity or valid reference starts here, so the ampersand stays in the current run as
        // plain text.
        if (consumed == 0) {
            ++i;
            continue;
        }
        result.AppendUniChars(fString + run, i - run);
        result.AppendUniChars(decoded, decodedCount);
        i += consumed;
        run = i;
        changed = true;
    }
    if (!changed)
        return;
    result.AppendUniChars(fString + run, fLength - run);
    FromString(result);
}

void VString::GetXMLString(VString& out, uint32 /*options*/) const
{
    out.FromString(*this);
    out.TranscodeToXML(false);
}

// The result is true for any input, since malformed references are kept as text and not reported.
bool VString::FromXMLString(const VString& text)
{
    FromString(text);
    TranscodeFromXML();
    return true;
}

// ---------------------------------------------------------------------------
// JSON

VError VString::GetJSONString(VString& out, uint32 options) const
{
    // The output is written while this text is still being read, so writing into itself needs a
    // copy as the source.
    if (&out == this) {
        const VString copy(*this);
        return copy.GetJSONString(out, options);
    }
    const bool quoted = (options & kJSONOptionQuoted) != 0;
    if ((options & kJSONOptionRaw) != 0) {
        if (!quoted) {
            out.FromString(*this);
        } else {
            out.Clear();
            out.AppendUniChar(u'"');
            out.AppendString(*this);
            out.AppendUniChar(u'"');
        }
        return VE_OK;
    }
    // At the limit, 6 * 357913940 + 4 is 2147483644 and fits an int32; with one unit more, the
    // size computed below would overflow.
    if (fLength > kMaxJSONEscapable) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return VE_STRING_ALLOC_FAILED;
    }
    UniChar* p = out.GetCPointerForWrite(6 * fLength + 4);
    if (p == nullptr) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return VE_STRING_ALLOC_FAILED;
    }
    const bool escapeAmpApos = (options & kJSONOptionEscapeAmpApos) != 0;
    UniChar* w = p;
    if (quoted)
        *w++ = u'"';
    for (int32 i = 0; i < fLength; ++i) {
        const UniChar c = fString[i];
        // Units that need no escape go straight through, surrogates among them. The ampersand and
        // the apostrophe are escaped only on request.
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != 0x7F && !(escapeAmpApos && (c == u'&' || c == u'\''))) {
            *w++ = c;
            continue;
        }
        w = WriteJSONEscape(c, w);
    }
    if (quoted)
        *w++ = u'"';
    out.Validate(static_cast<int32>(w - p));
    return VE_OK;
}

// Undoes the escapes of JSON string content; surrounding quotes are not removed. Decoding fills a
// separate result, so an invalid escape leaves this string as it was.
VError VString::FromJSONString(const VString& text, uint32 options)
{
    if ((options & kJSONOptionRaw) != 0) {
        FromString(text);
        return VE_OK;
    }
    VString result;
    // An escape takes at least two units and yields one, so the decoded text can't outgrow
    // text.fLength.
    UniChar* w = result.GetCPointerForWrite(text.fLength);
    if (w == nullptr)
        return VE_STRING_ALLOC_FAILED;
    const UniChar* s = text.fString;
    const int32 length = text.fLength;
    int32 n = 0;
    for (int32 i = 0; i < length; ++i) {
        UniChar c = s[i];
        if (c != u'\\') {
            w[n++] = c;
            continue;
        }
        if (++i == length)
            break;  // a backslash at the very end is dropped
        c = s[i];
        switch (c) {
            case u'u': {
                uint32 value = 0;
                // Here i is at the u, so the digits occupy i + 1 to i + 4, and the last of these
                // must lie below length.
                bool valid = i + 4 < length;
                for (int32 k = 1; valid && k <= 4; ++k) {
                    const int digit = HexDigitValue(s[i + k]);
                    valid = digit >= 0;
                    // A negative digit may enter the value here, but valid is then false and the
                    // value is never used.
                    value = value * 16 + static_cast<uint32>(digit);
                }
                if (!valid) {
                    const VString detail("a \\u escape needs four hexadecimal digits");
                    _ThrowError(VE_INVALID_PARAMETER, &detail);
                    return VE_INVALID_PARAMETER;
                }
                // One escape makes one UTF-16 unit, so a character beyond U+FFFF, written as two
                // escapes, comes out as its surrogate pair without an extra step.
                c = static_cast<UniChar>(value);
                i += 4;
                break;
            }
            default: c = UnescapeJSONShortForm(c); break;
        }
        w[n++] = c;
    }
    result.Validate(n);
    FromString(result);
    return VE_OK;
}

VError VString::GetJSONValue(VJSONValue& value, uint32 /*options*/) const
{
    // Keeps a null string apart from an empty one; FromJSONValue turns a JSON null back into a
    // null string.
    if (IsNull())
        value.SetNull();
    else
        value.SetString(*this);
    return VE_OK;
}

VError VString::FromJSONValue(const VJSONValue& value)
{
    if (value.IsNull()) {
        SetNull(true);
        return VE_OK;
    }
    value.GetString(*this);
    return VE_OK;
}

void VString::GetCleanJSName(VString& out) const
{
    // Built apart so that out may be this string. Units other than ASCII letters, digits, $ and _
    // are dropped, not replaced: "2nd item" gives "_2nditem".
    VString result;
    if (fLength > 0 && fString[0] >= u'0' && fString[0] <= u'9')
        result.AppendUniChar(u'_');
    for (int32 i = 0; i < fLength; ++i) {
        const UniChar c = fString[i];
        if (c == u'$' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            result.AppendUniChar(c);
    }
    out.FromString(result);
}

// ---------------------------------------------------------------------------
// Base64

bool VString::EncodeBase64(const void* bytes, size_t size, bool url)
{
    // Encoding goes to a separate buffer first, so bytes may point into this string's own text,
    // and a failed _Encode leaves the string unchanged.
    Base64Coder::Buffer encoded;
    if (!Base64Coder::_Encode(bytes, size, encoded, 0, url))
        return false;
    const uint64 length = encoded.GetDataSize();
    if (length > static_cast<uint64>(kMaxInt32)) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    if (!_MakeWritable(static_cast<int32>(length), false))
        return false;
    const auto* text = static_cast<const unsigned char*>(encoded.GetDataPtr());
    for (uint64 i = 0; i < length; ++i)
        fString[i] = text[i];
    _SetText(static_cast<int32>(length));
    _Changed();
    return true;
}

bool VString::EncodeBase64(CharSet charSet, bool url)
{
    if (IsNull() || fLength == 0)
        return true;
    // What gets encoded is the text's bytes in charSet, so DecodeBase64 needs the same charSet to
    // give the text back.
    StStringConverter<char> converter(*this, charSet, eCRM_NATIVE);
    if (!converter.IsOK())
        return false;
    return EncodeBase64(converter.GetCPointer(), converter.GetSize(), url);
}

bool VString::DecodeBase64(VMemoryBuffer<>& out, bool url) const
{
    const auto length = static_cast<size_t>(fLength);
    std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
    if (text == nullptr) {
        _ThrowError(VE_MEMORY_FULL);
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        // Tested before narrowing: U+0141 would lose its upper byte and turn into 0x41, the letter
        // A, which is a valid Base64 digit.
        if (fString[i] > 127) {
            _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE);  // a code unit no alphabet has
            return false;
        }
        text[i] = static_cast<char>(fString[i]);
    }
    return Base64Coder::Decode(text.get(), length, out, url, false);
}

bool VString::DecodeBase64(CharSet charSet, bool url)
{
    if (IsNull() || fLength == 0)
        return true;
    VMemoryBuffer<> bytes;
    if (!DecodeBase64(bytes, url))
        return false;
    FromBlock(bytes.GetDataPtr(), static_cast<size_t>(bytes.GetDataSize()), charSet);
    return true;
}

// ---------------------------------------------------------------------------
// Splitting and joining

bool VString::GetSubStrings(UniChar separator, std::vector<VString>& out, bool keepEmpty, bool trimSpaces) const
{
    // The return value tells whether a separator was found, not whether there are pieces: "abc"
    // gives one piece and false.
    out.clear();
    if (IsNull() || fLength == 0) {
        if (keepEmpty)
            out.emplace_back();
        return false;
    }
    bool found = false;
    int32 pos = 0;
    while (pos < fLength) {
        int32 next = pos;
        while (next < fLength && fString[next] != separator)
            ++next;
        VString piece(fString + pos, next - pos);
        // Trimming comes before the test for emptiness, so a piece made of spaces alone is dropped
        // unless keepEmpty is set.
        if (trimSpaces)
            piece.TrimUniChar(u' ');
        if (!piece.IsEmpty() || keepEmpty)
            out.push_back(std::move(piece));
        if (next == fLength)
            break;
        found = true;
        pos = next + 1;
        // The loop ends before it can see the empty piece after a final separator, so it is added
        // here: "a,b," gives "a", "b" and "" with keepEmpty, and two pieces without.
        if (pos == fLength && keepEmpty)
            out.emplace_back();
    }
    return found;
}

bool VString::GetSubStrings(UniChar separator, VArrayString& out, bool keepEmpty, bool trimSpaces) const
{
    std::vector<VString> pieces;
    const bool found = GetSubStrings(separator, pieces, keepEmpty, trimSpaces);
    out.SetCount(0);
    for (const VString& piece : pieces)
        out.AppendString(piece);
    return found;
}

bool VString::GetSubStrings(const VString& separator, std::vector<VString>& out, bool keepEmpty, bool trimSpaces,
                            bool diacritical) const
{
    out.clear();
    if (IsNull() || fLength == 0)
        return false;
    if (separator.IsNull() || separator.fLength == 0) {
        out.push_back(*this);
        return false;
    }
    // Matching goes through the current task's collator, so the text found may differ from the
    // separator in length; matched receives the length found.
    const VCollator* collator = VTask::GetCurrentIntlManager()->GetCollator();
    bool found = false;
    int32 pos = 0;
    while (pos < fLength) {
        int32 matched = 0;
        const int32 at = collator->FindString(fString + pos, fLength - pos, separator.fString, separator.fLength,
                                              diacritical, &matched);
        // FindString counts from 1, relative to pos, and gives 0 for no match. With pos 4 and at
        // 3, the separator starts at index 6.
        const int32 next = at == 0 ? fLength : pos + at - 1;
        VString piece(fString + pos, next - pos);
        if (trimSpaces)
            piece.TrimUniChar(u' ');
        if (!piece.IsEmpty() || keepEmpty)
            out.push_back(std::move(piece));
        if (at == 0)
            break;
        found = true;
        // A match of no length would not move on.
        pos = next + (matched > 0 ? matched : separator.fLength);
        if (pos >= fLength && keepEmpty)
            out.emplace_back();
    }
    return found;
}

bool VString::Join(const std::vector<VString>& items, const VString& separator)
{
    if (items.empty()) {
        Clear();
        return true;
    }
    // There is one separator fewer than items, and the empty list has to be handled above because
    // size() - 1 would wrap. Lengths 2, 0 and 4 with a two-unit separator make 10.
    int64 total = static_cast<int64>(separator.fLength) * static_cast<int64>(items.size() - 1);
    for (const VString& item : items)
        total += item.fLength;
    if (total > 2147483646) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    // Built apart: an item may be this string.
    VString result;
    UniChar* w = result.GetCPointerForWrite(static_cast<int32>(total));
    if (w == nullptr)
        return false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            // memcpy is enough, as the buffer of result overlaps neither the items nor the
            // separator.
            std::memcpy(w, separator.fString, static_cast<size_t>(separator.fLength) * sizeof(UniChar));
            w += separator.fLength;
        }
        std::memcpy(w, items[i].fString, static_cast<size_t>(items[i].fLength) * sizeof(UniChar));
        w += items[i].fLength;
    }
    result.Validate(static_cast<int32>(total));
    FromString(result);
    return true;
}

bool VString::Join(const std::vector<VString>& items, UniChar separator)
{
    return Join(items, VString(separator));
}

// ---------------------------------------------------------------------------
// Trimming, case and shape

void VString::TrimUniChar(UniChar c)
{
    int32 first = 0;
    while (first < fLength && fString[first] == c)
        ++first;
    if (first == fLength) {
        if (fLength != 0)
            Clear();
        return;
    }
    int32 last = fLength;
    while (last > first && fString[last - 1] == c)
        --last;
    // Both ends are measured before any write, so a string with nothing to trim isn't made
    // writable, which could copy a shared block.
    if (first == 0 && last == fLength)
        return;
    const int32 keep = last - first;
    if (!_MakeWritable(fLength, true))
        return;
    // For "  ab ", first is 2 and last is 4, so two units move to the front. The ranges overlap
    // when more units are kept than were cut in front, hence memmove.
    std::memmove(fString, fString + first, static_cast<size_t>(keep) * sizeof(UniChar));
    _SetText(keep);
    _Changed();
}

void VString::RemoveWhiteSpaces(bool leading, bool trailing, int32* removedLeading, int32* removedTrailing,
                                VIntlMgr* intl, bool reserved)
{
    // The intl pointer only acts as a switch: non-null selects the static VIntlMgr::IsSpace, null
    // accepts just space and tab.
    auto isSpace = [intl, reserved](UniChar c) {
        return intl != nullptr ? VIntlMgr::IsSpace(c, reserved) : (c == u' ' || c == u'\t');
    };
    // The leading pass runs first, so with both flags set an all-blank text is counted here and
    // the trailing pass finds nothing.
    if (leading) {
        int32 count = 0;
        while (count < fLength && isSpace(fString[count]))
            ++count;
        if (count > 0 && _MakeWritable(fLength, true)) {
            std::memmove(fString, fString + count, static_cast<size_t>(fLength - count) * sizeof(UniChar));
            _SetText(fLength - count);
            _Changed();
        } else if (count > 0) {
            // The buffer couldn't be made writable and nothing was removed, so the reported count
            // goes back to zero.
            count = 0;
        }
        if (removedLeading != nullptr)
            *removedLeading = count;
    }
    if (trailing) {
        int32 count = 0;
        while (count < fLength && isSpace(fString[fLength - 1 - count]))
            ++count;
        if (removedTrailing != nullptr)
            *removedTrailing = count;
        if (count > 0)
            Truncate(fLength - count, true);
    }
}

// The last argument picks the direction: true for upper case, false in ToLowerCase.
void VString::ToUpperCase(bool reserved)
{
    VIntlMgr::ToUpperLowerCase(*this, reserved, true);
}

void VString::ToLowerCase(bool reserved)
{
    VIntlMgr::ToUpperLowerCase(*this, reserved, false);
}

namespace {

// Reads ten units without a bound, so callers must check the length first. Only the shape counts,
// with dashes at indices 4 and 7 and digits elsewhere: "9999-99-99" passes.
bool IsDateShape(const UniChar* s)
{
    for (int32 i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? s[i] != u'-' : (s[i] < u'0' || s[i] > u'9'))
            return false;
    }
    return true;
}

}  // namespace

bool VString::IsISODate() const
{
    return fLength == 10 && IsDateShape(fString);
}

bool VString::IsNonAmbigousDate() const
{
    // Two marks, ten date units and two marks make 14. The length test stands first so that the
    // indexed reads stay inside the text.
    return fLength == 14 && fString[0] == u'!' && fString[1] == u'!' && fString[12] == u'!' && fString[13] == u'!' &&
           IsDateShape(fString + 2);
}

bool VString::IsStringValid() const
{
    if (fLength == 0)
        return true;
    // The memory manager checks the block pointer before the last line reads through it. Text
    // outside a counted block, or a missing manager, skips this step.
    if (_IsCountedBlock()) {
        const VCppMemMgr* manager = VObject::GetMainMemMgr();
        if (manager != nullptr && !manager->CheckPtr(fString))
            return false;
    }
    // A text ends in a zero unit at index fLength; this is why the moves in Insert, Remove and
    // Replace carry the terminator along with the tail.
    return fString[fLength] == 0;
}

}  // namespace vemo
