// The recognition request every reading of this program makes.
#pragma once

#include "platform/pagelens/TextRecognizer.h"

namespace pagelens {

// Accurate level, no language detection, French then English then German;
// correction switches the service's language correction.
vemo::platform::RecognitionRequest nouvelleRequete(bool correction);

} // namespace pagelens
