// The platform layer on the real libraries: ICU, leptonica, libexif,
// libpng, poppler, tesseract and the image filters.
#include "pagelens/samples/Echantillons.h"
#include "platform/pagelens/ImageFile.h"
#include "platform/pagelens/ImageFilters.h"
#include "platform/pagelens/PdfDocument.h"
#include "platform/pagelens/RegexMatcher.h"
#include "platform/pagelens/TextRecognizer.h"
#include "platform/pagelens/UnicodeText.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace vemo::platform {
namespace {

namespace fs = std::filesystem;
namespace ech = pagelens::echantillons;

struct Dossier {
    vemo::test::TempFolder temporaire;
    const fs::path chemin = temporaire.Path();
    std::string operator/(const std::string& nom) const { return (chemin / nom).string(); }
};

TEST(Regex, IcuSyntaxWithUnicodeClasses)
{
    const auto motif = RegexMatcher::compile(R"(\b\d{1,2}[./-]\d{1,2}[./-]\d{4}\b)");
    ASSERT_TRUE(motif);
    EXPECT_TRUE(motif->search("payé le 03/04/2024."));
    EXPECT_FALSE(motif->search("03/04/20245"));
    EXPECT_TRUE(motif->search("١٢/٠٣/٢٠٢٤"));  // Arabic-Indic digits are digits to ICU
    EXPECT_FALSE(RegexMatcher::compile("(["));
}

TEST(UnicodeText, TrimAndCharacters)
{
    EXPECT_EQ(trimWhitespace(" \t\n\u00a0 mot à mot \r\n\u2028"), "mot à mot");
    EXPECT_EQ(trimWhitespace(" \n "), "");
    EXPECT_EQ(countCharacters("e\u0301t\u00e9"), 3u);
    EXPECT_EQ(countCharacters("🇫🇷!"), 2u);
    EXPECT_EQ(splitCharacters("ae\u0301"), (std::vector<std::string>{"a", "e\u0301"}));
}

TEST(Image, OrientationsTurnTheStoredImageUpright)
{
    // A 3 x 2 image, stored as: 1 2 3 / 4 5 6.
    Image source = Image::filled(3, 2, 1, 0);
    for (int i = 0; i < 6; ++i)
        source.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    struct Cas {
        int orientation, largeur;
        std::vector<std::uint8_t> pixels;
    };
    const Cas cas[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}},
        {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}},
        {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}}, {9, 3, {1, 2, 3, 4, 5, 6}},
    };
    for (const Cas& c : cas) {
        const Image tournee = orientImage(source, c.orientation);
        EXPECT_EQ(tournee.width, c.largeur) << c.orientation;
        EXPECT_EQ(tournee.pixels, c.pixels) << c.orientation;
    }
}

TEST(Image, CropInsideOnly)
{
    const Image image = Image::filled(10, 10, 3, 7);
    EXPECT_TRUE(cropImage(image, 0, 5, 10, 5));
    EXPECT_FALSE(cropImage(image, 0, 6, 10, 5));
    EXPECT_FALSE(cropImage(image, -1, 0, 5, 5));
    EXPECT_FALSE(cropImage(image, 0, 0, 0, 5));
}

TEST(ImageFile, PngRoundTripAndJpegOrientation)
{
    Dossier d;
    Image image = Image::filled(64, 40, 3, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(writePngFile(d / "a.png", image));
    const auto lue = readImageFile(d / "a.png");
    ASSERT_TRUE(lue);
    EXPECT_EQ(lue->image.channels, 3);
    EXPECT_EQ(lue->image.pixels, image.pixels);
    EXPECT_FALSE(lue->orientation);
    EXPECT_EQ(fs::status(d / "a.png").permissions() & fs::perms::owner_read, fs::perms::owner_read);

    ASSERT_TRUE(ech::ecrireFichier(d / "photo.jpg", ech::ecrireJpeg(Image::filled(80, 50, 1, 90), 6)));
    const auto photo = readImageFile(d / "photo.jpg");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->image.width, 80);
    EXPECT_EQ(photo->orientation, 6);
}

// A photo stored turned or mirrored, with the orientation entry that puts it
// right, comes out upright once turned by the orientation the reader gives:
// for every orientation, in every kind of file that carries one.
TEST(ImageFile, EveryOrientationComesOutUprightOnce)
{
    Dossier d;
    // Blocks of 8 x 8 samples in distinct greys: no turn or mirror of it
    // looks like it.
    Image droite = Image::filled(48, 24, 1, 0);
    for (int y = 0; y < droite.height; ++y)
        for (int x = 0; x < droite.width; ++x)
            droite.row(y)[x] = static_cast<std::uint8_t>(10 + 13 * ((y / 8) * 6 + x / 8));
    const auto inverse = [](int o) { return o == 6 ? 8 : o == 8 ? 6 : o; };
    for (const std::string sorte : {"tif", "png", "jpg"})
        for (int o = 1; o <= 8; ++o) {
            const Image stockee = orientImage(droite, inverse(o));
            const std::string chemin = d / ("photo" + std::to_string(o) + "." + sorte);
            if (sorte == "tif")
                ASSERT_TRUE(ech::ecrireTiff(chemin, stockee, o));
            else if (sorte == "png")
                ASSERT_TRUE(ech::ecrirePng(chemin, stockee, o));
            else
                ASSERT_TRUE(ech::ecrireFichier(chemin, ech::ecrireJpeg(stockee, o)));
            const auto lue = readImageFile(chemin);
            ASSERT_TRUE(lue) << sorte << " " << o;
            const Image tournee = orientImage(lue->image, static_cast<int>(lue->orientation.value_or(1)));
            ASSERT_EQ(tournee.width, droite.width) << sorte << " " << o;
            ASSERT_EQ(tournee.height, droite.height) << sorte << " " << o;
            // The middle of each block, where JPEG keeps the grey.
            for (int y = 3; y < droite.height; y += 8)
                for (int x = 3; x < droite.width; x += 8)
                    EXPECT_NEAR(tournee.row(y)[x], droite.row(y)[x], 6) << sorte << " " << o << " at " << x << "," << y;
        }
}

TEST(ImageFile, FailedPngWriteLeavesThePreviousFile)
{
    Dossier d;
    ASSERT_TRUE(ech::ecrireFichier(d / "x.ocr.png", "ancien"));
    EXPECT_FALSE(writePngFile(d / "x.ocr.png", Image{}));
    EXPECT_FALSE(writePngFile(d / "absent/x.ocr.png", Image::filled(4, 4, 1, 0)));
    EXPECT_EQ(vemo::test::ReadWholeFile(d / "x.ocr.png"), "ancien");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin), fs::directory_iterator()), 1);
}

TEST(ImageFile, HostileFilesAreRefused)
{
    Dossier d;
    const std::string signature = "\x89PNG\r\n\x1a\n";
    // IHDR of 100000 x 100000, 8-bit grey, then nothing.
    const std::string ihdr = std::string("\0\0\0\x0dIHDR", 8) +
                             std::string("\0\x01\x86\xa0\0\x01\x86\xa0\x08\0\0\0\0", 13) + std::string("\0\0\0\0", 4);
    const struct {
        const char* nom;
        std::string octets;
    } cas[] = {
        {"vide.png", ""},
        {"entete.png", "\x89PNX\r\n\x1a\n" + std::string(100, 'x')},
        {"geant.png", signature + ihdr},
        {"texte.jpg", "ceci n'est pas une image"},
        {"coupe.jpg", ech::ecrireJpeg(Image::filled(200, 200, 1, 30), 1).substr(0, 300)},
    };
    for (const auto& c : cas) {
        ASSERT_TRUE(ech::ecrireFichier(d / c.nom, c.octets));
        const auto lue = readImageFile(d / c.nom);
        // A cut JPEG may decode partly; it must not crash nor claim another size.
        if (lue)
            EXPECT_EQ(lue->image.width, 200) << c.nom;
        else
            SUCCEED();
    }
    EXPECT_FALSE(readImageFile(d / "geant.png"));
    EXPECT_FALSE(readImageFile(d / "entete.png"));
    EXPECT_FALSE(readImageFile(d / "absent.png"));
}

TEST(ImageFilters, Properties)
{
    const auto filtres = makeImageFilters();
    Image image = Image::filled(100, 60, 3, 200);
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            image.row(y)[x] = 20;
    const auto grande = filtres->lanczosScale(image, 3.0f, 1.0f);
    ASSERT_TRUE(grande);
    EXPECT_EQ(grande->width, 300);
    EXPECT_EQ(grande->height, 180);
    EXPECT_EQ(grande->row(90)[300 * 3 / 2], 20);  // the dark band stays dark
    EXPECT_EQ(grande->row(5)[0], 200);

    const auto gris = filtres->colourControls(image, 0.0f, 1.5f, 0.03f);
    ASSERT_TRUE(gris);
    EXPECT_EQ(gris->channels, 1);
    EXPECT_GT(filterLevel(gris->row(0)[0]), 200);  // light paper gets lighter
    EXPECT_LT(filterLevel(gris->row(30)[0]), 20);  // ink gets darker
    // Nothing is clipped: white paper and faint ink both go past white, and
    // stay apart.
    Image pale = Image::filled(2, 1, 1, 255);
    pale.pixels[1] = 240;
    const auto relevee = filtres->colourControls(pale, 0.0f, 1.5f, 0.03f);
    ASSERT_TRUE(relevee);
    EXPECT_NEAR(filterLevel(relevee->pixels[0]), 255 * 1.295, 0.1);
    EXPECT_NEAR(filterLevel(relevee->pixels[1]), 255 * ((240 / 255.0 - 0.47) * 1.5 + 0.5), 0.1);

    // Paper shaded from 250 down to 150 with ink 40 below it: evened out.
    Image ombre = Image::filled(400, 400, 1, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            ombre.row(y)[x] = static_cast<std::uint8_t>((y % 40 < 4 && x % 20 < 10) ? 40 : 250 - x / 4);
    const auto egalisee = filtres->documentEnhance(toFilterImage(ombre), 1.0f);
    ASSERT_TRUE(egalisee);
    const Image net = renderFilterImage(*egalisee);
    EXPECT_GT(net.row(20)[395], 235);  // the shaded paper is nearly white
    EXPECT_GT(net.row(20)[5], 235);
    EXPECT_LT(net.row(1)[385], 80);  // the ink stays dark

    const auto accentuee = filtres->unsharpMask(toFilterImage(image), 1.5f, 0.7f);
    ASSERT_TRUE(accentuee);
    EXPECT_GT(filterLevel(accentuee->row(19)[0]), 200);  // lighter beside the edge
    EXPECT_LT(filterLevel(accentuee->row(20)[0]), 20);   // darker on it
    EXPECT_FALSE(filtres->lanczosScale(Image{}, 2.0f, 1.0f));
}

// The sharpening works row by row in the image itself; it must give what
// the whole-plane sum gives, on images shorter than its blur as well.
TEST(ImageFilters, UnsharpMaskMatchesTheWholePlaneSum)
{
    const auto filtres = makeImageFilters();
    const double sigma = 1.5;
    const int r = 5;  // three sigmas, rounded up
    std::vector<double> noyau;
    double somme = 0;
    for (int k = -r; k <= r; ++k)
        somme += noyau.emplace_back(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (double& k : noyau)
        k /= somme;
    for (const auto& [w, h, c] : {std::tuple{37, 23, 1}, std::tuple{20, 3, 3}, std::tuple{9, 1, 1}}) {
        Image image = Image::filled(w, h, c, 0);
        std::uint32_t graine = 7;
        for (std::uint8_t& v : image.pixels)
            v = static_cast<std::uint8_t>((graine = graine * 1103515245u + 12345u) >> 24);
        const auto accentuee = filtres->unsharpMask(toFilterImage(image), static_cast<float>(sigma), 0.7f);
        ASSERT_TRUE(accentuee);
        const Image net = renderFilterImage(*accentuee);
        ASSERT_EQ(net.width, w);
        ASSERT_EQ(net.height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c; ++k) {
                    double flou = 0;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx)
                            flou += noyau[dy + r] * noyau[dx + r] *
                                    image.row(std::clamp(y + dy, 0, h - 1))[std::clamp(x + dx, 0, w - 1) * c + k];
                    const double v = image.row(y)[x * c + k];
                    const double attendu = std::clamp(v + 0.7 * (v - flou), 0.0, 255.0);
                    EXPECT_NEAR(net.row(y)[x * c + k], attendu, 1.0) << w << "x" << h << " at " << x << "," << y;
                }
    }
}

// A page scanned about a degree askew comes out of the document enhancer
// with its lines level; a level page is not turned at all.
TEST(ImageFilters, DocumentEnhancerStraightensSkewedLines)
{
    const auto filtres = makeImageFilters();
    // Bars 8 rows high, like lines of text, rising by the given angle.
    const auto page = [](double degres) {
        Image image = Image::filled(1600, 800, 1, 235);
        const double pente = std::tan(degres * std::numbers::pi / 180.0);
        for (int ligne = 0; ligne < 12; ++ligne)
            for (int x = 100; x < 1500; ++x) {
                if (x % 40 >= 34)
                    continue;  // gaps between words
                const int haut = 100 + 50 * ligne - static_cast<int>(std::lround((x - 800) * pente));
                for (int y = haut; y < haut + 8; ++y)
                    image.row(y)[x] = 40;
            }
        return image;
    };
    // The first dark row of the middle bar in a column.
    const auto haut = [](const Image& image, int x) {
        for (int y = 350; y < 450; ++y)
            if (image.row(y)[x] < 128)
                return y;
        return -1;
    };
    for (const double degres : {1.2, -0.9}) {
        const auto droite = filtres->documentEnhance(toFilterImage(page(degres)), 1.0f);
        ASSERT_TRUE(droite);
        ASSERT_EQ(droite->width, 1600);
        ASSERT_EQ(droite->height, 800);
        const Image rendue = renderFilterImage(*droite);
        EXPECT_NEAR(haut(rendue, 200), haut(rendue, 1400), 3) << degres;
    }
    const Image niveau = page(0.0);
    const auto inchangee = filtres->documentEnhance(toFilterImage(niveau), 1.0f);
    ASSERT_TRUE(inchangee);
    const Image rendue = renderFilterImage(*inchangee);
    EXPECT_EQ(haut(rendue, 200), haut(niveau, 200));
    EXPECT_EQ(haut(rendue, 1400), haut(niveau, 1400));
}

// The small dark marks of an image (at most 16 samples darker than 128):
// one sample of each.
std::vector<std::pair<int, int>> petitesMarques(const Image& image)
{
    std::vector<bool> vu(image.pixels.size(), false);
    std::vector<std::pair<int, int>> marques;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.row(y)[x] >= 128 || vu[static_cast<std::size_t>(y) * image.width + x])
                continue;
            std::vector<std::pair<int, int>> pile = {{x, y}};
            vu[static_cast<std::size_t>(y) * image.width + x] = true;
            int aire = 0;
            while (!pile.empty()) {
                const auto [px, py] = pile.back();
                pile.pop_back();
                ++aire;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height)
                            continue;
                        const std::size_t i = static_cast<std::size_t>(ny) * image.width + nx;
                        if (!vu[i] && image.row(ny)[nx] < 128) {
                            vu[i] = true;
                            pile.emplace_back(nx, ny);
                        }
                    }
            }
            if (aire <= 16)
                marques.emplace_back(x, y);
        }
    return marques;
}

// Specks alone on the paper are cleaned away; the full stops, dots and
// accents of the writing, as small, stay beside their letters.
TEST(ImageFilters, DocumentEnhancerCleansSpecksNotFullStops)
{
    const auto filtres = makeImageFilters();
    const std::vector<ech::LigneTexte> lignes = {{40, 60, 10, "Fin. Ici, là-haut ; il y a des îles. Oui !"},
                                                 {40, 90, 11, "Le prix : 1.280,00 euros. Payé le 3.4.2024."},
                                                 {40, 115, 11, "La feuille d'or. Le cuir. Le fer."}};
    const Image page = ech::dessinerTexte(lignes, 360, 130, 200);
    const std::vector<std::pair<int, int>> points = petitesMarques(page);
    ASSERT_GT(points.size(), 5u);
    Image tachee = page;
    const std::pair<int, int> taches[] = {{20, 20}, {700, 40}, {20, 200}, {900, 300}, {500, 128}};
    for (const auto& [x, y] : taches)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                tachee.row(y + dy)[x + dx] = 30;
    const auto nette = filtres->documentEnhance(toFilterImage(tachee), 1.0f);
    ASSERT_TRUE(nette);
    const Image rendue = renderFilterImage(*nette);
    for (const auto& [x, y] : taches)
        EXPECT_GT(rendue.row(y)[x], 200) << x << "," << y;
    for (const auto& [x, y] : points)
        EXPECT_LT(rendue.row(y)[x], 128) << x << "," << y;
}

// Paper alone is blank whatever its shade, lighting and dust; ink is not,
// even a single faint word on a poor scan.
TEST(ImageFilters, BlankPages)
{
    const auto filtres = makeImageFilters();
    const auto scan = [](std::vector<ech::LigneTexte> lignes, const ech::Defauts& defauts) {
        Image image = ech::dessinerTexte(lignes, 595, 842, 200);
        ech::degrader(image, defauts);
        return image;
    };
    const ech::Defauts net{};
    const ech::Defauts mauvais{0.55, 0.8, 0.3, 0.0, 1.2, 3};  // grey ink on grey paper, shaded, blurred
    const ech::Defauts sale{0.0, 0.9, 0.3, 0.00002, 0.8, 5};  // dust
    Image couleur = Image::filled(300, 200, 3, 230);
    couleur.row(100)[150 * 3 + 2] = 40;
    for (int y = 90; y < 110; ++y)
        for (int x = 100; x < 200; ++x)
            couleur.row(y)[x * 3] = 60;  // a red-free stroke: dark in one channel only
    const struct {
        const char* nom;
        Image image;
        bool blanche;
    } cas[] = {
        {"white", Image::filled(1652, 2338, 1, 255), true},
        {"grey paper", Image::filled(1652, 2338, 1, 180), true},
        {"black", Image::filled(400, 400, 1, 0), true},
        {"shaded grey paper", scan({}, mauvais), true},
        {"dusty paper", scan({}, sale), true},
        {"one word", scan({{60, 100, 11, "Oui"}}, net), false},
        {"one faint word on a poor scan", scan({{300, 500, 11, "Non"}}, mauvais), false},
        {"one digit", scan({{60, 100, 11, "1"}}, net), false},
        {"white writing on black", scan({{60, 100, 11, "Blanc"}}, ech::Defauts{1.0, 0.0, 0.0, 0.0, 0.0, 1}), false},
        {"coloured stroke", couleur, false},
        {"empty", Image{}, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(filtres->blank(c.image), c.blanche) << c.nom;
}

struct PdfTest : ::testing::Test {
    Dossier d;
    std::string chemin = d / "doc.pdf";

    std::unique_ptr<PdfDocument> ecrire(const std::vector<ech::PageEchantillon>& pages)
    {
        EXPECT_TRUE(ech::ecrireFichier(chemin, ech::ecrirePdf(pages)));
        return openPdfDocument(chemin);
    }
};

TEST_F(PdfTest, TextLinesInPageSpaceWhateverTheRotation)
{
    for (const int rotation : {0, 90, 180, 270}) {
        ech::PageEchantillon page;
        page.largeur = 400;
        page.hauteur = 300;
        page.boiteRognage = std::vector<double>{20, 10, 380, 290};
        page.rotation = rotation;
        page.textes = {{50, 60, 20, "Ligne du haut"}, {50, 160, 20, "Seconde ligne"}, {50, 185, 20, "Une troisième"},
                       {50, 210, 20, "La dernière"}};
        const auto doc = ecrire({page});
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pageCount(), 1);
        const auto p = doc->page(0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->rotation(), rotation);
        EXPECT_DOUBLE_EQ(p->cropBox().x, 20);
        EXPECT_DOUBLE_EQ(p->cropBox().width, 360);
        EXPECT_NE(p->text().find("Seconde ligne"), std::string::npos);
        const auto lignes = p->textLines();
        ASSERT_EQ(lignes.size(), 4u) << rotation;
        // Reading order, top first, whatever the rotation.
        EXPECT_EQ(lignes[0].text, "Ligne du haut") << rotation;
        EXPECT_EQ(lignes[1].text, "Seconde ligne") << rotation;
        EXPECT_EQ(lignes[2].text, "Une troisième") << rotation;
        EXPECT_EQ(lignes[3].text, "La dernière") << rotation;
        // Baseline 60 points below the top of the media box: y = 240 in PDF space.
        EXPECT_NEAR(lignes[0].bounds.minX(), 50, 1) << rotation;
        EXPECT_GT(lignes[0].bounds.maxY(), 240) << rotation;
        EXPECT_LT(lignes[0].bounds.minY(), 240) << rotation;
        EXPECT_LT(lignes[0].bounds.maxY(), 262) << rotation;
        EXPECT_NEAR(lignes[1].bounds.minY() - lignes[0].bounds.minY(), -100, 1) << rotation;
    }
}

// Words apart on the page are apart in the text, even when the file writes
// them as separate pieces of one line (poppler marks no space after the last
// word of each piece); a word written in two touching pieces stays whole.
TEST_F(PdfTest, PiecesOfOneLineAreSeparatedByTheirGaps)
{
    const struct {
        std::vector<ech::LigneTexte> pieces;
        const char* attendu;
    } cas[] = {
        {{{60, 100, 12, "Nom"}, {160, 100, 12, "Prenom"}, {400, 100, 12, "Ville"}}, "Nom Prenom Ville"},
        {{{60, 100, 12, "--help"}, {110, 100, 12, "display this help"}}, "--help display this help"},
        {{{60, 100, 12, "4"}, {70, 100, 12, "CARD32"}}, "4 CARD32"},
        // "Mot" is 20 points wide at 12 points in Helvetica: the second piece
        // touches it, and the word stays whole.
        {{{60, 100, 12, "Mot"}, {80, 100, 12, "s"}}, "Mots"},
    };
    for (const auto& c : cas) {
        ech::PageEchantillon page;
        page.textes = c.pieces;
        const auto doc = ecrire({page});
        ASSERT_TRUE(doc);
        const auto lignes = doc->page(0)->textLines();
        ASSERT_EQ(lignes.size(), 1u) << c.attendu;
        EXPECT_EQ(lignes[0].text, c.attendu);
    }
}

TEST_F(PdfTest, RenderingIsUprightAndWhite)
{
    ech::PageEchantillon page;
    page.largeur = 200;
    page.hauteur = 100;
    page.rotation = 90;
    Image noir = Image::filled(10, 10, 1, 0);
    page.images = {{noir, 0, 50, 100, 50}};  // the top-left quarter of the page is black
    const auto doc = ecrire({page});
    ASSERT_TRUE(doc);
    const auto rendu = doc->page(0)->render(1.0, 100, 200);
    ASSERT_TRUE(rendu);
    EXPECT_EQ(rendu->channels, 1);
    // Turned a quarter clockwise, the top-left quarter comes to the top right.
    EXPECT_LT(rendu->row(20)[80], 50);
    EXPECT_GT(rendu->row(20)[20], 200);
    EXPECT_GT(rendu->row(180)[80], 200);
    EXPECT_FALSE(doc->page(1));
}

TEST_F(PdfTest, BrokenFilesDoNotOpen)
{
    ech::PageEchantillon page;
    page.textes = {{50, 60, 20, "Ligne"}};
    const std::string pdf = ech::ecrirePdf({page});
    for (const std::string& octets : {std::string(), std::string("%PDF-1.4\n"), std::string("pas un PDF du tout")}) {
        ASSERT_TRUE(ech::ecrireFichier(chemin, octets));
        EXPECT_FALSE(openPdfDocument(chemin));
    }
    EXPECT_FALSE(openPdfDocument(d / "absent.pdf"));
    // A cut file may be repaired by the reader; it must not crash.
    ASSERT_TRUE(ech::ecrireFichier(chemin, pdf.substr(0, pdf.size() / 2)));
    if (const auto doc = openPdfDocument(chemin))
        for (int i = 0; i < doc->pageCount(); ++i)
            if (const auto p = doc->page(i))
                p->render(1.0, 10, 10);
}

TEST(Tesseract, ReadsFrenchWithBoxesFromTheLowerLeft)
{
    const Image page = ech::dessinerTexte({{20, 60, 28, "Bonjour à tous"}}, 400, 200, 150);
    const auto moteur = makeTesseractRecognizer();
    RecognitionRequest requete;
    requete.languages = {"fr-FR", "en-US", "de-DE"};
    requete.usesLanguageCorrection = false;
    const RecognitionOutcome lu = moteur->perform(requete, page);
    ASSERT_FALSE(lu.error) << *lu.error;
    ASSERT_EQ(lu.observations.size(), 1u);
    const TextObservation& o = lu.observations[0];
    ASSERT_FALSE(o.candidates.empty());
    EXPECT_EQ(o.candidates[0].text, "Bonjour à tous");
    EXPECT_GT(o.candidates[0].confidence, 0.5f);
    EXPECT_LE(o.candidates[0].confidence, 1.0f);
    EXPECT_LE(o.candidates.size(), 5u);
    // Baseline 60 of 200 points from the top: the box is in the upper half.
    EXPECT_GT(o.boundingBox.minY(), 0.5);
    EXPECT_LT(o.boundingBox.maxY(), 0.85);
    EXPECT_NEAR(o.boundingBox.minX(), 0.05, 0.02);

    requete.languages = {"xx-YY"};
    EXPECT_TRUE(moteur->perform(requete, page).error);
}

}  // namespace
}  // namespace vemo::platform
