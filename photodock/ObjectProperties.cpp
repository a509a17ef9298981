/*
 * Passes single values between C++ and the properties of a host object. A setter converts its key,
 * and a text value too, to UTF-16 and ends in SetProperty, which creates a record, has a callback
 * fill it, stores it and clears it. The ob_get_ functions go through GetProperty, which hands back
 * a record only when its kind matches; they then read the plain value, copy the text out and clear
 * the record, or pass the reference on. No state is kept between calls.
 */
#include "photodock/ObjectProperties.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "plugin_api/PluginEntry.h"
#include "plugin_api/PluginObjects.h"
#include "plugin_api/PluginVariables.h"
#include "photodock/TextConversion.h"

namespace photodock {

namespace {

constexpr int32_t kCommandStringify = 1217;

// The cast checks nothing: o has to be a PA_ObjectRef passed as an untyped pointer.
PA_ObjectRef Object(void* o)
{
    return static_cast<PA_ObjectRef>(o);
}

// UTF-8 as the host takes it: invalid bytes give the empty text.
std::u16string FromUtf8(const char* text)
{
    std::u16string out;
    Utf8ToUtf16(text, out);
    return out;
}

// The units of a host text.
std::u16string_view Units(const PA_Unistring& text)
{
    // The length is signed, so it is tested before the cast: a negative one would become a huge
    // size_t.
    if (!text.text || text.length <= 0)
        return {};
    return {text.text, size_t(text.length)};
}

std::u16string FromWide(const wchar_t* text)
{
    std::u16string out;
    // json_wconv leaves its output alone on failure, so a text it cannot convert comes back empty
    // here.
    json_wconv(text, &out);
    return out;
}

// A unistring of the host that is disposed of on every way out.
class HostText {
public:
    explicit HostText(const std::u16string& text) : fText(PA_CreateUnistring(text.c_str())) {}
    ~HostText() { PA_DisposeUnistring(&fText); }
    // A copy would dispose of the same unistring a second time.
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;
    PA_Unistring* get() { return &fText; }

private:
    PA_Unistring fText;
};

// Stores the record under the key, then clears it: what it holds (a text's
// unistring, or the caller's reference) is freed.
template <typename Fill>
void SetProperty(void* o, const std::u16string& key, int32_t kind, Fill fill)
{
    // A new text or picture record comes with an empty value of its own,
    // which the value stored would replace without freeing: those records
    // start without a kind, and their writer gives them theirs.
    PA_Variable record = PA_CreateVariable(kind == eVK_Text || kind == eVK_Picture ? eVK_Undefined : kind);
    HostText name(key);
    fill(record);
    PA_SetObjectProperty(Object(o), name.get(), record);
    PA_ClearVariable(&record);
}

void SetText(void* o, const std::u16string& key, const std::u16string& value)
{
    // The unistring gets no disposal of its own: the record holds it, and SetProperty's clear
    // releases it once the property is stored.
    SetProperty(o, key, eVK_Text, [&](PA_Variable& record) {
        PA_Unistring text = PA_CreateUnistring(value.c_str());
        PA_SetStringVariable(&record, &text);
    });
}

void SetReference(void* o, const std::u16string& key, int32_t kind, void* reference)
{
    // Returning here leaves the reference unconsumed, so with a null object it still belongs to
    // the caller.
    if (!o || !reference)
        return;
    // Kinds other than picture and object are taken for a collection; a further kind needs its own
    // branch, or its reference is cast to the wrong type.
    SetProperty(o, key, kind, [&](PA_Variable& record) {
        if (kind == eVK_Picture)
            PA_SetPictureVariable(&record, static_cast<PA_Picture>(reference));
        else if (kind == eVK_Object)
            PA_SetObjectVariable(&record, static_cast<PA_ObjectRef>(reference));
        else
            PA_SetCollectionVariable(&record, static_cast<PA_CollectionRef>(reference));
    });
}

// The property under the key when it is of the wanted kind. The host gives
// the record a value of its own: a reference goes on to the caller, a text
// is copied out and its record cleared, as is a value of another kind.
std::optional<PA_Variable> GetProperty(void* o, const wchar_t* key, int32_t kind)
{
    std::u16string converted;
    if (!o || !json_wconv(key, &converted))
        return std::nullopt;
    HostText name(converted);
    if (!PA_HasObjectProperty(Object(o), name.get()))
        return std::nullopt;
    PA_Variable record = PA_GetObjectProperty(Object(o), name.get());
    // The match is exact and nothing is converted: a record of kind eVK_Longint does not satisfy a
    // caller that asks for eVK_Real.
    if (PA_GetVariableKind(record) != kind) {
        PA_ClearVariable(&record);
        return std::nullopt;
    }
    return record;
}

// Reverses the four bytes of a unit: 0x00F60100 becomes 0x0001F600, the code point U+1F600.
uint32_t Swapped(uint32_t unit)
{
    return (unit >> 24) | ((unit >> 8) & 0xFF00) | ((unit << 8) & 0xFF0000) | (unit << 24);
}

}  // namespace

bool json_wconv(const wchar_t* key, std::u16string* out)
{
    // Where wchar_t has 16 bits, as on Windows, the build stops here instead of misreading
    // surrogate pairs as code points.
    static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 here");
    const wchar_t* at = key;
    bool swap = false;
    // The key must not be null, as its first character is read at once. A mark counts only in this
    // position; a later U+FEFF is kept as an ordinary character. 0xFFFE0000 is U+FEFF with its
    // bytes reversed.
    if (static_cast<uint32_t>(*at) == 0xFEFF) {
        ++at;
    } else if (static_cast<uint32_t>(*at) == 0xFFFE0000) {
        swap = true;
        ++at;
    }
    std::u16string text;
    // The terminator can be tested before any swapping because zero is the same in both byte
    // orders.
    for (; *at != 0; ++at) {
        uint32_t c = static_cast<uint32_t>(*at);
        if (swap)
            c = Swapped(c);
        // AppendUtf16 does not check its argument, so surrogates and values past U+10FFFF have to
        // be stopped here.
        if (!IsScalarValue(c))
            return false;
        AppendUtf16(c, text);
    }
    *out = std::move(text);
    return true;
}

void ob_set_s(void* o, const char* key, const char* value)
{
    // A null value stores nothing, whereas a value with invalid UTF-8 is stored as an empty text.
    if (o && value)
        SetText(o, FromUtf8(key), FromUtf8(value));
}

void ob_set_s(void* o, const wchar_t* key, const char* value)
{
    if (o && value)
        SetText(o, FromWide(key), FromUtf8(value));
}

// Without a zero unit, find answers npos and substr takes the whole text; the units a, b, zero, c
// are stored as ab.
void ob_set_a(void* o, const wchar_t* key, const std::u16string* value)
{
    // The host's unistrings end at their first zero unit.
    if (o && value)
        SetText(o, FromWide(key), value->substr(0, value->find(u'\0')));
}

void ob_set_a(void* o, const wchar_t* key, const wchar_t* value)
{
    if (o && value)
        SetText(o, FromWide(key), FromWide(value));
}

void ob_set_n(void* o, const wchar_t* key, double value)
{
    if (o)
        SetProperty(o, FromWide(key), eVK_Real, [&](PA_Variable& record) { PA_SetRealVariable(&record, value); });
}

void ob_set_n(void* o, const char* key, double value)
{
    if (o)
        SetProperty(o, FromUtf8(key), eVK_Real, [&](PA_Variable& record) { PA_SetRealVariable(&record, value); });
}

void ob_set_i(void* o, const wchar_t* key, int32_t value)
{
    if (o)
        SetProperty(o, FromWide(key), eVK_Longint, [&](PA_Variable& record) { PA_SetLongintVariable(&record, value); });
}

void ob_set_b(void* o, const wchar_t* key, bool value)
{
    if (o)
        SetProperty(o, FromWide(key), eVK_Boolean,
                    [&](PA_Variable& record) { PA_SetBooleanVariable(&record, value ? 1 : 0); });
}

void ob_set_0(void* o, const wchar_t* key)
{
    // The record needs no value beyond its kind, so the callback is empty.
    if (o)
        SetProperty(o, FromWide(key), eVK_Null, [](PA_Variable&) {});
}

void ob_set_0(void* o, const char* key)
{
    if (o)
        SetProperty(o, FromUtf8(key), eVK_Null, [](PA_Variable&) {});
}

void ob_set_o(void* o, const wchar_t* key, void* object)
{
    // The null tests are left to SetReference, so the key is converted even when nothing gets
    // stored.
    SetReference(o, FromWide(key), eVK_Object, object);
}

void ob_set_o(void* o, const char* key, void* object)
{
    SetReference(o, FromUtf8(key), eVK_Object, object);
}

void ob_set_c(void* o, const wchar_t* key, void* collection)
{
    SetReference(o, FromWide(key), eVK_Collection, collection);
}

void ob_set_c(void* o, const char* key, void* collection)
{
    SetReference(o, FromUtf8(key), eVK_Collection, collection);
}

void ob_set_p(void* o, const wchar_t* key, void* picture)
{
    SetReference(o, FromWide(key), eVK_Picture, picture);
}

bool ob_is_defined(void* o, const wchar_t* key)
{
    // Asks for presence alone, whatever the kind, and fetches no record that would need clearing.
    std::u16string converted;
    if (!o || !json_wconv(key, &converted))
        return false;
    HostText name(converted);
    return PA_HasObjectProperty(Object(o), name.get()) != 0;
}

bool ob_get_s(void* o, const wchar_t* key, std::string* out)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Text);
    if (!record)
        return false;
    PA_Variable property = *record;
    PA_Unistring text = PA_GetStringVariable(property);
    std::string bytes;
    // Units is only a view of the host's text, so the conversion must finish before the record is
    // cleared. The result is tested after the clear so that a failure releases the record too.
    const bool converted = Utf16ToUtf8(Units(text), bytes);
    PA_ClearVariable(&property);
    if (!converted)
        return false;
    // With a null out the call still tells whether a convertible text is there.
    if (out)
        *out = std::move(bytes);
    return true;
}

// Hands over the units unchecked, so a text with a lone surrogate succeeds here although ob_get_s
// answers false for it.
bool ob_get_a(void* o, const wchar_t* key, std::u16string* out)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Text);
    if (!record)
        return false;
    PA_Variable property = *record;
    PA_Unistring text = PA_GetStringVariable(property);
    if (out)
        out->assign(text.text ? text.text : u"", text.text ? size_t(std::max(text.length, 0)) : 0);
    PA_ClearVariable(&property);
    return true;
}

bool ob_get_d(void* o, const wchar_t* key, int16_t* a, int16_t* b, int16_t* c)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Date);
    if (!record)
        return false;
    // The parts go through locals so that a caller may pass null for those it does not want.
    int16_t parts[3] = {};
    PA_GetDateVariable(*record, &parts[0], &parts[1], &parts[2]);
    if (a)
        *a = parts[0];
    if (b)
        *b = parts[1];
    if (c)
        *c = parts[2];
    return true;
}

bool ob_get_b(void* o, const wchar_t* key)
{
    // A stored false and a missing property answer alike; ob_is_defined tells whether the key
    // exists.
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Boolean);
    return record && PA_GetBooleanVariable(*record) != 0;
}

double ob_get_n(void* o, const wchar_t* key)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Real);
    return record ? PA_GetRealVariable(*record) : 0.0;
}

PA_ObjectRef ob_get_o(void* o, const wchar_t* key)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Object);
    // The record is not cleared, since that would free the reference being returned.
    return record ? PA_GetObjectVariable(*record) : nullptr;
}

PA_CollectionRef ob_get_c(void* o, const wchar_t* key)
{
    const std::optional<PA_Variable> record = GetProperty(o, key, eVK_Collection);
    return record ? PA_GetCollectionVariable(*record) : nullptr;
}

void ob_stringify(void* o, std::string* out)
{
    if (!o)
        return;
    PA_Variable parameter = PA_CreateVariable(eVK_Object);
    // The clear after the command frees what the record holds, so it is given a duplicate and the
    // caller's object survives.
    PA_SetObjectVariable(&parameter, PA_DuplicateObject(Object(o)));
    PA_Variable answer = PA_ExecuteCommandByID(kCommandStringify, &parameter, 1);
    PA_ClearVariable(&parameter);
    PA_Unistring text = PA_GetStringVariable(answer);
    std::string bytes;
    if (out && Utf16ToUtf8(Units(text), bytes))
        *out = std::move(bytes);
    PA_ClearVariable(&answer);
}

}  // namespace photodock
