// The installed program on files made here, with the real libraries.
#include "pagelens/samples/Echantillons.h"
#include "platform/pagelens/Image.h"
#include "platform/pagelens/ImageFile.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
namespace ech = pagelens::echantillons;
using vemo::platform::Image;
using vemo::test::ReadWholeFile;

struct Execution {
    int code = -1;
    std::string sortie, erreurs;
};

std::string entreApostrophes(const std::string& s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The edit distance between two texts, byte by byte.
std::size_t ecart(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> avant(b.size() + 1), ligne(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        avant[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        ligne[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            ligne[j] = std::min({avant[j] + 1, ligne[j - 1] + 1, avant[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(avant, ligne);
    }
    return avant[b.size()];
}

class BoutEnBout : public ::testing::Test {
protected:
    vemo::test::TempFolder temporaire;
    const fs::path dossier = temporaire.Path();

    std::string chemin(const std::string& nom) const { return (dossier / nom).string(); }

    void ecrire(const std::string& nom, const std::string& octets) const
    {
        ASSERT_TRUE(ech::ecrireFichier(chemin(nom), octets));
    }

    // Runs the program with args, and with the environment variables of
    // environnement (name, value) besides its own.
    Execution lancer(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& environnement = {}) const
    {
        // The program's own leak check, when it is built with it, is told
        // about fontconfig's caches (see SuppressionsFuites.cpp).
        ech::ecrireFichier(chemin("fuites.supp"), "leak:libfontconfig.so\n");
        std::string commande =
            "LSAN_OPTIONS=print_suppressions=0:suppressions=" + entreApostrophes(chemin("fuites.supp")) + " ";
        for (const auto& [nom, valeur] : environnement)
            commande += nom + "=" + entreApostrophes(valeur) + " ";
        commande += entreApostrophes(PAGELENS_EXE);
        for (const std::string& a : args)
            commande += " " + entreApostrophes(a);
        commande += " >" + entreApostrophes(chemin("stdout")) + " 2>" + entreApostrophes(chemin("stderr"));
        const int statut = std::system(commande.c_str());
        Execution e;
        e.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        e.sortie = ReadWholeFile(chemin("stdout"));
        e.erreurs = ReadWholeFile(chemin("stderr"));
        return e;
    }

    // A page whose only text is a picture of these lines.
    static ech::PageEchantillon pageScannee(const std::vector<ech::LigneTexte>& lignes, double largeur = 420,
                                            double hauteur = 200)
    {
        ech::PageEchantillon page;
        page.largeur = largeur;
        page.hauteur = hauteur;
        page.images = {{ech::dessinerTexte(lignes, largeur, hauteur, 200), 0, 0, largeur, hauteur}};
        return page;
    }
};

TEST_F(BoutEnBout, TextLayerIsKept)
{
    ech::PageEchantillon page;
    page.largeur = 420;
    page.hauteur = 200;
    page.textes = {{40, 60, 14, "Facture du 12/03/2024"}, {40, 100, 14, "Total à payer : 216,00 €"}};
    ecrire("couche.pdf", ech::ecrirePdf({page}));
    const Execution brut = lancer({chemin("couche.pdf")});
    EXPECT_EQ(brut.code, 0) << brut.erreurs;
    EXPECT_EQ(brut.sortie, "Facture du 12/03/2024\nTotal à payer : 216,00 €\n");
    EXPECT_EQ(brut.erreurs, "");

    const Execution json = lancer({chemin("couche.pdf"), "--json"});
    ASSERT_EQ(json.code, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.sortie);
    ASSERT_EQ(doc["lignes"].size(), 2u);
    EXPECT_EQ(doc["lignes"][0]["confiance"], 1.0);
    EXPECT_NEAR(doc["lignes"][0]["x"].get<double>(), 40.0 / 420, 0.01);
    // Baseline 60 points below the top: the line's bottom edge is near 140 / 200 up.
    EXPECT_NEAR(doc["lignes"][0]["y"].get<double>(), 140.0 / 200, 0.03);
}

TEST_F(BoutEnBout, ShortTextLayerGoesToRecognition)
{
    ech::PageEchantillon page = pageScannee({{40, 80, 18, "Livraison prévue demain"}});
    page.textes = {{300, 180, 8, "Réf. 42"}};  // under 20 characters
    ecrire("court.pdf", ech::ecrirePdf({page}));
    const Execution e = lancer({chemin("court.pdf"), "--debug"});
    EXPECT_EQ(e.code, 0) << e.erreurs;
    EXPECT_NE(e.sortie.find("Livraison prévue demain"), std::string::npos) << e.sortie;
    EXPECT_TRUE(fs::exists(chemin("court.p1.ocr.png")));
}

TEST_F(BoutEnBout, RotatedPageKeepsItsTextLayer)
{
    ech::PageEchantillon page;
    page.largeur = 420;
    page.hauteur = 200;
    page.rotation = 90;
    page.textes = {{40, 60, 14, "Une page tournée d'un quart de tour"}, {40, 100, 14, "Deuxième ligne"}};
    ecrire("tourne.pdf", ech::ecrirePdf({page}));
    const Execution e = lancer({chemin("tourne.pdf"), "--json"});
    ASSERT_EQ(e.code, 0) << e.erreurs;
    const nlohmann::json doc = nlohmann::json::parse(e.sortie);
    ASSERT_EQ(doc["lignes"].size(), 2u);
    EXPECT_EQ(doc["lignes"][0]["texte"], "Une page tournée d'un quart de tour");
    // In the page's own unrotated space.
    EXPECT_NEAR(doc["lignes"][0]["x"].get<double>(), 40.0 / 420, 0.01);
}

TEST_F(BoutEnBout, PhotoIsTurnedByItsExifOrientation)
{
    // Stored turned a quarter anticlockwise; orientation 6 says to turn it back.
    const Image droite = ech::dessinerTexte({{30, 70, 22, "Carte postale"}}, 300, 110, 200);
    ecrire("photo.jpg", ech::ecrireJpeg(vemo::platform::orientImage(droite, 8), 6));
    const Execution e = lancer({chemin("photo.jpg")});
    EXPECT_EQ(e.code, 0) << e.erreurs;
    EXPECT_EQ(e.sortie, "Carte postale\n");
}

// Ink faded to a light grey on white paper, as on an old receipt, is read at
// least as well as the bare reading reads it: the raised contrast of the
// preprocessing must not turn it into paper.
TEST_F(BoutEnBout, FaintInkIsReadAsWellAsWithoutPreprocessing)
{
    const std::string attendu = "Boulangerie du Marché\nTotal TTC 8,45 EUR\n";
    for (const int encre : {210, 225, 240}) {
        Image recu = ech::dessinerTexte({{20, 40, 16, "Boulangerie du Marché"}, {20, 75, 16, "Total TTC 8,45 EUR"}},
                                        300, 100, 200);
        ech::degrader(recu, ech::Defauts{encre / 255.0, 1.0});
        const std::string nom = "recu" + std::to_string(encre) + ".png";
        ASSERT_TRUE(vemo::platform::writePngFile(chemin(nom), recu));
        const Execution brut = lancer({chemin(nom), "--brut"});
        ASSERT_EQ(brut.code, 0) << brut.erreurs;
        ASSERT_NE(brut.sortie, "\n") << encre;
        const Execution lu = lancer({chemin(nom)});
        ASSERT_EQ(lu.code, 0) << lu.erreurs;
        EXPECT_LE(ecart(lu.sortie, attendu), ecart(brut.sortie, attendu))
            << "ink " << encre << ":\n" << lu.sortie << "bare:\n" << brut.sortie;
    }
}

// A TIFF photo is turned upright once, whatever its orientation tag says,
// also when it exchanges width and height.
TEST_F(BoutEnBout, TiffPhotoIsUprightInEveryOrientation)
{
    const Image droite = ech::dessinerTexte({{30, 70, 22, "Carte postale"}}, 300, 110, 200);
    for (int o = 1; o <= 8; ++o) {
        const int inverse = o == 6 ? 8 : o == 8 ? 6 : o;
        const std::string nom = "photo" + std::to_string(o) + ".tif";
        ASSERT_TRUE(ech::ecrireTiff(chemin(nom), vemo::platform::orientImage(droite, inverse), o));
        const Execution e = lancer({chemin(nom)});
        EXPECT_EQ(e.code, 0) << o << ": " << e.erreurs;
        EXPECT_EQ(e.erreurs, "") << o;
        EXPECT_EQ(e.sortie, "Carte postale\n") << o;
    }
}

// Without its recognition data the engine cannot read: one line in French
// on standard error for an image, one warning a page for a PDF, and none
// of the engine's own messages.
TEST_F(BoutEnBout, MissingRecognitionDataIsSaidInFrench)
{
    fs::create_directories(dossier / "sansdonnees");
    const std::vector<std::pair<std::string, std::string>> sansDonnees = {{"TESSDATA_PREFIX", chemin("sansdonnees")}};
    const Image texte = ech::dessinerTexte({{30, 70, 22, "Carte postale"}}, 300, 110, 200);
    ASSERT_TRUE(vemo::platform::writePngFile(chemin("carte.png"), texte));
    ecrire("carte.pdf", ech::ecrirePdf({pageScannee({{30, 70, 22, "Carte postale"}}, 300, 110)}));
    const std::string message = "impossible de charger les données de reconnaissance « fra+eng+deu »\n";
    const Execution image = lancer({chemin("carte.png")}, sansDonnees);
    EXPECT_EQ(image.code, 3);
    EXPECT_EQ(image.erreurs, "Erreur: " + message);
    EXPECT_EQ(image.sortie, "");
    const Execution pdf = lancer({chemin("carte.pdf")}, sansDonnees);
    EXPECT_EQ(pdf.code, 3);
    EXPECT_EQ(pdf.erreurs, "Page 1 : " + message + "Erreur: aucune page lisible\n");
    EXPECT_EQ(pdf.sortie, "");
}

TEST_F(BoutEnBout, EmptyResults)
{
    ecrire("petit.png", "");
    ASSERT_TRUE(vemo::platform::Image::filled(40, 20, 1, 255).width == 40);
    // A real 40 x 20 PNG, through the debug writer's encoder.
    ASSERT_TRUE(ech::ecrireFichier(chemin("petit.png"), ""));
    fs::remove(chemin("petit.png"));
    ASSERT_TRUE(ech::ecrireFichier(chemin("petit.jpg"), ech::ecrireJpeg(Image::filled(40, 20, 1, 255), 1)));
    ecrire("vide.pdf", ech::ecrirePdf({}));
    for (const char* nom : {"petit.jpg", "vide.pdf"}) {
        const Execution brut = lancer({chemin(nom)});
        EXPECT_EQ(brut.code, 0) << nom << brut.erreurs;
        EXPECT_EQ(brut.sortie, "\n") << nom;
        const Execution json = lancer({chemin(nom), "--json"});
        EXPECT_EQ(json.code, 0) << nom;
        EXPECT_EQ(json.sortie, "{\"lignes\":[]}\n") << nom;
    }
}

TEST_F(BoutEnBout, BrokenFiles)
{
    ech::PageEchantillon page;
    page.textes = {{50, 60, 20, "Ligne d'un document coupé en deux"}};
    const std::string pdf = ech::ecrirePdf({page});
    ecrire("tronque.pdf", pdf.substr(0, 40));
    ecrire("texte.pdf", "Ceci n'est pas un PDF.");
    ecrire("entete.png", "\x89PNX\r\n\x1a\n" + std::string(64, '\0'));
    ecrire("geant.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                            std::string("\0\x01\x86\xa0\0\x01\x86\xa0\x08\0\0\0\0", 13) + std::string(4, '\0'));
    // A PNG cut inside its image data, and a JPEG whose image data is gone
    // (its header, then the end marker): the decoders' own messages stay quiet.
    ASSERT_TRUE(
        vemo::platform::writePngFile(chemin("entier.png"), ech::dessinerTexte({{20, 40, 20, "Coupé"}}, 200, 100, 72)));
    const std::string png = ReadWholeFile(chemin("entier.png"));
    ASSERT_GT(png.size(), 200u);
    ecrire("coupe.png", png.substr(0, png.size() - 60));
    const std::string jpeg = ech::ecrireJpeg(Image::filled(200, 100, 1, 30), 1);
    const std::size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ecrire("sansdonnees.jpg", jpeg.substr(0, scan) + "\xFF\xD9");
    ecrire("coupe.jpg", jpeg.substr(0, scan + 40));
    struct Cas {
        const char* nom;
        int code;
        const char* message;
    };
    const Cas cas[] = {
        {"coupe.png", 2, "Erreur: image illisible\n"},  {"sansdonnees.jpg", 2, "Erreur: image illisible\n"},
        {"coupe.jpg", 2, "Erreur: image illisible\n"},  {"tronque.pdf", 2, "Erreur: PDF illisible\n"},
        {"texte.pdf", 2, "Erreur: PDF illisible\n"},    {"absent.pdf", 2, "Erreur: PDF illisible\n"},
        {"entete.png", 2, "Erreur: image illisible\n"}, {"geant.png", 2, "Erreur: image illisible\n"},
        {"absent", 2, "Erreur: image illisible\n"},
    };
    for (const Cas& c : cas) {
        const Execution e = lancer({chemin(c.nom), "--json"});
        EXPECT_EQ(e.code, c.code) << c.nom;
        EXPECT_EQ(e.erreurs, c.message) << c.nom;
        EXPECT_EQ(e.sortie, "") << c.nom;
    }
    // Cut in the middle, the reader may repair the file or not: never a crash.
    ecrire("moitie.pdf", pdf.substr(0, pdf.size() / 2));
    const Execution e = lancer({chemin("moitie.pdf")});
    EXPECT_TRUE(e.code == 0 || e.code == 2 || e.code == 3) << e.code << e.erreurs;
}

TEST_F(BoutEnBout, EveryPageFailingExitsWithThree)
{
    // Pages whose crop box is empty cannot be rendered.
    ech::PageEchantillon page;
    page.boiteRognage = std::vector<double>{100, 100, 100.1, 100.1};
    ecrire("vides.pdf", ech::ecrirePdf({page, page}));
    const Execution e = lancer({chemin("vides.pdf")});
    EXPECT_EQ(e.code, 3) << e.erreurs;
    EXPECT_EQ(e.erreurs, "Page 1 : rendu impossible\nPage 2 : rendu impossible\nErreur: aucune page lisible\n");
    EXPECT_EQ(e.sortie, "");

    // A page tree that lists itself: the document counts a page it never gives.
    ecrire("boucle.pdf", ech::ecrirePdfArbreEnBoucle());
    const Execution boucle = lancer({chemin("boucle.pdf")});
    EXPECT_EQ(boucle.code, 3);
    EXPECT_EQ(boucle.erreurs, "Erreur: aucune page lisible\n");
    EXPECT_EQ(boucle.sortie, "");
}

TEST_F(BoutEnBout, UsageAndPageLimit)
{
    const Execution usage = lancer({});
    EXPECT_EQ(usage.code, 1);
    EXPECT_EQ(usage.erreurs, "Usage: pagelens <chemin> [--pages N] [--json] [--brut] [--debug] [--force-ocr]\n");
    EXPECT_EQ(usage.sortie, "");

    std::vector<ech::PageEchantillon> pages;
    for (const char* t : {"Première page du document", "Deuxième page du document", "Troisième page du document"}) {
        ech::PageEchantillon p;
        p.largeur = 300;
        p.hauteur = 100;
        p.textes = {{20, 50, 12, t}};
        pages.push_back(p);
    }
    ecrire("trois.PDF", ech::ecrirePdf(pages));
    const Execution deux = lancer({chemin("trois.PDF"), "--pages", "2"});
    EXPECT_EQ(deux.code, 0) << deux.erreurs;
    EXPECT_EQ(deux.sortie, "Première page du document\nDeuxième page du document\n");
}

}  // namespace
