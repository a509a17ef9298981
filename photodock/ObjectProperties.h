#pragma once
// Typed object properties in one call each: a setter stores a plain value
// under a key, a getter reads a property of an expected kind. Keys are
// wide-character (UTF-32) or UTF-8 texts, converted to the host's UTF-16;
// values travel in variable records.
//
// Setters do nothing for a null object or a null text or reference. They
// clear their record after setting, so a picture, object or collection
// handed to ob_set_p, ob_set_o or ob_set_c is consumed: the object keeps the
// host's copy.
//
// Getters answer false, 0 or null, and leave their out-parameters untouched,
// for a null object, a key that cannot be converted, a missing property, a
// property of another kind, and (ob_get_s) a text that cannot be converted
// to UTF-8. An object or collection answered by a getter is the caller's.

#include <cstdint>
#include <string>

#include "plugin_api/PluginTypes.h"

namespace photodock {

// Reads the UTF-32 text up to its terminator (a leading byte-order mark is
// honoured, a swapped one reads the rest big-endian) into out; false, out
// unchanged, when it holds a code point that UTF-16 cannot carry.
bool json_wconv(const wchar_t* key, std::u16string* out);

void ob_set_s(void* o, const char* key, const char* value);
void ob_set_s(void* o, const wchar_t* key, const char* value);
void ob_set_a(void* o, const wchar_t* key, const std::u16string* value);
void ob_set_a(void* o, const wchar_t* key, const wchar_t* value);
void ob_set_n(void* o, const wchar_t* key, double value);
void ob_set_n(void* o, const char* key, double value);
void ob_set_i(void* o, const wchar_t* key, int32_t value);
void ob_set_b(void* o, const wchar_t* key, bool value);
void ob_set_0(void* o, const wchar_t* key);
void ob_set_0(void* o, const char* key);
void ob_set_o(void* o, const wchar_t* key, void* object);
void ob_set_o(void* o, const char* key, void* object);
void ob_set_c(void* o, const wchar_t* key, void* collection);
void ob_set_c(void* o, const char* key, void* collection);
void ob_set_p(void* o, const wchar_t* key, void* picture);

bool ob_is_defined(void* o, const wchar_t* key);
bool ob_get_s(void* o, const wchar_t* key, std::string* out);
bool ob_get_a(void* o, const wchar_t* key, std::u16string* out);
bool ob_get_d(void* o, const wchar_t* key, int16_t* a, int16_t* b, int16_t* c);
bool ob_get_b(void* o, const wchar_t* key);
double ob_get_n(void* o, const wchar_t* key);
PA_ObjectRef ob_get_o(void* o, const wchar_t* key);
PA_CollectionRef ob_get_c(void* o, const wchar_t* key);

// The JSON text of the object (host command 1217 on a copy of it); out is
// left unchanged for a null object or a text that cannot be converted.
void ob_stringify(void* o, std::string* out);

}  // namespace photodock
