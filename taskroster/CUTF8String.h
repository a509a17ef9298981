#pragma once
// The text types of the parameter wrappers, their UTF-8 and UTF-16
// conversions, and text replacement in UTF-8.

#include <cstdint>
#include <string>

#include "plugin_api/PluginTypes.h"

typedef std::basic_string<PA_Unichar> CUTF16String;
typedef std::basic_string<uint8_t> CUTF8String;

// Decodes UTF-8, cut at its first zero unit; false (out unchanged) when the
// bytes are not valid UTF-8.
bool convertFromUTF8(const uint8_t* bytes, size_t n, CUTF16String& out);
// Encodes UTF-16 as UTF-8; false (out unchanged) for a lone surrogate.
bool convertToUTF8(const PA_Unichar* units, size_t n, CUTF8String& out);

// Replaces every occurrence of the zero-terminated from by the
// zero-terminated to, scanning on after each replacement; an empty from
// changes nothing.
void CUTF8StringReplaceString(CUTF8String* text, const uint8_t* from, const uint8_t* to);
