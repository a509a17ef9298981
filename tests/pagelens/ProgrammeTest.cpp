/*
 * Runs the whole program on fakes and checks its exit code, its output and its error text. A test
 * sets the fake recogniser, filters, document or image held by the fixture, calls lancer with the
 * command-line words, then reads back what the run left there. The codes seen are 0 for success, 1
 * for a missing path, 2 for input that can't be read or prepared, and 3 when an image's
 * recognition fails or a document that counts pages gives no readable one. The fakes outlive a
 * run, so tests that run several times clear the records they count.
 */
#include "Faux.h"

#include "pagelens/Programme.h"
#include "tests/support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace pagelens::test {
namespace {

namespace fs = std::filesystem;

// One run of the program on fakes, in a temporary folder of its own.
struct ProgrammeTest : ::testing::Test {
    FauxReconnaisseur reconnaisseur;
    FauxFiltres filtres;
    std::optional<FauxDocument> document;               // what ouvrirPdf gives
    std::optional<vemo::platform::DecodedImage> image;  // what lireImage gives
    // These grow from one run to the next, unlike sortie and erreurs, which each run replaces.
    std::vector<std::string> ouverts, lus;
    vemo::test::TempFolder temporaire;
    // Must stay declared after temporaire, since members are initialised in the order of their
    // declaration and this one reads the folder's path.
    const fs::path dossier = temporaire.Path();
    std::string sortie, erreurs;

    std::string chemin(const std::string& nom) const { return (dossier / nom).string(); }

    // Puts the program name in front, as in a real argument list, so tests pass only the words
    // that follow it. The two lambdas stand for opening a PDF and reading an image; they note the
    // path they were asked for before answering, so even a failed opening is recorded.
    int lancer(std::vector<std::string> args)
    {
        args.insert(args.begin(), "pagelens");
        Services services{reconnaisseur, filtres,
                          [this](const std::string& c) -> std::unique_ptr<vemo::platform::PdfDocument> {
                              ouverts.push_back(c);
                              if (!document)
                                  return nullptr;
                              // Each run gets its own copy, so the same document can be opened
                              // again by a later run. Counters that pages reach through pointers,
                              // such as rendus, are still shared with the test.
                              return std::make_unique<FauxDocument>(*document);
                          },
                          [this](const std::string& c) {
                              lus.push_back(c);
                              return image;
                          }};
        std::ostringstream out, err;
        const int code = executer(args, services, out, err);
        sortie = out.str();
        erreurs = err.str();
        return code;
    }

    // Every recognition gives one block reading "mot <n>" (n from 1).
    void chaqueLectureDonneUnMot()
    {
        // n counts the recognition calls from 0, not the pages: a page that is never recognised
        // uses up no number.
        reconnaisseur.reponse = [](const Image&, int n) {
            RecognitionOutcome r;
            r.observations = {observation({0.1, 0.5, 0.2, 0.1}, {{"mot " + std::to_string(n + 1), 0.5f}})};
            return r;
        };
    }

    static DonneesPage pageScannee() { return DonneesPage{}; }
};

TEST_F(ProgrammeTest, NoArgumentPrintsUsage)
{
    EXPECT_EQ(lancer({}), 1);
    EXPECT_EQ(erreurs, "Usage: pagelens <chemin> [--pages N] [--json] [--brut] [--debug] [--force-ocr]\n");
    EXPECT_EQ(sortie, "");
    EXPECT_TRUE(ouverts.empty() && lus.empty());
}

// The first word is taken as the path and is still read as an option. Having no PDF extension, it
// goes to the image reader, which has nothing to give here, hence code 2 and not the usage text.
TEST_F(ProgrammeTest, LoneJsonOptionIsAlsoThePath)
{
    EXPECT_EQ(lancer({"--json"}), 2);
    EXPECT_EQ(lus, (std::vector<std::string>{"--json"}));
    EXPECT_EQ(erreurs, "Erreur: image illisible\n");
    EXPECT_EQ(sortie, "");
}

TEST_F(ProgrammeTest, RoadChosenByExtension)
{
    struct Cas {
        const char* chemin;
        bool pdf;
    };
    for (const Cas c : {Cas{"A.PDF", true}, Cas{"b.pdf", true}, Cas{"c.pdf.png", false}, Cas{"sans", false}}) {
        ouverts.clear();
        lus.clear();
        lancer({c.chemin});
        EXPECT_EQ(ouverts.size(), c.pdf ? 1u : 0u) << c.chemin;
        EXPECT_EQ(lus.size(), c.pdf ? 0u : 1u) << c.chemin;
    }
}

// Even with --json a failed run writes nothing to the output, so a caller never has to parse half
// a result.
TEST_F(ProgrammeTest, UnreadablePdf)
{
    EXPECT_EQ(lancer({"faux.pdf", "--json"}), 2);
    EXPECT_EQ(erreurs, "Erreur: PDF illisible\n");
    EXPECT_EQ(sortie, "");
}

// An image this small is a success with no text. The recogniser is not called, and both output
// forms stay well formed: one empty line, or an empty list.
TEST_F(ProgrammeTest, TinyImageGivesEmptyOutput)
{
    image = vemo::platform::DecodedImage{Image::filled(40, 20, 1, 255), std::nullopt};
    EXPECT_EQ(lancer({"petit.png"}), 0);
    EXPECT_EQ(sortie, "\n");
    EXPECT_EQ(lancer({"petit.png", "--json"}), 0);
    EXPECT_EQ(sortie, "{\"lignes\":[]}\n");
    EXPECT_EQ(erreurs, "");
    EXPECT_TRUE(reconnaisseur.requetes.empty());
}

// The bitmap is wider than it is high, so it is read in one band and the box should come back
// unchanged. The y written out is the lower edge as a fraction of the height counted from the
// bottom, which is why 0.5 goes in and comes out.
TEST_F(ProgrammeTest, ImageRoad)
{
    chaqueLectureDonneUnMot();
    image = vemo::platform::DecodedImage{Image::filled(1600, 100, 1, 255), std::nullopt};
    EXPECT_EQ(lancer({"photo.jpg", "--json"}), 0);
    const nlohmann::json doc = nlohmann::json::parse(sortie);
    ASSERT_EQ(doc["lignes"].size(), 1u);
    EXPECT_EQ(doc["lignes"][0]["page"], 1);
    EXPECT_EQ(doc["lignes"][0]["texte"], "mot 1");
    EXPECT_NEAR(doc["lignes"][0]["x"].get<double>(), 0.1, 1e-9);
    EXPECT_NEAR(doc["lignes"][0]["y"].get<double>(), 0.5, 1e-9);
}

// Orientations 5, 6 and 8 swap width and height, while 3 keeps them. A missing value and those
// outside the valid range, 0, 9 and -6, are treated as upright.
TEST_F(ProgrammeTest, ImageOrientation)
{
    struct Cas {
        std::optional<std::int64_t> orientation;
        int largeurLue;  // turned by 90 degrees, the bitmap is 100 wide
    };
    const Cas cas[] = {
        {std::nullopt, 1600}, {1, 1600}, {6, 100}, {8, 100}, {5, 100}, {3, 1600}, {0, 1600}, {9, 1600}, {-6, 1600}};
    for (const Cas& c : cas) {
        reconnaisseur.tailles.clear();
        image = vemo::platform::DecodedImage{Image::filled(1600, 100, 1, 255), c.orientation};
        // The raw option keeps the enlargement out, so the recorded width is that of the turned
        // bitmap itself.
        EXPECT_EQ(lancer({"photo.jpg", "--brut"}), 0);
        ASSERT_FALSE(reconnaisseur.tailles.empty());
        // Only the first band is looked at: turned to 100 x 1600, the image is cut into several,
        // all of the same width.
        EXPECT_EQ(reconnaisseur.tailles[0].first, c.largeurLue) << c.orientation.value_or(-1);
    }
}

// The two failures have different codes: 2 when the filters give only empty images and nothing can
// be prepared, 3 when the recogniser reports an error. With a single image there is no other page
// to fall back on, so either one ends the run.
TEST_F(ProgrammeTest, ImageRoadFailures)
{
    image = vemo::platform::DecodedImage{Image::filled(500, 100, 1, 255), std::nullopt};
    filtres.imagesVides = true;
    EXPECT_EQ(lancer({"photo.png"}), 2);
    EXPECT_EQ(erreurs, "Erreur: prétraitement impossible\n");
    EXPECT_EQ(sortie, "");

    filtres.imagesVides = false;
    reconnaisseur.reponse = [](const Image&, int) {
        RecognitionOutcome r;
        r.error = "moteur absent";
        return r;
    };
    EXPECT_EQ(lancer({"photo.png"}), 3);
    EXPECT_EQ(erreurs, "Erreur: moteur absent\n");
    EXPECT_EQ(sortie, "");
}

TEST_F(ProgrammeTest, EmptyPdf)
{
    document = FauxDocument{};
    EXPECT_EQ(lancer({"vide.pdf"}), 0);
    EXPECT_EQ(sortie, "\n");
    EXPECT_EQ(lancer({"vide.pdf", "--json"}), 0);
    EXPECT_EQ(sortie, "{\"lignes\":[]}\n");
}

// The run goes on and still succeeds. The lines keep the page numbers of the document, 1 and 3,
// and are not renumbered after the gap.
TEST_F(ProgrammeTest, UnrenderablePageIsSkippedWithAWarning)
{
    chaqueLectureDonneUnMot();
    document = FauxDocument{};
    DonneesPage muette = pageScannee();
    muette.rendable = false;
    document->pages = {pageScannee(), muette, pageScannee()};
    EXPECT_EQ(lancer({"doc.pdf", "--json"}), 0);
    EXPECT_EQ(erreurs, "Page 2 : rendu impossible\n");
    const nlohmann::json doc = nlohmann::json::parse(sortie);
    ASSERT_EQ(doc["lignes"].size(), 2u);
    EXPECT_EQ(doc["lignes"][0]["page"], 1);
    EXPECT_EQ(doc["lignes"][1]["page"], 3);
}

TEST_F(ProgrammeTest, RecognitionFailureOnAPageIsAWarning)
{
    reconnaisseur.reponse = [](const Image&, int n) {
        RecognitionOutcome r;
        // An A4 page rendered at 1652 x 2338 is no taller than 1.5 times its width, so it takes
        // one band and one call. Call 1, counted from 0, is therefore page 2.
        if (n == 1)
            r.error = "délai dépassé";
        else
            r.observations = {observation({0.1, 0.5, 0.2, 0.1}, {{"lu", 0.5f}})};
        return r;
    };
    document = FauxDocument{};
    document->pages = {pageScannee(), pageScannee(), pageScannee()};
    EXPECT_EQ(lancer({"doc.pdf"}), 0);
    EXPECT_EQ(erreurs, "Page 2 : délai dépassé\n");
    // The failed page leaves no trace in the text, not even the empty line that a page read
    // without finding words gives.
    EXPECT_EQ(sortie, "lu\nlu\n");
}

// The warnings of the pages are kept and a closing error follows them. Code 3 needs every page to
// fail; one readable page is enough for code 0.
TEST_F(ProgrammeTest, EveryPageFailingIsAFailure)
{
    document = FauxDocument{};
    DonneesPage muette = pageScannee();
    muette.rendable = false;
    document->pages = {muette, muette};
    EXPECT_EQ(lancer({"doc.pdf"}), 3);
    EXPECT_EQ(erreurs, "Page 1 : rendu impossible\nPage 2 : rendu impossible\nErreur: aucune page lisible\n");
    EXPECT_EQ(sortie, "");
}

// A document that counts pages but gives none of them, silently page by
// page, fails with one line; one that counts none is an empty success.
TEST_F(ProgrammeTest, DocumentGivingNoPageIsAFailure)
{
    document = FauxDocument{};
    document->pages = {std::nullopt, std::nullopt};
    EXPECT_EQ(lancer({"doc.pdf"}), 3);
    EXPECT_EQ(erreurs, "Erreur: aucune page lisible\n");
    EXPECT_EQ(sortie, "");

    document = FauxDocument{};
    EXPECT_EQ(lancer({"doc.pdf"}), 0);
    EXPECT_EQ(erreurs, "");
    EXPECT_EQ(sortie, "\n");
}

// A page the document can't give is passed over without a warning, unlike one that can't be
// rendered. The third page is the second one recognised, so it reads "mot 2".
TEST_F(ProgrammeTest, MissingPageIsSilent)
{
    chaqueLectureDonneUnMot();
    document = FauxDocument{};
    document->pages = {pageScannee(), std::nullopt, pageScannee()};
    EXPECT_EQ(lancer({"doc.pdf"}), 0);
    EXPECT_EQ(erreurs, "");
    EXPECT_EQ(sortie, "mot 1\nmot 2\n");
}

// Zero, a negative number, a word or a missing value all mean no limit, and a limit above the page
// count changes nothing. When the option is repeated, the first one counts. One request is made
// per page here, so the requests count the pages read.
TEST_F(ProgrammeTest, PageLimit)
{
    struct Cas {
        std::vector<std::string> options;
        std::size_t lectures;
    };
    const Cas cas[] = {
        {{}, 3},
        {{"--pages", "5"}, 3},
        {{"--pages", "2"}, 2},
        {{"--pages", "0"}, 3},
        {{"--pages", "-1"}, 3},
        {{"--pages", "deux"}, 3},
        {{"--pages"}, 3},
        {{"--pages", "2", "--pages", "7"}, 2},
    };
    document = FauxDocument{};
    document->pages = {pageScannee(), pageScannee(), pageScannee()};
    for (const Cas& c : cas) {
        // The recogniser is shared by all the cases, so its requests would otherwise add up.
        reconnaisseur.requetes.clear();
        std::vector<std::string> args = {"doc.pdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(lancer(args), 0);
        EXPECT_EQ(reconnaisseur.requetes.size(), c.lectures) << (c.options.size() > 1 ? c.options[1] : "");
    }
}

// Both pages take their text from the layer, with a confidence of 1, and the positions are divided
// by the page size, 595 x 842 points. Only the first page is rendered as well, so that recognition
// can add to its text; the fake finds nothing, which leaves one line per page.
TEST_F(ProgrammeTest, TextLayerPageKeepsItsTextAndIsCompletedOnlyFirst)
{
    DonneesPage texte;
    texte.texte = "Une ligne de la couche de texte";
    texte.lignes = {{"Une ligne de la couche de texte", {72, 742, 300, 12}}};
    int rendus = 0;
    texte.rendus = &rendus;
    document = FauxDocument{};
    document->pages = {texte, texte};
    EXPECT_EQ(lancer({"doc.pdf", "--json"}), 0);
    EXPECT_EQ(rendus, 1);  // the first page only, for its completion
    const nlohmann::json doc = nlohmann::json::parse(sortie);
    ASSERT_EQ(doc["lignes"].size(), 2u);
    EXPECT_EQ(doc["lignes"][0]["confiance"], 1.0);
    EXPECT_NEAR(doc["lignes"][0]["x"].get<double>(), 72.0 / 595, 1e-9);
    EXPECT_NEAR(doc["lignes"][0]["y"].get<double>(), 742.0 / 842, 1e-9);

    // With --force-ocr the text layer is never read.
    rendus = 0;
    EXPECT_EQ(lancer({"doc.pdf", "--force-ocr"}), 0);
    EXPECT_EQ(rendus, 2);
    // Each page is now recognised and found empty, which gives one empty line per page.
    EXPECT_EQ(sortie, "\n\n");
}

TEST_F(ProgrammeTest, PagesAreRenderedAtTwoHundredDpi)
{
    double echelle = 0;
    DonneesPage page = pageScannee();
    page.derniereEchelle = &echelle;
    document = FauxDocument{};
    document->pages = {page};
    lancer({"doc.pdf", "--brut"});
    EXPECT_DOUBLE_EQ(echelle, 200.0 / 72.0);
    ASSERT_EQ(reconnaisseur.tailles.size(), 1u);
    // 595 x 842 points times 200 / 72 makes 1652.8 x 2338.9, and the fractions are cut off, not
    // rounded.
    EXPECT_EQ(reconnaisseur.tailles[0], std::make_pair(1652, 2338));  // an A4 page, one band
}

// The name comes from the input path with only its last extension removed, so "photo.v2.jpg" keeps
// its ".v2". PDF pages add their number.
TEST_F(ProgrammeTest, DebugImagesBesideTheInput)
{
    image = vemo::platform::DecodedImage{Image::filled(1600, 100, 1, 255), std::nullopt};
    EXPECT_EQ(lancer({chemin("photo.v2.jpg"), "--debug"}), 0);
    EXPECT_TRUE(fs::exists(chemin("photo.v2.ocr.png")));

    DonneesPage texte;
    texte.texte = "Une ligne de la couche de texte";
    texte.lignes = {{"Une ligne de la couche de texte", {72, 742, 300, 12}}};
    document = FauxDocument{};
    document->pages = {texte, pageScannee(), pageScannee()};
    EXPECT_EQ(lancer({chemin("scan.pdf"), "--debug"}), 0);
    // Page 1 took its text from the layer, so it gets no debug image, although it may be rendered
    // for its completion.
    EXPECT_FALSE(fs::exists(chemin("scan.p1.ocr.png")));
    EXPECT_TRUE(fs::exists(chemin("scan.p2.ocr.png")));
    EXPECT_TRUE(fs::exists(chemin("scan.p3.ocr.png")));

    // Once page 1 is a scan it gets its image too, and those of pages 2 and 3 are written over.
    // With the photo's image that makes the four files counted below.
    document->pages[0] = pageScannee();
    EXPECT_EQ(lancer({chemin("scan.pdf"), "--debug"}), 0);
    EXPECT_TRUE(fs::exists(chemin("scan.p1.ocr.png")));
    std::size_t fichiers = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dossier))
        ++fichiers;
    EXPECT_EQ(fichiers, 4u);  // no temporary file left behind
}

// A page without ink is taken as empty at once: no filter, no recognition.
// Its debug image has the size its preparation would have given it.
TEST_F(ProgrammeTest, BlankPageIsEmptyWithoutPreparationOrRecognition)
{
    struct Cas {
        const char* nom;
        std::vector<std::string> options;
        bool pdf;
        int orientation;
        int largeur, hauteur;  // of the debug image
    };
    const Cas cas[] = {
        {"A4 page", {}, true, 1, 1652, 2338},
        {"small photo, enlarged three times", {}, false, 1, 1500, 2100},
        {"small photo turned, enlarged on its new width", {}, false, 6, 1500, 1071},
        {"raw small photo", {"--brut"}, false, 1, 500, 700},
        {"JSON", {"--json"}, true, 1, 1652, 2338},
    };
    for (const Cas& c : cas) {
        // The order matters: replacing the fakes drops their settings, so the ink flag and the
        // answers must be set afterwards. The recogniser is given words to return so that a page
        // wrongly sent to it would show up in the output.
        reconnaisseur = FauxReconnaisseur{};
        filtres = FauxFiltres{};
        filtres.sansEncre = true;
        chaqueLectureDonneUnMot();
        document = FauxDocument{};
        document->pages = {pageScannee(), pageScannee()};
        image = vemo::platform::DecodedImage{Image::filled(500, 700, 1, 255), c.orientation};
        std::vector<std::string> args = c.options;
        // The path must come first, because the program takes its first argument as the path
        // whatever it looks like.
        args.insert(args.begin(), chemin(c.pdf ? "scan.pdf" : "photo.png"));
        args.push_back("--debug");
        EXPECT_EQ(lancer(args), 0) << c.nom;
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        EXPECT_EQ(sortie, json ? "{\"lignes\":[]}\n" : c.pdf ? "\n\n" : "\n") << c.nom;
        EXPECT_EQ(erreurs, "") << c.nom;
        EXPECT_TRUE(reconnaisseur.requetes.empty()) << c.nom;
        EXPECT_TRUE(filtres.appels.empty()) << c.nom;
        // Each page is examined for ink once, and the fake document has two.
        EXPECT_EQ(filtres.examens, c.pdf ? 2 : 1) << c.nom;
        const std::optional<vemo::platform::DecodedImage> ecrite =
            vemo::platform::readImageFile(chemin(c.pdf ? "scan.p2.ocr.png" : "photo.ocr.png"));
        ASSERT_TRUE(ecrite) << c.nom;
        EXPECT_EQ(ecrite->image.width, c.largeur) << c.nom;
        EXPECT_EQ(ecrite->image.height, c.hauteur) << c.nom;
    }
}

// Ink, however little, takes the page through preparation and recognition.
TEST_F(ProgrammeTest, PageWithInkIsPreparedAndRead)
{
    chaqueLectureDonneUnMot();
    document = FauxDocument{};
    document->pages = {pageScannee()};
    EXPECT_EQ(lancer({"scan.pdf"}), 0);
    EXPECT_EQ(sortie, "mot 1\n");
    EXPECT_EQ(filtres.examens, 1);
    // At 1652 pixels the page is already wide enough, so the enlargement is left out and three
    // filters remain.
    EXPECT_EQ(filtres.appels.size(), 3u);
}

}  // namespace
}  // namespace pagelens::test
