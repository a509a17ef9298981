#include "toolbox/json/VJSONValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VTime.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

// The parse failure of the JSON reader.
constexpr VError kJSONParseError =
    (static_cast<VError>(static_cast<uint32>(MakeOsType("vemo"))) << 32) | 550u;

constexpr int kMaxDepth = 512;

void AppendUTF8(std::string& out, uint32 codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// (overlong forms, encoded surrogates and code points above U+10FFFF are not
// well formed).
size_t UTF8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<uint8>(text[i]); };
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const uint8 lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}


bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The JSON number text of a value: integers within +-(2^53 - 1) as decimal
// integers, infinities and NaN as null, anything else with 14 significant
// digits, an upper-case exponent and "." as decimal separator.
std::string NumberText(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buffer[64];
    constexpr double kMaxExactInteger = 9007199254740991.0;
    if (std::trunc(value) == value && std::fabs(value) <= kMaxExactInteger) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64>(value));
        return std::string(buffer, result.ptr);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e')
            c = 'E';
    }
    return text;
}

}  // namespace

// Recursive-descent reader of one JSON text.
class VJSONParser {
public:
    explicit VJSONParser(std::string_view text) : fText(text) {}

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
        if (fText.substr(fPos, word.size()) != word)
            return false;
        fPos += word.size();
        return true;
    }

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
            auto text = std::make_shared<std::string>();
            if (!ParseString(*text))
                return false;
            out.fType = JSON_string;
            out.fText = std::move(text);
            return true;
        }
        case 't':
            out.fType = JSON_true;
            return ConsumeWord("true");
        case 'f':
            out.fType = JSON_false;
            return ConsumeWord("false");
        case 'n':
            out.fType = JSON_null;
            return ConsumeWord("null");
        default:
            out.fType = JSON_number;
            return ParseNumber(out.fNumber);
        }
    }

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
                std::string name;
                if (AtEnd() || Peek() != '"' || !ParseString(name))
                    return false;
                SkipWhiteSpace();
                if (!Consume(':'))
                    return false;
                SkipWhiteSpace();
                VJSONValue value;
                if (!ParseValue(value, depth))
                    return false;
                object->SetPropertyUTF8(std::move(name), std::move(value));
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
                if (!ParseValue(element, depth))
                    return false;
                array->fValues.push_back(std::move(element));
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
        if (fText.size() - fPos < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(static_cast<unsigned char>(fText[fPos + i]));
            if (digit < 0)
                return false;
            unit = unit * 16 + static_cast<uint32>(digit);
        }
        fPos += 4;
        return true;
    }

    // A quoted string into UTF-8 text. Control characters must be escaped, the
    // bytes must be well-formed UTF-8 and a \u surrogate must be one half of a
    // pair (text holding a lone surrogate cannot be written as UTF-8).
    bool ParseString(std::string& out)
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
            if (static_cast<uint8>(c) < 0x20)
                return false;
            if (c != '\\') {
                const size_t length = UTF8SequenceLength(fText.substr(fPos));
                if (length == 0)
                    return false;
                out.append(fText.substr(fPos, length));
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
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                uint32 unit = 0;
                if (!ParseHex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32 low = 0;
                    if (!ConsumeWord("\\u") || !ParseHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUTF8(out, unit);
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
};

VJSONValue::VJSONValue(JSONType type) : fType(type)
{
    switch (type) {
    case JSON_string:
        fText = std::make_shared<const std::string>();
        break;
    case JSON_object:
        fObject = new VJSONObject();
        break;
    case JSON_array:
        fArray = new VJSONArray();
        break;
    default:
        break;
    }
}

VJSONValue::VJSONValue(const VTime& time)
{
    SetTime(time);
}

VJSONValue::VJSONValue(const VString& text)
{
    SetString(text);
}

VJSONValue::VJSONValue(VJSONObject* object) noexcept
{
    SetObject(object);
}

VJSONValue::VJSONValue(const VJSONValue& other) noexcept
{
    _CopyFrom(other);
}

VJSONValue::VJSONValue(VJSONValue&& other) noexcept
{
    _MoveFrom(other);
}

VJSONValue& VJSONValue::operator=(const VJSONValue& other) noexcept
{
    if (this != &other) {
        // Copy first: the source may be held by what this value releases.
        VJSONValue copy(other);
        _Release();
        _MoveFrom(copy);
    }
    return *this;
}

VJSONValue& VJSONValue::operator=(VJSONValue&& other) noexcept
{
    if (this != &other) {
        VJSONValue taken(std::move(other));
        _Release();
        _MoveFrom(taken);
    }
    return *this;
}

VJSONValue::~VJSONValue()
{
    _Release();
}

void VJSONValue::_Release() noexcept
{
    if (fType == JSON_object && fObject != nullptr)
        fObject->Release();
    else if (fType == JSON_array && fArray != nullptr)
        fArray->Release();
    fObject = nullptr;
    fText.reset();
    fNumber = 0;
    fType = JSON_undefined;
}

void VJSONValue::_CopyFrom(const VJSONValue& other) noexcept
{
    fType = other.fType;
    fNumber = other.fNumber;
    fDate = other.fDate;
    fText = other.fText;
    fObject = other.fObject;
    if (fType == JSON_object && fObject != nullptr)
        fObject->Retain();
    else if (fType == JSON_array && fArray != nullptr)
        fArray->Retain();
}

void VJSONValue::_MoveFrom(VJSONValue& other) noexcept
{
    fType = std::exchange(other.fType, JSON_undefined);
    fNumber = std::exchange(other.fNumber, 0);
    fDate = std::exchange(other.fDate, 0);
    fText = std::move(other.fText);
    fObject = std::exchange(other.fObject, nullptr);
}

void VJSONValue::SetNull() noexcept
{
    _Release();
    fType = JSON_null;
}

void VJSONValue::SetUndefined() noexcept
{
    _Release();
}

void VJSONValue::SetNumber(double number) noexcept
{
    _Release();
    fType = JSON_number;
    fNumber = number;
}

void VJSONValue::SetBool(bool value) noexcept
{
    _Release();
    fType = value ? JSON_true : JSON_false;
}

void VJSONValue::SetString(const VString& text)
{
    if (text.IsNull()) {
        SetNull();
        return;
    }
    auto utf8 = std::make_shared<const std::string>(to_string(text));
    _Release();
    fType = JSON_string;
    fText = std::move(utf8);
}

void VJSONValue::SetObject(VJSONObject* object) noexcept
{
    if (object != nullptr)
        object->Retain();
    _Release();
    fType = object != nullptr ? JSON_object : JSON_null;
    fObject = object;
}

void VJSONValue::SetArray(VJSONArray* array) noexcept
{
    if (array != nullptr)
        array->Retain();
    _Release();
    fType = array != nullptr ? JSON_array : JSON_null;
    fArray = array;
}

void VJSONValue::SetTime(const VTime& time)
{
    if (time.IsNull()) {
        SetNull();
        return;
    }
    int16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    SetDate(year, month, day);
}

void VJSONValue::SetDate(int16 year, int16 month, int16 day) noexcept
{
    _Release();
    fType = JSON_date;
    // In 32 bits with wrapping, as the packed form is defined.
    fDate = static_cast<int32>(static_cast<uint32>(static_cast<int32>(year)) * 65536u +
                               static_cast<uint32>(static_cast<int32>(month)) * 256u +
                               static_cast<uint32>(static_cast<int32>(day)));
}

bool VJSONValue::GetDate(int16& year, int16& month, int16& day) const noexcept
{
    if (fType != JSON_date) {
        year = month = day = 0;
        return false;
    }
    year = static_cast<int16>(fDate >> 16);
    month = static_cast<int16>((fDate >> 8) & 0xFF);
    day = static_cast<int16>(fDate & 0xFF);
    return true;
}

void VJSONValue::GetTime(VTime& time) const
{
    int16 year = 0, month = 0, day = 0;
    if (!GetDate(year, month, day)) {
        time.SetNull(true);
        return;
    }
    time.FromUTCTime(year, month, day, 0, 0, 0, 0);
}

double VJSONValue::GetNumber() const noexcept
{
    switch (fType) {
    case JSON_true:
        return 1;
    case JSON_number:
        return fNumber;
    case JSON_string: {
        const std::string& text = *fText;
        if (text.size() >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
            uint64 value = 0;
            std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
            return static_cast<double>(value);
        }
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return result.ec == std::errc() ? value : 0;
    }
    default:
        return 0;
    }
}

bool VJSONValue::GetBool() const noexcept
{
    switch (fType) {
    case JSON_true:
    case JSON_object:
    case JSON_array:
        return true;
    case JSON_string:
        return !fText->empty();
    case JSON_number:
        return fNumber != 0;  // NaN too
    case JSON_date:
        return fDate != 0;
    default:
        return false;
    }
}

VError VJSONValue::GetString(std::string& out) const
{
    std::vector<const VJSONArray*> visiting;
    return _GetString(out, visiting);
}

VError VJSONValue::_GetString(std::string& out, std::vector<const VJSONArray*>& visiting) const
{
    switch (fType) {
    case JSON_false:
        out = "false";
        break;
    case JSON_true:
        out = "true";
        break;
    case JSON_string:
        out = *fText;
        break;
    case JSON_number:
        out = NumberText(fNumber);
        break;
    case JSON_object:
        out = "[object Object]";
        break;
    case JSON_date: {
        VTime time;
        GetTime(time);
        VString text;
        time.GetJSONString(text, 0x200);
        out = to_string(text);
        break;
    }
    case JSON_array: {
        std::string joined;
        if (std::find(visiting.begin(), visiting.end(), fArray) == visiting.end()) {
            visiting.push_back(fArray);
            std::string element;
            for (size_t i = 0; i < fArray->GetCount(); ++i) {
                if (i > 0)
                    joined += ',';
                fArray->GetValueAt(i)._GetString(element, visiting);
                joined += element;
            }
            visiting.pop_back();
        }
        out = std::move(joined);
        break;
    }
    default:
        out.clear();
        break;
    }
    return VE_OK;
}

VError VJSONValue::GetString(VString& out) const
{
    if (fType == JSON_null || fType == JSON_undefined) {
        out.Clear();
        return VE_OK;
    }
    std::string text;
    GetString(text);
    out.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return VE_OK;
}

VJSONValue VJSONValue::GetProperty(std::string_view name) const
{
    if (fType == JSON_object) {
        if (const VJSONValue* value = fObject->FindProperty(name))
            return *value;
    }
    return VJSONValue();
}

VError VJSONValue::ParseFromString(std::string_view text)
{
    VJSONValue result;
    VJSONParser parser(text);
    if (!parser.ParseDocument(result)) {
        *this = VJSONValue();
        return kJSONParseError;
    }
    *this = std::move(result);
    return VE_OK;
}

}  // namespace vemo
