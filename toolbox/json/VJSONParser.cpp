/*
 * Turns UTF-8 JSON text into a tree of VJSONValue. ParseFromString runs one VJSONParser over the
 * text; ParseValue picks a reader by the next character, and ParseObject and ParseArray call it
 * again for their contents. The readers share the position fPos, which moves forward and does not
 * pass the end of the text. A reader that returns false ends the whole parse, so nothing is
 * rewound, and the partly built values are dropped.
 */
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

// The strict reader behind VJSONValue::ParseFromString: RFC 8259 text in
// UTF-8, read by recursive descent with a nesting limit.

namespace vemo {

namespace {

// Bounds the recursion, and so the stack that hostile or broken input can use. The outermost
// container has depth 1, so 512 nested containers are read and the 513th fails.
constexpr int kMaxDepth = 512;

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// (overlong forms, encoded surrogates and code points above U+10FFFF are not
// well formed).
size_t UTF8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<uint8>(text[i]); };
    // The bound is tested before the byte, so a sequence cut off by the end of the text gives 0
    // rather than a read beyond it.
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const uint8 lead = byte(0);
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate, U+D800 to U+DFFF.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}


// The code point of one well-formed UTF-8 sequence.
uint32 DecodeUTF8(std::string_view sequence)
{
    const auto byte = [&](size_t i) { return static_cast<uint32>(static_cast<uint8>(sequence[i])); };
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

void AppendUTF16(std::u16string& out, uint32 codePoint)
{
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
    } else {
        // The 20 bits left after the subtraction are split into two halves of 10: U+10FFFF becomes
        // 0xFFFFF and then DBFF DFFF.
        codePoint -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// Recursive-descent reader of one JSON text.
class VJSONParser {
public:
    explicit VJSONParser(std::string_view text) : fText(text) {}

    // The text must hold one value and nothing else but white space. Empty text fails in
    // ParseValue, and "1 2" fails because the position is not at the end.
    bool ParseDocument(VJSONValue& out)
    {
        SkipWhiteSpace();
        if (!ParseValue(out, 0))
            return false;
        SkipWhiteSpace();
        return fPos == fText.size();
    }

private:
    bool AtEnd() const { return fPos >= fText.size(); }
    // Does no bounds check, so AtEnd must be tested first.
    char Peek() const { return fText[fPos]; }

    void SkipWhiteSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++fPos;
    }

    bool Consume(char c)
    {
        if (AtEnd() || Peek() != c)
            return false;
        ++fPos;
        return true;
    }

    bool ConsumeWord(std::string_view word)
    {
        // substr shortens itself at the end of the text, so a cut-off word such as "tru" just
        // compares unequal.
        if (fText.substr(fPos, word.size()) != word)
            return false;
        fPos += word.size();
        return true;
    }

    // Expects white space to be skipped already. `depth` is the number of containers around this
    // value. On failure `out` may already be set, as with the literals below, so callers must not
    // use it then.
    bool ParseValue(VJSONValue& out, int depth)
    {
        if (AtEnd())
            return false;
        switch (Peek()) {
        case '{':
            return ParseObject(out, depth + 1);
        case '[':
            return ParseArray(out, depth + 1);
        case '"': {
            VString text;
            if (!ParseString(text))
                return false;
            out.SetString(text);
            return true;
        }
        case 't':
            out.SetBool(true);
            // Does not look at what follows the word: "truex" is refused by the caller, which
            // finds an 'x' where a separator or the end must be.
            return ConsumeWord("true");
        case 'f':
            out.SetBool(false);
            return ConsumeWord("false");
        case 'n':
            out.SetNull();
            return ConsumeWord("null");
        default: {
            double number = 0;
            if (!ParseNumber(number))
                return false;
            out.SetNumber(number);
            return true;
        }
        }
    }

    // Fills a local object and moves it to `out` only after the closing brace. Names that occur
    // twice are not refused; each goes to SetOwnProperty in text order.
    bool ParseObject(VJSONValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++fPos;  // '{'
        VJSONValue result(JSON_object);
        VJSONObject* object = result.GetObject();
        SkipWhiteSpace();
        if (!Consume('}')) {
            for (;;) {
                SkipWhiteSpace();
                VString name;
                // Also refuses a trailing comma, since a '}' after ',' is not a quote.
                if (AtEnd() || Peek() != '"' || !ParseString(name))
                    return false;
                SkipWhiteSpace();
                if (!Consume(':'))
                    return false;
                SkipWhiteSpace();
                VJSONValue value;
                if (!ParseValue(value, depth))
                    return false;
                object->SetOwnProperty(name, value);
                SkipWhiteSpace();
                if (Consume('}'))
                    break;
                if (!Consume(','))
                    return false;
            }
        }
        out = std::move(result);
        return true;
    }

    bool ParseArray(VJSONValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++fPos;  // '['
        VJSONValue result(JSON_array);
        VJSONArray* array = result.GetArray();
        SkipWhiteSpace();
        if (!Consume(']')) {
            for (;;) {
                SkipWhiteSpace();
                VJSONValue element;
                // In "[1,]" the ']' reaches ParseNumber through the default case and fails there,
                // so trailing commas are refused.
                if (!ParseValue(element, depth))
                    return false;
                array->Push(element);
                SkipWhiteSpace();
                if (Consume(']'))
                    break;
                if (!Consume(','))
                    return false;
            }
        }
        out = std::move(result);
        return true;
    }

    // Four hexadecimal digits after "\u".
    bool ParseHex4(uint32& unit)
    {
        // The subtraction is unsigned and cannot wrap, because fPos is at most the size.
        if (fText.size() - fPos < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(static_cast<unsigned char>(fText[fPos + i]));
            if (digit < 0)
                return false;
            // For "0041" the unit goes 0, 0, 4, 65. fPos moves only once all four digits are good.
            unit = unit * 16 + static_cast<uint32>(digit);
        }
        fPos += 4;
        return true;
    }

    // A quoted string into UTF-16 text. Control characters must be escaped,
    // the bytes must be well-formed UTF-8 and a \u surrogate must be one half
    // of a pair.
    bool ParseString(VString& text)
    {
        // One buffer serves all strings to save allocations. That works because strings do not
        // nest and each is handed to its VString before the next is read.
        fUnits.clear();
        if (!ParseUnits(fUnits))
            return false;
        text.FromUniString(fUnits.data(), static_cast<int32>(fUnits.size()));
        // The length is compared because it is the only sign here that the VString took the whole
        // text; a shorter one fails the parse.
        return text.GetLength() == static_cast<int32>(fUnits.size());
    }

    bool ParseUnits(std::u16string& out)
    {
        ++fPos;  // '"'
        for (;;) {
            if (AtEnd())
                return false;
            const char c = Peek();
            if (c == '"') {
                ++fPos;
                return true;
            }
            // The cast matters where char is signed: bytes from 0x80 up would otherwise be
            // negative and be taken for control characters.
            if (static_cast<uint8>(c) < 0x20)
                return false;
            if (c != '\\') {
                const size_t length = UTF8SequenceLength(fText.substr(fPos));
                if (length == 0)
                    return false;
                AppendUTF16(out, DecodeUTF8(fText.substr(fPos, length)));
                fPos += length;
                continue;
            }
            ++fPos;
            if (AtEnd())
                return false;
            const char escape = Peek();
            ++fPos;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += static_cast<char16_t>(escape);
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                uint32 unit = 0;
                if (!ParseHex4(unit))
                    return false;
                // A low half without a high one before it.
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32 low = 0;
                    if (!ConsumeWord("\\u") || !ParseHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUTF16(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool ParseNumber(double& out)
    {
        // The scan checks the grammar first, since from_chars accepts more than JSON does, such as
        // "inf" or "1.". In "01" the number ends after the 0, and the caller then fails on the
        // '1'.
        const size_t start = fPos;
        Consume('-');
        if (Consume('0')) {
            // no further digits after a leading zero
        } else if (!AtEnd() && Peek() >= '1' && Peek() <= '9') {
            while (!AtEnd() && IsDigit(Peek()))
                ++fPos;
        } else {
            return false;
        }
        if (Consume('.')) {
            if (AtEnd() || !IsDigit(Peek()))
                return false;
            while (!AtEnd() && IsDigit(Peek()))
                ++fPos;
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++fPos;
            if (!Consume('+'))
                Consume('-');
            if (AtEnd() || !IsDigit(Peek()))
                return false;
            while (!AtEnd() && IsDigit(Peek()))
                ++fPos;
        }
        const std::string_view number = fText.substr(start, fPos - start);
        const auto result = std::from_chars(number.data(), number.data() + number.size(), out);
        // from_chars leaves `out` unchanged in this case and does not tell too large from too
        // small, so the digits are examined again.
        if (result.ec == std::errc::result_out_of_range)
            out = OutOfRangeValue(number);
        else if (result.ec != std::errc() || result.ptr != number.data() + number.size())
            return false;
        return true;
    }

    // A number too large or too small for a double: an infinity or a zero of
    // its sign, by its decimal magnitude.
    static double OutOfRangeValue(std::string_view number)
    {
        const bool negative = !number.empty() && number.front() == '-';
        int64 magnitude = 0;  // position of the first significant digit
        size_t i = negative ? 1 : 0;
        int64 integerDigits = 0;
        bool significant = false;
        for (; i < number.size() && IsDigit(number[i]); ++i) {
            if (number[i] != '0')
                significant = true;
            if (significant)
                ++integerDigits;
        }
        magnitude = integerDigits;
        if (i < number.size() && number[i] == '.') {
            for (++i; i < number.size() && IsDigit(number[i]); ++i) {
                if (significant)
                    continue;
                // Zeros between the point and the first significant digit each lower the magnitude
                // by one; digits after that digit do not matter.
                if (number[i] != '0')
                    significant = true;
                else
                    --magnitude;
            }
        }
        int64 exponent = 0;
        if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
            ++i;
            bool negativeExponent = false;
            if (number[i] == '+' || number[i] == '-')
                negativeExponent = number[i++] == '-';
            for (; i < number.size(); ++i) {
                // Stops adding digits at a billion, so a very long exponent cannot overflow and
                // still far outweighs the digits of ordinary text.
                if (exponent < 1000000000)
                    exponent = exponent * 10 + (number[i] - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
        }
        const double result = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
        return negative ? -result : result;
    }

    std::string_view fText;
    size_t fPos = 0;
    std::u16string fUnits;  // the string being read
};


// Parses into a local value, so this value changes only at the end: to the result, or to undefined
// on failure. The old content is lost either way. The error is returned and not thrown.
VError VJSONValue::ParseFromString(std::string_view text)
{
    VJSONValue result;
    VJSONParser parser(text);
    if (!parser.ParseDocument(result)) {
        SetUndefined();
        return VE_JSON_PARSE_FAILED;
    }
    *this = std::move(result);
    return VE_OK;
}

}  // namespace vemo
