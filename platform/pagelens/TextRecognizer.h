// Text recognition on a bitmap: observations (lines of text) with their
// boxes and ranked candidate texts.
#pragma once

#include "platform/pagelens/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

enum class RecognitionLevel { fast, accurate };

struct RecognitionRequest {
    RecognitionLevel level = RecognitionLevel::accurate;
    bool automaticallyDetectsLanguage = true;
    std::vector<std::string> languages; // BCP 47 tags, in order of preference
    bool usesLanguageCorrection = true;
};

// A box normalised to the recognised bitmap (0 to 1 on both axes), origin at
// its lower-left corner.
struct NormalizedRect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
};

struct RecognizedText {
    std::string text;       // UTF-8
    float confidence = 0.f; // 0 to 1
};

struct TextObservation {
    NormalizedRect boundingBox;
    std::vector<RecognizedText> candidates; // best first

    // The first n candidates (fewer when there are fewer).
    std::vector<RecognizedText> topCandidates(std::size_t n) const;
};

struct RecognitionOutcome {
    std::vector<TextObservation> observations;
    std::optional<std::string> error; // a one-line description when the service failed
};

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    virtual RecognitionOutcome perform(const RecognitionRequest& request, const Image& image) = 0;
};

// Tesseract with the language data installed on the system; the engine is
// loaded on the first request and kept for the next ones.
std::unique_ptr<TextRecognizer> makeTesseractRecognizer();

} // namespace vemo::platform
