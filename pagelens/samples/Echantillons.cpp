/*
 * Makes sample documents: PDF files assembled by hand, and text drawn into grey images that can be
 * degraded and saved as JPEG, TIFF or PNG with a chosen orientation. composerPages breaks a text
 * into placed lines, in points with the baseline measured from the top; the same lines can be
 * drawn by dessinerTexte or written as real text by ecrirePdf. A drawn image can also be placed on
 * a PDF page, which gives a scanned page without text. The PDF and JPEG writers return the bytes
 * of the file, which ecrireFichier can save, while the TIFF and PNG writers write to a path
 * themselves.
 */
#include "pagelens/samples/Echantillons.h"

#include <allheaders.h>
#include <cairo.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

namespace pagelens::echantillons {
namespace {

// UTF-8 to the WinAnsi bytes of a PDF string, with its special characters escaped.
std::string chainePdf(const std::string& utf8)
{
    std::string octets;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t point = c;
        std::size_t longueur = 1;
        // The leading byte gives the length and the first bits of the code point; each following
        // byte adds six. For "é", bytes C3 A9, point starts at 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        if (c >= 0xF0) {
            point = c & 0x07;
            longueur = 4;
        } else if (c >= 0xE0) {
            point = c & 0x0F;
            longueur = 3;
        } else if (c >= 0xC0) {
            point = c & 0x1F;
            longueur = 2;
        }
        for (std::size_t k = 1; k < longueur && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += longueur;
        // WinAnsi agrees with Unicode below 0x80 and from 0xA0 to 0xFF. The typographic signs
        // between them have their own bytes and are mapped one by one; a character without a
        // mapping becomes "?".
        char octet = '?';
        if (point < 0x80 || (point >= 0xA0 && point <= 0xFF))
            octet = static_cast<char>(point);
        else if (point == 0x0153)
            octet = '\x9c';
        else if (point == 0x0152)
            octet = '\x8c';
        else if (point == 0x20AC)
            octet = '\x80';
        else if (point == 0x2019)
            octet = '\x92';
        else if (point == 0x2013)
            octet = '\x96';
        else if (point == 0x2014)
            octet = '\x97';
        else if (point == 0x2026)
            octet = '\x85';
        // Parentheses delimit a PDF string and the backslash escapes, so each needs a backslash to
        // stand for itself.
        if (octet == '(' || octet == ')' || octet == '\\')
            octets += '\\';
        octets += octet;
    }
    return octets;
}

std::string compresser(const std::vector<std::uint8_t>& donnees)
{
    // compressBound gives the largest size the result can take. compress2 then replaces taille
    // with the real size, and the string is cut to it because its length is what ecrirePdf
    // declares as /Length.
    uLongf taille = compressBound(static_cast<uLong>(donnees.size()));
    std::string sortie(taille, '\0');
    compress2(reinterpret_cast<Bytef*>(sortie.data()), &taille, donnees.data(), static_cast<uLong>(donnees.size()), 6);
    sortie.resize(taille);
    return sortie;
}

std::string nombre(double v)
{
    std::ostringstream s;
    // PDF numbers have no exponent form, so fixed notation is required: 595.25 is written
    // 595.250000.
    s.precision(6);
    s << std::fixed << v;
    return s.str();
}

// The file of the objects (numbered from 1, in order), with its table of
// cross-references and its trailer naming the catalogue.
std::string fichierPdf(const std::vector<std::string>& objets, int catalogue)
{
    // The comment line of bytes above 127 is the customary sign that the file is binary, so that
    // tools do not treat it as text.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < objets.size(); ++k) {
        // Taken before the object is appended, since the table must point at the first byte of "N
        // 0 obj".
        positions.push_back(pdf.size());
        pdf += std::to_string(k + 1) + " 0 obj\n" + objets[k] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Object 0 is the head of the free list and not one of objets, hence the count plus one here
    // and in /Size.
    pdf += "xref\n0 " + std::to_string(objets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t p : positions) {
        char entree[32];
        // Readers find an entry by its rank, so each must take exactly 20 bytes: 10 digits, a
        // space, 5 digits, a space, the letter, a space and the line feed.
        std::snprintf(entree, sizeof entree, "%010zu 00000 n \n", p);
        pdf += entree;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objets.size() + 1) + " /Root " + std::to_string(catalogue) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Appends objects in turn, the place in the list fixing the number, and leaves the offsets to
// fichierPdf. A page and the page tree name each other, so the number of the tree is reserved
// first and its body filled in after the loop. For each page the images come first, then the
// content stream, then the page object that refers to them.
std::string ecrirePdf(const std::vector<PageEchantillon>& pages)
{
    std::vector<std::string> objets; // objets[k] is object k + 1
    const auto ajouter = [&](std::string corps) {
        objets.push_back(std::move(corps));
        return static_cast<int>(objets.size());
    };
    const int police = ajouter("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int racinePages = ajouter(""); // filled once the pages are known
    std::vector<int> feuilles;
    for (const PageEchantillon& page : pages) {
        std::string contenu;
        std::string ressources = "/Font << /F1 " + std::to_string(police) + " 0 R >>";
        std::string xobjets;
        for (std::size_t i = 0; i < page.images.size(); ++i) {
            const ImagePlacee& placee = page.images[i];
            // The dictionary is left open after /Length because the size is known only once the
            // pixels are compressed; the next lines complete it at index image - 1, one below the
            // object number.
            const int image = ajouter("<< /Type /XObject /Subtype /Image /Width " + std::to_string(placee.image.width) +
                                      " /Height " + std::to_string(placee.image.height) +
                                      " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length ");
            const std::string donnees = compresser(vemo::platform::toGrey(placee.image).pixels);
            objets[image - 1] += std::to_string(donnees.size()) + " >>\nstream\n" + donnees + "\nendstream";
            xobjets += " /Im" + std::to_string(i) + " " + std::to_string(image) + " 0 R";
            // PDF draws an image in a unit square, so the matrix scales it to its size in points
            // and moves it to x, y. Here y counts from the bottom of the page, unlike the yBase of
            // text lines. The q and Q pair keeps the matrix from reaching what follows.
            contenu += "q " + nombre(placee.largeur) + " 0 0 " + nombre(placee.hauteur) + " " + nombre(placee.x) + " " +
                       nombre(placee.y) + " cm /Im" + std::to_string(i) + " Do Q\n";
        }
        if (!xobjets.empty())
            ressources += " /XObject <<" + xobjets + " >>";
        // Text is written after the images and so lies over them. The baseline is turned to PDF's
        // upward axis: yBase 100 on a page 842 high gives 742.
        for (const LigneTexte& ligne : page.textes)
            contenu += "BT /F1 " + nombre(ligne.taille) + " Tf " + nombre(ligne.x) + " " +
                       nombre(page.hauteur - ligne.yBase) + " Td (" + chainePdf(ligne.texte) + ") Tj ET\n";
        const int flux =
            ajouter("<< /Length " + std::to_string(contenu.size()) + " >>\nstream\n" + contenu + "endstream");
        std::string feuille = "<< /Type /Page /Parent " + std::to_string(racinePages) + " 0 R /MediaBox [0 0 " +
                              nombre(page.largeur) + " " + nombre(page.hauteur) + "]";
        // A crop box that does not have exactly four numbers is left out, and the page then shows
        // its whole media box.
        if (page.boiteRognage && page.boiteRognage->size() == 4) {
            feuille += " /CropBox [";
            for (double v : *page.boiteRognage)
                feuille += nombre(v) + " ";
            feuille += "]";
        }
        if (page.rotation != 0)
            feuille += " /Rotate " + std::to_string(page.rotation);
        feuille += " /Resources << " + ressources + " >> /Contents " + std::to_string(flux) + " 0 R >>";
        feuilles.push_back(ajouter(feuille));
    }
    std::string enfants;
    for (int f : feuilles)
        enfants += std::to_string(f) + " 0 R ";
    // Must come after the loop, when the page numbers are known; until then this object has an
    // empty body.
    objets[racinePages - 1] =
        "<< /Type /Pages /Kids [" + enfants + "] /Count " + std::to_string(feuilles.size()) + " >>";
    const int catalogue = ajouter("<< /Type /Catalog /Pages " + std::to_string(racinePages) + " 0 R >>");
    return fichierPdf(objets, catalogue);
}

// The page tree has itself as its only child and declares one page, though the file holds no page
// object. It exercises a reader's handling of a cycle.
std::string ecrirePdfArbreEnBoucle()
{
    return fichierPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}, 1);
}

vemo::platform::Image dessinerTexte(const std::vector<LigneTexte>& lignes, double largeur, double hauteur, double dpi,
                                    double angle)
{
    // Sizes come in points, 72 to the inch: a width of 595 at 300 dpi gives 2479 pixels. The
    // result is at least one pixel each way.
    const double echelle = dpi / 72.0;
    const int w = std::max(1, static_cast<int>(std::lround(largeur * echelle)));
    const int h = std::max(1, static_cast<int>(std::lround(hauteur * echelle)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Cairo applies the latest transformation to the coordinates first: points are scaled to
    // pixels, shifted so that the centre is the origin, turned, then shifted back. The angle is in
    // degrees and turns clockwise when positive, since y points down. The white was painted before
    // all this, so the corners stay covered.
    cairo_translate(cr, w / 2.0, h / 2.0);
    cairo_rotate(cr, angle * std::numbers::pi / 180.0);
    cairo_translate(cr, -w / 2.0, -h / 2.0);
    cairo_scale(cr, echelle, echelle);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const LigneTexte& ligne : lignes) {
        cairo_select_font_face(cr, ligne.police.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, ligne.taille);
        cairo_move_to(cr, ligne.x, ligne.yBase);
        cairo_show_text(cr, ligne.texte.c_str());
    }
    // Cairo may still hold pending drawing, so the flush must come before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    vemo::platform::Image image = vemo::platform::Image::filled(w, h, 1, 255);
    const unsigned char* donnees = cairo_image_surface_get_data(surface);
    const int pas = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row is found through
        // it. A pixel is a native 32-bit integer, so the shifts below work in either byte order.
        const auto* rangee = reinterpret_cast<const std::uint32_t*>(donnees + static_cast<std::size_t>(y) * pas);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = rangee[x];
            image.row(y)[x] = static_cast<std::uint8_t>((((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

// Works in place, in a fixed order: blur, then paper, shadow and ink levels, then grain and spots,
// so the grain itself stays sharp. It treats a row as one byte per pixel, the single-channel form
// dessinerTexte gives. Grain and spots draw from the same seeded generator, so turning one on
// changes the values the other receives.
void degrader(vemo::platform::Image& image, const Defauts& d)
{
    std::mt19937 hasard(d.graine);
    std::uniform_real_distribution<double> uniforme(0.0, 1.0);
    // A normal distribution needs a positive deviation; the 1.0 only satisfies that, as nothing is
    // drawn from it when bruit is 0.
    std::normal_distribution<double> grain(0.0, d.bruit > 0 ? d.bruit : 1.0);
    if (d.flou > 0) {
        // A box blur, three passes, close to a Gaussian of that radius; one
        // pass only for a radius under half a pixel.
        const int r = std::max(1, static_cast<int>(std::lround(d.flou)));
        const int passes = d.flou < 0.5 ? 1 : 3;
        // Each direction needs a separate destination, or pixels already averaged would feed their
        // neighbours: rows go from image to copie, columns from copie back to image, ready for the
        // next pass.
        vemo::platform::Image copie = image;
        for (int passe = 0; passe < passes; ++passe) {
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    int somme = 0, n = 0;
                    for (int k = -r; k <= r; ++k) {
                        // Beyond the border the edge pixel is repeated, so each average has 2r + 1
                        // terms and the borders do not darken.
                        const int xx = std::clamp(x + k, 0, image.width - 1);
                        somme += image.row(y)[xx];
                        ++n;
                    }
                    copie.row(y)[x] = static_cast<std::uint8_t>(somme / n);
                }
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    int somme = 0, n = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int yy = std::clamp(y + k, 0, image.height - 1);
                        somme += copie.row(yy)[x];
                        ++n;
                    }
                    image.row(y)[x] = static_cast<std::uint8_t>(somme / n);
                }
        }
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t& v = image.row(y)[x];
            const double encre = 1.0 - v / 255.0; // 1 where fully inked
            // The shadow deepens towards the lower right corner. With papier 0.9 and ombre 0.2,
            // the middle of the image gets 0.9 * (1 - 0.2 * 0.5) = 0.81.
            const double papier = d.papier * (1.0 - d.ombre * (0.5 * x / image.width + 0.5 * y / image.height));
            // Blends by the amount of ink: 0 gives the paper level, 1 gives d.encre, and the grey
            // edges of letters fall between.
            double g = papier + encre * (d.encre - papier);
            if (d.bruit > 0)
                g += grain(hasard);
            // A spot replaces the pixel outright, half the time with the ink level and otherwise
            // with pure white.
            if (d.taches > 0 && uniforme(hasard) < d.taches)
                g = uniforme(hasard) < 0.5 ? d.encre : 1.0;
            // Grain can push g out of range, so it is clamped before rounding; 1.0 gives 255.5,
            // which truncates to 255.
            v = static_cast<std::uint8_t>(std::clamp(g, 0.0, 1.0) * 255.0 + 0.5);
        }
}

std::vector<std::vector<LigneTexte>> composerPages(const std::string& texte, double largeurPage, double hauteurPage,
                                                   double taille, double marge, const std::string& police)
{
    // Nothing is drawn on this single pixel: the surface exists only because cairo needs one to
    // measure text. The font and size must match those stored in the lines, or the line breaks
    // would not fit the drawing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, police.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, taille);
    const auto mesure = [&](const std::string& s) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        return e.x_advance;
    };
    const double interligne = taille * 1.45;
    const double utile = largeurPage - 2 * marge;
    std::vector<std::vector<LigneTexte>> pages(1);
    double y = marge + taille;
    // Places one line at the current baseline, after opening a new page if that baseline is below
    // the bottom margin. An empty line adds nothing but still moves down. With taille 10, marge 50
    // and a height of 200, baselines run from 60 by steps of 14.5 to 147; the next, 161.5, passes
    // 150 and starts a page.
    const auto poser = [&](const std::string& ligne) {
        if (y > hauteurPage - marge) {
            pages.emplace_back();
            y = marge + taille;
        }
        if (!ligne.empty())
            pages.back().push_back({marge, y, taille, ligne, police});
        y += interligne;
    };
    std::istringstream entree(texte);
    std::string rangee, courante;
    while (std::getline(entree, rangee)) {
        // A blank row ends the paragraph, so the pending line is placed before the gap. Other rows
        // run on into each other, because courante carries over from one to the next.
        if (rangee.find_first_not_of(" \t\r") == std::string::npos) {
            if (!courante.empty())
                poser(courante);
            courante.clear();
            poser(""); // a blank line between paragraphs
            continue;
        }
        std::istringstream mots(rangee);
        std::string mot;
        while (mots >> mot) {
            const std::string essai = courante.empty() ? mot : courante + " " + mot;
            // A word wider than the usable width is not split: it takes a line of its own and runs
            // past the margin.
            if (!courante.empty() && mesure(essai) > utile) {
                poser(courante);
                courante = mot;
            } else {
                courante = essai;
            }
        }
    }
    // A text that does not end with a blank row still has its last line pending.
    if (!courante.empty())
        poser(courante);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Blank rows at the end may have opened pages that hold no line. One page is kept in any case,
    // so an empty text gives a single empty page.
    while (pages.size() > 1 && pages.back().empty())
        pages.pop_back();
    return pages;
}

namespace {

// The EXIF block of one entry, the orientation, in little-endian order.
std::string blocExif(int orientationExif)
{
    // The explicit lengths matter: built from the literals alone, the strings would stop at the
    // first zero byte. Only the low byte of the orientation is stored.
    return std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) + std::string("\x12\x01\x03\0\x01\0\0\0", 8) +
           std::string(1, static_cast<char>(orientationExif)) + std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
}

} // namespace

// Encodes the grey image with Leptonica, then inserts the EXIF segment right after the two-byte
// marker that opens a JPEG, ahead of the other segments.
std::string ecrireJpeg(const vemo::platform::Image& image, int orientationExif)
{
    const vemo::platform::Image gris = vemo::platform::toGrey(image);
    PIX* pix = pixCreate(gris.width, gris.height, 8);
    // Leptonica packs pixels into 32-bit words, so they are set one by one instead of copying rows
    // of bytes.
    for (int y = 0; y < gris.height; ++y)
        for (int x = 0; x < gris.width; ++x)
            pixSetPixel(pix, x, y, gris.row(y)[x]);
    l_uint8* donnees = nullptr;
    size_t taille = 0;
    pixWriteMemJpeg(&donnees, &taille, pix, 90, 0);
    pixDestroy(&pix);
    // The bytes are copied before the buffer is released, and Leptonica's own function frees what
    // Leptonica allocated.
    std::string jpeg(reinterpret_cast<const char*>(donnees), taille);
    lept_free(donnees);
    // APP1 "Exif": a little-endian TIFF header and one entry, the orientation.
    const std::string exif = std::string("Exif\0\0", 6) + blocExif(orientationExif);
    // The length, high byte first, counts its own two bytes but not the marker: 32 bytes of data
    // give 34.
    const std::size_t longueur = exif.size() + 2;
    const std::string segment =
        std::string("\xff\xe1", 2) + static_cast<char>(longueur >> 8) + static_cast<char>(longueur & 0xff) + exif;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

bool ecrireTiff(const std::string& chemin, const vemo::platform::Image& image, int orientationExif)
{
    const vemo::platform::Image gris = vemo::platform::toGrey(image);
    TIFF* tiff = TIFFOpen(chemin.c_str(), "w");
    if (tiff == nullptr)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(gris.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(gris.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Puts the whole image in a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(gris.height));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(orientationExif));
    bool ok = true;
    // Stops at the first row that fails, but the file is closed in either case. The cast is there
    // because libtiff takes a non-const buffer.
    for (int y = 0; y < gris.height && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(gris.row(y)), static_cast<std::uint32_t>(y), 0) == 1;
    TIFFClose(tiff);
    return ok;
}

bool ecrirePng(const std::string& chemin, const vemo::platform::Image& image, int orientationExif)
{
    const vemo::platform::Image gris = vemo::platform::toGrey(image);
    std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
    if (fichier == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fichier);
        return false;
    }
    png_init_io(png, fichier);
    png_set_IHDR(png, info, static_cast<png_uint_32>(gris.width), static_cast<png_uint_32>(gris.height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG takes the bare block, without the "Exif" prefix the JPEG segment carries. It must be set
    // before png_write_info, which writes the chunks that precede the pixels.
    std::string exif = blocExif(orientationExif);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
    png_write_info(png, info);
    for (int y = 0; y < gris.height; ++y)
        png_write_row(png, gris.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides success.
    return std::fclose(fichier) == 0;
}

bool ecrireFichier(const std::string& chemin, const std::string& octets)
{
    std::ofstream sortie(chemin, std::ios::binary | std::ios::trunc);
    sortie.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    // A failed open or write leaves the stream in error, so this one test after the flush covers
    // all three steps.
    return static_cast<bool>(sortie.flush());
}

} // namespace pagelens::echantillons
