// Sample documents made by the program itself, for the demo, the tests and
// the benchmarks: PDF pages with a text layer or a scanned picture, pictures
// of text with the defects of real scans, photos with an EXIF orientation.
#pragma once

#include "platform/pagelens/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagelens::echantillons {

// A line of text placed on a page, in points from the page's top-left
// corner (y is the baseline).
struct LigneTexte {
    double x = 0, yBase = 0, taille = 12;
    std::string texte; // UTF-8
    std::string police = "DejaVu Serif";
};

// A picture drawn on a PDF page, in points from the lower-left corner.
struct ImagePlacee {
    vemo::platform::Image image; // grey
    double x = 0, y = 0, largeur = 0, hauteur = 0;
};

struct PageEchantillon {
    double largeur = 595, hauteur = 842;             // the media box, in points
    std::optional<std::vector<double>> boiteRognage; // x0 y0 x1 y1 when it differs
    int rotation = 0;                                // the page's /Rotate
    std::vector<LigneTexte> textes;                  // written as a real text layer (Helvetica)
    std::vector<ImagePlacee> images;
};

// The bytes of a PDF file holding the pages.
std::string ecrirePdf(const std::vector<PageEchantillon>& pages);

// The bytes of a PDF file whose page tree lists itself as its one page.
std::string ecrirePdfArbreEnBoucle();

// The lines drawn in black on white (DejaVu Serif) on a page of the given
// size in points, at dpi, the whole page turned by angle degrees.
vemo::platform::Image dessinerTexte(const std::vector<LigneTexte>& lignes, double largeur, double hauteur, double dpi,
                                    double angle = 0);

// The defects of a poor scan, reproducible from the seed: faded ink on grey
// paper with uneven lighting, specks, and a slight blur.
struct Defauts {
    double encre = 0.0;  // grey level of the ink, 0 black .. 1 white
    double papier = 1.0; // grey level of the paper
    double ombre = 0.0;  // darkening from one corner to the other, 0 .. 1
    double taches = 0.0; // share of pixels turned to specks
    double flou = 0.0;   // blur radius in pixels
    std::uint32_t graine = 1;
    double bruit = 0.0; // standard deviation of the grain added to every pixel, 0 .. 1
};
void degrader(vemo::platform::Image& image, const Defauts& defauts);

// Lines of text cut to fit a width in points at a font size, from
// paragraphs separated by empty lines, page after page.
std::vector<std::vector<LigneTexte>> composerPages(const std::string& texte, double largeurPage, double hauteurPage,
                                                   double taille, double marge,
                                                   const std::string& police = "DejaVu Serif");

// A JPEG file of the image whose EXIF block carries the orientation.
std::string ecrireJpeg(const vemo::platform::Image& image, int orientationExif);

// A TIFF file (grey, uncompressed) and a PNG file (grey, with an "eXIf"
// chunk) of the image whose orientation entry is orientationExif; false
// when the file cannot be written.
bool ecrireTiff(const std::string& chemin, const vemo::platform::Image& image, int orientationExif);
bool ecrirePng(const std::string& chemin, const vemo::platform::Image& image, int orientationExif);

bool ecrireFichier(const std::string& chemin, const std::string& octets);

} // namespace pagelens::echantillons
