// The prepared images written beside the input with "--debug".
#pragma once

#include "platform/pagelens/Image.h"

#include <string>

namespace pagelens {

// The input path without its extension, then suffixe, then ".ocr.png".
std::string nomImageDebug(const std::string& chemin, const std::string& suffixe);

// Writes the bitmap under that name; a failure is not reported.
void ecrireDebug(const vemo::platform::Image& bitmap, const std::string& chemin, const std::string& suffixe);

} // namespace pagelens
