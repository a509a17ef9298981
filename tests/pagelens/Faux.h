// Stand-ins for the platform services, scripted by each test.
#pragma once

#include "pagelens/Contexte.h"
#include "pagelens/Programme.h"
#include "pagelens/Reglages.h"
#include "pagelens/Reparations.h"
#include "platform/pagelens/ImageFilters.h"
#include "platform/pagelens/PdfDocument.h"
#include "platform/pagelens/TextRecognizer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagelens::test {

using vemo::platform::FilterImage;
using vemo::platform::Image;
using vemo::platform::NormalizedRect;
using vemo::platform::RecognitionOutcome;
using vemo::platform::TextObservation;

// An observation with its box (normalised, lower-left origin) and candidates.
inline TextObservation observation(NormalizedRect boite, std::vector<vemo::platform::RecognizedText> candidats)
{
    return TextObservation{boite, std::move(candidats)};
}

class FauxReconnaisseur final : public vemo::platform::TextRecognizer {
public:
    // Gives the outcome of the n-th request (from 0) on an image.
    std::function<RecognitionOutcome(const Image&, int)> reponse;
    std::vector<vemo::platform::RecognitionRequest> requetes;
    std::vector<std::pair<int, int>> tailles;  // width, height of each image read

    RecognitionOutcome perform(const vemo::platform::RecognitionRequest& requete, const Image& image) override
    {
        requetes.push_back(requete);
        tailles.emplace_back(image.width, image.height);
        const int n = static_cast<int>(requetes.size()) - 1;
        return reponse ? reponse(image, n) : RecognitionOutcome{};
    }
};

// Records every call; gives the image unchanged (scaled to the right size
// for the Lanczos filter) unless told to fail.
class FauxFiltres final : public vemo::platform::ImageFilters {
public:
    std::vector<std::string> appels;
    std::vector<std::vector<float>> parametres;
    std::vector<std::string> enEchec;
    bool imagesVides = false;  // every filter gives an empty image
    bool sansEncre = false;    // every image examined is blank
    int examens = 0;           // images examined for ink

    std::optional<Image> lanczosScale(const Image& image, float scale, float aspect) override
    {
        if (noter("lanczos", {scale, aspect}))
            return std::nullopt;
        if (imagesVides)
            return Image{};
        return Image::filled(static_cast<int>(std::lround(image.width * scale * aspect)),
                             static_cast<int>(std::lround(image.height * scale)), image.channels, 200);
    }
    std::optional<FilterImage> colourControls(const Image& image, float s, float c, float b) override
    {
        if (noter("couleurs", {s, c, b}))
            return std::nullopt;
        return imagesVides ? FilterImage{} : vemo::platform::toFilterImage(image);
    }
    std::optional<FilterImage> documentEnhance(FilterImage image, float amount) override
    {
        if (noter("document", {amount}))
            return std::nullopt;
        return image;
    }
    bool blank(const Image&) override
    {
        ++examens;
        return sansEncre;
    }
    std::optional<FilterImage> unsharpMask(FilterImage image, float radius, float intensity) override
    {
        if (noter("nettete", {radius, intensity}))
            return std::nullopt;
        return image;
    }

private:
    bool noter(const std::string& nom, std::vector<float> valeurs)
    {
        appels.push_back(nom);
        parametres.push_back(std::move(valeurs));
        return std::find(enEchec.begin(), enEchec.end(), nom) != enEchec.end();
    }
};

// What a fake page holds; rendu gives the bitmap for (scale, width, height).
struct DonneesPage {
    std::string texte;
    vemo::platform::PdfRect crop{0, 0, 595, 842};
    int rotation = 0;
    std::vector<vemo::platform::PdfTextLine> lignes;
    bool rendable = true;
    int* rendus = nullptr;  // counts the renderings when set
    double* derniereEchelle = nullptr;
};

class FauxPage final : public vemo::platform::PdfPage {
public:
    explicit FauxPage(DonneesPage d) : d_(std::move(d)) {}
    std::string text() const override { return d_.texte; }
    vemo::platform::PdfRect cropBox() const override { return d_.crop; }
    int rotation() const override { return d_.rotation; }
    std::vector<vemo::platform::PdfTextLine> textLines() const override { return d_.lignes; }
    std::optional<Image> render(double echelle, int largeur, int hauteur) const override
    {
        if (d_.rendus)
            ++*d_.rendus;
        if (d_.derniereEchelle)
            *d_.derniereEchelle = echelle;
        if (!d_.rendable)
            return std::nullopt;
        return Image::filled(largeur, hauteur, 1, 255);
    }

private:
    DonneesPage d_;
};

// A document of fake pages; a missing page (nullopt) is one it cannot give.
class FauxDocument final : public vemo::platform::PdfDocument {
public:
    std::vector<std::optional<DonneesPage>> pages;
    int pageCount() const override { return static_cast<int>(pages.size()); }
    std::unique_ptr<vemo::platform::PdfPage> page(int i) const override
    {
        if (!pages.at(static_cast<std::size_t>(i)))
            return nullptr;
        return std::make_unique<FauxPage>(*pages[static_cast<std::size_t>(i)]);
    }
};

// The settings, fakes and context of one test.
struct Banc {
    Reglages reglages;
    FauxReconnaisseur reconnaisseur;
    FauxFiltres filtres;
    MotifsDate motifs = MotifsDate::creer();

    Contexte contexte() { return Contexte{reglages, reconnaisseur, filtres, homoglyphes(), motifs}; }
};

}  // namespace pagelens::test
