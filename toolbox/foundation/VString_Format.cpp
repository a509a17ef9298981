// VString: printf-style formatting with toolbox objects as arguments, and
// templates filled from value bags and JSON objects.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VValueBag.h"
#include "platform/NumericLocale.h"

namespace vemo {

namespace {

// The C-formatted part of one call: at most this many bytes.
constexpr size_t kFormatLimit = 1023;

// The bytes formatted so far, cut at kFormatLimit.
class FormatOutput {
public:
    // Adds literal text. Bytes beyond the limit are dropped without a report, and once the buffer
    // is full each further call copies nothing.
    void Append(const char* bytes, size_t count)
    {
        // This cannot wrap around, because no path lets fUsed exceed kFormatLimit.
        const size_t room = kFormatLimit - fUsed;
        if (count > room)
            count = room;
        std::memcpy(fBytes + fUsed, bytes, count);
        fUsed += count;
    }
    // Formats one conversion with its arguments.
    template <typename... Args>
    void Format(const char* spec, Args... args)
    {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
        // The size passed includes the byte kept for the terminator, so it is at least 1 even when
        // the output is full.
        const int n = std::snprintf(fBytes + fUsed, sizeof fBytes - fUsed, spec, args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        // snprintf answers the length the whole text would have had, not what it wrote, so the sum
        // has to be capped. With 1000 bytes used and n = 30, only 23 fit and fUsed becomes 1023. A
        // negative n is an error and leaves fUsed as it was, so the next piece overwrites whatever
        // was written.
        if (n > 0)
            fUsed = static_cast<size_t>(n) >= kFormatLimit - fUsed ? kFormatLimit : fUsed + static_cast<size_t>(n);
    }
    bool Full() const
    {
        return fUsed >= kFormatLimit;
    }
    size_t Used() const
    {
        return fUsed;
    }
    // Read these bytes together with Used(): Append writes no terminator, so they are not a C
    // string.
    const char* Bytes() const
    {
        return fBytes;
    }

private:
    // The extra byte takes the terminator that snprintf writes after a full buffer.
    char fBytes[kFormatLimit + 1];
    size_t fUsed = 0;
};

void SetASCII(VString& out, const char* text)
{
    out.Clear();
    out.AppendCString(text);
}

// The text of an object argument.
void ObjectText(char conversion, const void* pointer, VString& out)
{
    // With a memory manager the pointer goes through its check before it is used as an object.
    // Without one it is taken as it is, and only null leads to the marker text.
    const VCppMemMgr* manager = VObject::GetMainMemMgr();
    const void* checked = manager != nullptr ? manager->CheckVObject(pointer) : pointer;
    if (checked == nullptr) {
        SetASCII(out, "@@invalid VObject@@");
        return;
    }
    const auto* object = static_cast<const VObject*>(checked);
    switch (conversion) {
        case 'S':
            // The cast tests the real type of the object, so a valid object of another class gives
            // a marker in the output instead of being read as a string.
            if (const auto* text = dynamic_cast<const VString*>(object))
                out.FromString(*text);
            else
                SetASCII(out, "@@invalid VString@@");
            break;
        case 'A':
            if (const auto* value = dynamic_cast<const VValueSingle*>(object))
                value->GetString(out);
            else
                SetASCII(out, "@@invalid VValueSingle@@");
            break;
        // 'V' arrives here, the one other letter that _Printf passes on.
        default: object->DebugDump(out); break;
    }
}

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kIntMax, kSize, kPtrDiff, kLongDouble };

// One parsed conversion directive (flags, width, precision, length, letter).
struct Spec {
    // '%', flags, width, precision (with '*' resolved), length and conversion.
    char text[64];
    size_t size = 0;
    Length length = Length::kNone;
    char conversion = 0;

    // Has to run before each directive, since _Printf reuses one Spec for the whole format. It
    // also puts back the leading '%'.
    void Reset()
    {
        size = 0;
        length = Length::kNone;
        conversion = 0;
        Add('%');
    }
    void Add(char c)
    {
        // An absurdly long width or precision is cut; the text stays a
        // valid directive.
        if (size + 1 < sizeof text - 4)
            text[size++] = c;
        text[size] = 0;
    }
    void Add(const char* chars)
    {
        while (*chars != 0)
            Add(*chars++);
    }
    // The sign is kept, so a '*' width of -8 followed by 'd' ends up as "%-8d". Sixteen bytes hold
    // the longest int, "-2147483648", with its terminator.
    void AddNumber(int value)
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", value);
        Add(digits);
    }
    const char* c_str() const { return text; }
};

// Reads the directive that starts after a '%' at `p`, taking the
// arguments of '*' widths and precisions from `args`. Answers the position
// after it, with spec.conversion 0 when the format ends inside it.
const char* ParseSpec(const char* p, va_list& args, Spec& spec)
{
    spec.Reset();
    // strchr also finds the terminating zero of its list, so without the first test the loop would
    // run past the end of the format.
    while (*p != 0 && std::strchr("-+ #0'I", *p) != nullptr)
        spec.Add(*p++);
    // Arguments are taken in printf order: width, then precision, then the value itself. As `args`
    // is a reference, the caller goes on after those consumed here.
    if (*p == '*') {
        spec.AddNumber(va_arg(args, int));  // a negative width is the '-' flag
        ++p;
    } else {
        while (*p >= '0' && *p <= '9')
            spec.Add(*p++);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            const int precision = va_arg(args, int);
            ++p;
            if (precision >= 0) {  // a negative precision is no precision
                spec.Add('.');
                spec.AddNumber(precision);
            }
        } else {
            // A point without digits is passed on as it is; C reads it as precision 0.
            spec.Add('.');
            while (*p >= '0' && *p <= '9')
                spec.Add(*p++);
        }
    }
    // The length is only recorded here. FormatConversion adds its letters later in the standard
    // spelling, so 'q' is written as "ll" and 'Z' as "z".
    switch (*p) {
        case 'h':
            spec.length = p[1] == 'h' ? Length::kChar : Length::kShort;
            p += p[1] == 'h' ? 2 : 1;
            break;
        case 'l':
            spec.length = p[1] == 'l' ? Length::kLongLong : Length::kLong;
            p += p[1] == 'l' ? 2 : 1;
            break;
        case 'q':
            spec.length = Length::kLongLong;
            ++p;
            break;
        case 'j':
            spec.length = Length::kIntMax;
            ++p;
            break;
        case 'z':
        case 'Z':
            spec.length = Length::kSize;
            ++p;
            break;
        case 't':
            spec.length = Length::kPtrDiff;
            ++p;
            break;
        case 'L':
            spec.length = Length::kLongDouble;
            ++p;
            break;
        default: break;
    }
    // At the end of the format the position stays on the terminator, so that the caller never
    // steps beyond it.
    spec.conversion = *p;
    if (*p == 0)
        return p;
    return p + 1;
}

const char* LengthText(Length length)
{
    switch (length) {
        case Length::kChar: return "hh";
        case Length::kShort: return "h";
        case Length::kLong: return "l";
        case Length::kLongLong: return "ll";
        case Length::kIntMax: return "j";
        case Length::kSize: return "z";
        case Length::kPtrDiff: return "t";
        case Length::kLongDouble: return "L";
        default: return "";
    }
}

// Formats a C conversion with the argument of its type; false for a
// conversion the formatter does not know (nothing consumed).
bool FormatConversion(Spec& spec, va_list& args, FormatOutput& out)
{
    const char c = spec.conversion;
    Spec& s = spec;
    switch (c) {
        case 'd':
        case 'i':
            s.Add(LengthText(spec.length));
            s.Add(c);
            switch (spec.length) {
                case Length::kLong: out.Format(s.c_str(), va_arg(args, long)); break;
                case Length::kLongLong: out.Format(s.c_str(), va_arg(args, long long)); break;
                case Length::kIntMax: out.Format(s.c_str(), va_arg(args, intmax_t)); break;
                case Length::kSize: out.Format(s.c_str(), va_arg(args, std::make_signed_t<size_t>)); break;
                case Length::kPtrDiff: out.Format(s.c_str(), va_arg(args, ptrdiff_t)); break;
                // Char and short arguments arrive promoted to int, so they are read as int, and
                // the "hh" or "h" in the directive narrows them again: 300 under "%hhd" prints 44.
                default: out.Format(s.c_str(), va_arg(args, int)); break;
            }
            return true;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            s.Add(LengthText(spec.length));
            s.Add(c);
            switch (spec.length) {
                case Length::kLong: out.Format(s.c_str(), va_arg(args, unsigned long)); break;
                case Length::kLongLong: out.Format(s.c_str(), va_arg(args, unsigned long long)); break;
                case Length::kIntMax: out.Format(s.c_str(), va_arg(args, uintmax_t)); break;
                case Length::kSize: out.Format(s.c_str(), va_arg(args, size_t)); break;
                case Length::kPtrDiff: out.Format(s.c_str(), va_arg(args, ptrdiff_t)); break;
                default: out.Format(s.c_str(), va_arg(args, unsigned int)); break;
            }
            return true;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.length == Length::kLongDouble) {
                s.Add('L');
                s.Add(c);
                out.Format(s.c_str(), va_arg(args, long double));
            } else {
                // Lengths other than 'L' are left out, so "%lf" is formatted as "%f". A float
                // argument has already been promoted to double.
                s.Add(c);
                out.Format(s.c_str(), va_arg(args, double));
            }
            return true;
        case 'c':
            if (spec.length == Length::kLong) {
                s.Add("lc");
                out.Format(s.c_str(), va_arg(args, wint_t));
            } else {
                s.Add('c');
                out.Format(s.c_str(), va_arg(args, int));
            }
            return true;
        case 's':
            if (spec.length == Length::kLong) {
                s.Add("ls");
                const wchar_t* text = va_arg(args, const wchar_t*);
                out.Format(s.c_str(), text != nullptr ? text : L"(null)");
            } else {
                s.Add('s');
                const char* text = va_arg(args, const char*);
                // A null string passed to "%s" is undefined in C, hence the replacement text.
                out.Format(s.c_str(), text != nullptr ? text : "(null)");
            }
            return true;
        case 'p':
            s.Add('p');
            out.Format(s.c_str(), va_arg(args, void*));
            return true;
        case 'n':
            // Writing back through an argument is refused; its pointer is
            // consumed so that the next conversions take the right arguments.
            (void)va_arg(args, void*);
            return true;
        case 'm':
            s.Add('m');
            // "%m" takes no argument from the list. The 0 is a surplus argument, which printf
            // evaluates and ignores.
            out.Format(s.c_str(), 0);
            return true;
        // _Printf then copies the directive into the output as it was written.
        default: return false;
    }
}

// The decoded bytes appended.
void AppendUTF8(VString& text, const char* bytes, size_t count)
{
    if (count != 0)
        text.AppendBlock(bytes, count, VTC_UTF_8);
}

}  // namespace

// Appends to the present text. C conversions and literal text gather as bytes in `out`, object
// texts gather in `insertions`, and the two are merged at the end. Object texts therefore do not
// count towards kFormatLimit. This string stays untouched until the format has been read, so
// passing it as its own "%S" argument gives its earlier text.
VString& VString::_Printf(const char* format, va_list arguments)
{
    if (format == nullptr)
        return *this;
    va_list args;
    // Work on a copy leaves the caller's list where it was. The copy needs the va_end below, so
    // the loop is left by break and not by return.
    va_copy(args, arguments);
    FormatOutput out;
    // An object text and the byte offset in `out` where it belongs. Offsets never decrease,
    // because fUsed never shrinks; neighbouring objects may share one.
    struct Insertion {
        size_t at;
        VString text;
    };
    std::vector<Insertion> insertions;
    {
        // snprintf takes its decimal point from the numeric locale, so this object has to span the
        // whole loop. The inner block ends it before the pieces are merged.
        const platform::StCNumericLocale numeric;
        const char* p = format;
        Spec spec;
        while (*p != 0) {
            const char* percent = std::strchr(p, '%');
            if (percent == nullptr) {
                out.Append(p, std::strlen(p));
                break;
            }
            out.Append(p, static_cast<size_t>(percent - p));
            const char* q = percent + 1;
            if (*q == '%') {
                out.Append("%", 1);
                p = q + 1;
                continue;
            }
            char objectConversion = 0;
            // Only a letter directly after '%' is caught here. This matters for 'A': "%A" takes an
            // object pointer, while "%.3A" goes through ParseSpec and takes a double in
            // hexadecimal form.
            if (*q == 'S' || *q == 'A' || *q == 'V') {
                objectConversion = *q;
                p = q + 1;
            } else {
                p = ParseSpec(q, args, spec);
                if (spec.conversion == 0) {
                    // The format ended inside a directive, so the rest is kept literally: "100%"
                    // gives "100%".
                    out.Append(percent, std::strlen(percent));
                    break;
                }
                // "%S" and "%V" with flags or a width are object conversions
                // too; the flags are ignored.
                if (spec.conversion == 'S' || spec.conversion == 'V')
                    objectConversion = spec.conversion;
                else if (!FormatConversion(spec, args, out))
                    out.Append(percent, static_cast<size_t>(p - percent));
            }
            if (objectConversion != 0) {
                // The pointer is consumed even when its text will be dropped, so that later
                // conversions stay in step with their arguments.
                const void* pointer = va_arg(args, const void*);
                if (!out.Full()) {
                    // The entry is added first and its string filled in place. The reference from
                    // back() is used at once, as a later push_back may move the entries.
                    insertions.push_back({out.Used(), VString()});
                    ObjectText(objectConversion, pointer, insertions.back().text);
                }
            }
        }
    }
    va_end(args);
    size_t from = 0;
    // Each round appends the bytes before an insertion, then its text. For "%d:%S!" with 12 and
    // "ab", `out` holds "12:!" and the insertion is at 3, which gives "12:", "ab" and, after the
    // loop, "!".
    for (const Insertion& insertion : insertions) {
        AppendUTF8(*this, out.Bytes() + from, insertion.at - from);
        AppendString(insertion.text);
        from = insertion.at;
    }
    AppendUTF8(*this, out.Bytes() + from, out.Used() - from);
    // Reached for an empty format too; only a null format returns before it.
    _Changed();
    return *this;
}

VString& VString::AppendPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Printf(format, args);
    va_end(args);
    return *this;
}

// Replaces the text instead of appending. The old text goes first, so a null format leaves the
// string empty.
VString& VString::VPrintf(const char* format, va_list arguments)
{
    if (fLength != 0) {
        if (_IsInline() || (_CanWriteInPlace() && fMaxLength <= 32))
            _SetText(0);
        else
            _Clear();
    }
    return _Printf(format, arguments);
}

VString& VString::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
    return *this;
}

VString Printf(const char* format, ...)
{
    VString text;
    va_list args;
    va_start(args, format);
    // The new string is empty, so nothing has to be cleared as in VPrintf.
    text._Printf(format, args);
    va_end(args);
    return text;
}

// ---------------------------------------------------------------------------
// Templates

namespace {

// Replaces the "{name}" placeholders of the text; `lookup(name, value)`
// answers whether the name has a value and gives its text.
template <typename Lookup>
void FillPlaceholders(VString& text, bool removeMissing, Lookup lookup)
{
    if (text.GetLength() < 2)
        return;
    // This points into the text itself, so the text must not change until the result is assigned
    // at the end.
    const UniChar* units = text.GetCPointer();
    const auto length = static_cast<size_t>(text.GetLength());
    const std::u16string_view source(units, length);

    VString result;
    bool changed = false;
    size_t pos = 0;
    VStr<15> name;
    VStr<31> value;
    while (pos < length) {
        const size_t open = source.find(u'{', pos);
        if (open == std::u16string_view::npos)
            break;
        result.AppendUniChars(units + pos, static_cast<int32>(open - pos));
        pos = open;
        // Doubled braces are copied as they stand, so "{{a}}" passes through unchanged and stays
        // available to FormatWithTemplate.
        if (open + 1 < length && source[open + 1] == u'{') {
            result.AppendUniChars(units + open, 2);
            pos = open + 2;
            continue;
        }
        const size_t close = source.find(u'}', open + 1);
        // Without another '}' no later placeholder can be complete either. `pos` is still at the
        // brace, so the tail copy below keeps it.
        if (close == std::u16string_view::npos)
            break;
        if (close + 1 < length && source[close + 1] == u'}') {
            result.AppendUniChars(units + open, static_cast<int32>(close + 2 - open));
            pos = close + 2;
            continue;
        }
        const std::u16string_view candidate = source.substr(open + 1, close - open - 1);
        // Not a name: only the brace is copied and the scan resumes right behind it, so a
        // placeholder further in is still found. In "{ {a}" the first candidate is " {a", and the
        // second round replaces "{a}".
        if (candidate.empty() || candidate.find(u' ') != std::u16string_view::npos) {
            result.AppendUniChar(u'{');
            pos = open + 1;
            continue;
        }
        name.FromUniString(candidate.data(), static_cast<int32>(candidate.size()));
        if (lookup(name, value)) {
            // The scan goes on in the source, not in the result, so braces inside a value are
            // never expanded.
            result.AppendString(value);
            pos = close + 1;
            changed = true;
        } else if (removeMissing) {
            pos = close + 1;
            changed = true;
        } else {
            // An unknown name stays in the text, and the part after its brace is scanned again.
            result.AppendUniChar(u'{');
            pos = open + 1;
        }
    }
    // When nothing was replaced or removed, the text is not assigned at all.
    if (!changed)
        return;
    result.AppendUniChars(units + pos, static_cast<int32>(length - pos));
    text.FromString(result);
}

// The value at a property path ("a.b[2].c"); undefined when a step is
// missing. A malformed path fills nothing and is no error of the template.
VJSONValue ValueAtPath(const VJSONObject* object, const VString& path)
{
    // This has to be a named local: a temporary would end before the lookup runs.
    StErrorContextInstaller quiet(false, true);
    return object->GetPropertyWithPath(path);
}

}  // namespace

VString& VString::Format(const VValueBag* bag, bool removeMissing)
{
    // An empty bag returns before any scan, so the placeholders stay even with removeMissing set.
    if (bag == nullptr || bag->GetAttributesCount() == 0)
        return *this;
    FillPlaceholders(*this, removeMissing, [bag](const VString& name, VString& value) {
        return bag->GetString(StPackedDictionaryKey(name), value);
    });
    return *this;
}

VString& VString::Format(const VJSONObject* object, bool removeMissing)
{
    if (object == nullptr || object->IsEmpty())
        return *this;
    FillPlaceholders(*this, removeMissing, [object](const VString& name, VString& value) {
        const VJSONValue property = object->GetProperty(name);
        // A null property counts as missing, so removeMissing decides whether its placeholder
        // stays.
        if (property.IsNull() || property.IsUndefined())
            return false;
        property.GetString(value);
        return true;
    });
    return *this;
}

// Splits at "{{", then splits each piece at "}}"; the first part is a property path and the rest
// is literal text. "Hi {{a}}!" with a = 5 gives the pieces "Hi " and "a}}!", and so "Hi 5!". `out`
// must be another string, as it is emptied before this text is read.
void VString::FormatWithTemplate(const VJSONObject* object, VString& out) const
{
    out.Clear();
    static constexpr UniChar kOpen[] = u"{{";
    static constexpr UniChar kClose[] = u"}}";
    const VString open(kOpen, 2);
    const VString close(kClose, 2);
    std::vector<VString> pieces;
    GetSubStrings(open, pieces, true, false, true);
    std::vector<VString> parts;
    VString text;
    for (const VString& piece : pieces) {
        piece.GetSubStrings(close, parts, true, false, true);
        // No closing braces, as in the text before the first placeholder: the piece is literal.
        if (parts.size() < 2) {
            out.AppendString(piece);
            continue;
        }
        // Without an object or a value the placeholder simply vanishes; unlike Format, there is no
        // choice to keep it.
        if (object != nullptr) {
            const VJSONValue value = ValueAtPath(object, parts[0]);
            if (!value.IsNull() && !value.IsUndefined()) {
                value.GetString(text);
                out.AppendString(text);
            }
        }
        for (size_t i = 1; i < parts.size(); ++i)
            out.AppendString(parts[i]);
    }
}

}  // namespace vemo
