#include "platform/pagelens/TextRecognizer.h"

#include "platform/pagelens/LibraryMessages.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vemo::platform {

std::vector<RecognizedText> TextObservation::topCandidates(std::size_t n) const
{
    return {candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(std::min(n, candidates.size()))};
}

namespace {

// Tesseract's names for the language tags this program asks for.
std::optional<std::string> tesseractLanguage(const std::string& tag)
{
    static const std::map<std::string, std::string> names = {
        {"fr", "fra"}, {"en", "eng"}, {"de", "deu"}, {"es", "spa"}, {"it", "ita"}, {"pt", "por"}, {"nl", "nld"},
    };
    const auto found = names.find(tag.substr(0, tag.find('-')));
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\n' && c != '\t' && c != '\r'; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Tesseract spreads its network's loops over every core with OpenMP, whose
// threads then spin between loops: on a page at a time that costs several
// times the processor time for little gain in wall time. The program keeps
// to one thread, so no parallel region of the engine may be active. The
// OpenMP runtime, when tesseract was built with one, is already loaded with
// tesseract itself; its environment variables were read at that moment, so
// the limits are set through its interface instead.
void keepEngineOnOneThread()
{
    using SetInt = void (*)(int);
    if (const auto levels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        levels(0);
    if (const auto threads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        threads(1);
}

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};
using TessText = std::unique_ptr<char, TextDeleter>;

class TesseractRecognizer final : public TextRecognizer {
public:
    RecognitionOutcome perform(const RecognitionRequest& request, const Image& image) override
    {
        RecognitionOutcome outcome;
        if (image.empty() || (image.channels != 1 && image.channels != 3)) {
            outcome.error = "image vide ou de format inconnu";
            return outcome;
        }
        if (std::optional<std::string> failure = prepare(request)) {
            outcome.error = failure;
            return outcome;
        }
        api_.SetImage(image.pixels.data(), image.width, image.height, image.channels, image.width * image.channels);
        if (api_.Recognize(nullptr) != 0) {
            api_.Clear();
            outcome.error = "la reconnaissance de texte a échoué";
            return outcome;
        }
        const double W = image.width, H = image.height;
        std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
        if (it) {
            do {
                const TessText text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                std::string best = trimmed(text.get());
                int left, top, right, bottom;
                if (best.empty() || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                TextObservation observation;
                observation.boundingBox = {left / W, 1.0 - bottom / H, (right - left) / W, (bottom - top) / H};
                const float confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
                observation.candidates.push_back({best, confidence});
                addAlternatives(*it, observation.candidates);
                outcome.observations.push_back(std::move(observation));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api_.Clear();
        // What the engine learnt of this image's glyph shapes is of no use
        // to its line reader, and would only grow from page to page.
        api_.ClearAdaptiveClassifier();
        return outcome;
    }

private:
    // Loads the engine for the request's languages and correction setting,
    // unless it is loaded that way already.
    std::optional<std::string> prepare(const RecognitionRequest& request)
    {
        std::string languages;
        for (const std::string& tag : request.languages) {
            const std::optional<std::string> name = tesseractLanguage(tag);
            if (!name)
                return "langue non prise en charge : " + tag;
            languages += (languages.empty() ? "" : "+") + *name;
        }
        if (languages.empty())
            languages = "eng";
        const std::string key = languages + (request.usesLanguageCorrection ? "+dict" : "");
        if (key == loaded_)
            return std::nullopt;
        loaded_.clear();
        api_.End();
        // Without language correction the word lists are left out, so that
        // words are read as written, not as the dictionary would have them.
        std::vector<std::string> names, values;
        if (!request.usesLanguageCorrection) {
            names = {"load_system_dawg", "load_freq_dawg"};
            values = {"0", "0"};
        }
        keepEngineOnOneThread();
        keepLibraryMessagesOffStandardError();
        // The engine's own messages (among them those of a failed load,
        // written before the settings below take effect) go to its debug
        // file, not to standard error: the program says in one line of its
        // own what went wrong.
        api_.SetVariable("debug_file", "/dev/null");
        names.push_back("debug_file");
        values.push_back("/dev/null");
        if (api_.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
            return "impossible de charger les données de reconnaissance « " + languages + " »";
        api_.SetPageSegMode(tesseract::PSM_AUTO);
        loaded_ = key;
        return std::nullopt;
    }

    // Tesseract ranks its readings symbol by symbol; the least certain
    // symbol of the line gives the other candidates, each its next reading.
    static void addAlternatives(const tesseract::ResultIterator& line, std::vector<RecognizedText>& candidates)
    {
        tesseract::ResultIterator symbol(line);
        std::string text;
        std::size_t weakestAt = 0, weakestLength = 0;
        float weakest = 101.0f;
        std::vector<std::pair<std::string, float>> choices;
        do {
            if (symbol.IsAtBeginningOf(tesseract::RIL_WORD) && !text.empty())
                text += ' ';
            const TessText glyph(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
            if (!glyph)
                continue;
            const float confidence = symbol.Confidence(tesseract::RIL_SYMBOL);
            if (confidence < weakest) {
                std::vector<std::pair<std::string, float>> alternatives;
                tesseract::ChoiceIterator choice(symbol);
                do {
                    if (const char* t = choice.GetUTF8Text(); t && glyph.get() != std::string(t))
                        alternatives.emplace_back(t, choice.Confidence());
                } while (choice.Next() && alternatives.size() < 4);
                if (!alternatives.empty()) {
                    weakest = confidence;
                    weakestAt = text.size();
                    weakestLength = std::strlen(glyph.get());
                    choices = std::move(alternatives);
                }
            }
            text += glyph.get();
        } while (!symbol.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) &&
                 symbol.Next(tesseract::RIL_SYMBOL));
        if (text != candidates.front().text || weakest <= 0.0f)
            return; // the line's text was not rebuilt as tesseract wrote it
        for (const auto& [alternative, confidence] : choices) {
            std::string other = text;
            other.replace(weakestAt, weakestLength, alternative);
            const float scaled = candidates.front().confidence * std::clamp(confidence / weakest, 0.0f, 1.0f);
            candidates.push_back({other, scaled});
        }
    }

    tesseract::TessBaseAPI api_;
    std::string loaded_;
};

} // namespace

std::unique_ptr<TextRecognizer> makeTesseractRecognizer()
{
    return std::make_unique<TesseractRecognizer>();
}

} // namespace vemo::platform
