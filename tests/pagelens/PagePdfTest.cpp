/*
 * Checks how a PDF page becomes lines of text: reading its text layer, choosing the size of its
 * bitmap, and completing the layer with recognised words. A fake page serves the data a test gives
 * it, and the bench supplies the settings and a recogniser whose reply is set before the call.
 * Page boxes are measured from the bottom, while results are in points from the top, so many
 * expected values come from turning one into the other. An empty optional means that the step
 * gives no result.
 */
#include "Faux.h"

#include "pagelens/PagePdf.h"

#include <gtest/gtest.h>

namespace pagelens::test {
namespace {

using vemo::platform::PdfRect;
using vemo::platform::PdfTextLine;

DonneesPage pageAvecTexte(std::string texte, std::vector<PdfTextLine> lignes)
{
    DonneesPage d;
    d.texte = std::move(texte);
    d.lignes = std::move(lignes);
    return d;
}

TEST(CoucheTexte, TwentyCharactersAfterTrimmingAreNeeded)
{
    Banc banc;
    // The same non-blank line goes with every case, so the text alone decides the outcome.
    const PdfTextLine ligne{"x", {10, 800, 50, 12}};
    struct Cas {
        std::string texte;
        bool garde;
    };
    // The combining accent ends its own literal because the letters b to f are hex digits and
    // would otherwise be read as part of the escape.
    const Cas cas[] = {
        {"abcdefghijklmnopqrs", false},            // 19
        {"abcdefghijklmnopqrst", true},            // 20
        {"  \n\tabcdefghijklmnopqrs \n ", false},  // white space at the ends does not count
        {"abcdefghi jklmnopqrs", true},            // inner white space does
        {"ééééééééééééééééééé", false},            // 19 characters, 38 bytes
        {"e\xCC\x81"
         "bcdefghijklmnopqrst",
         true},  // e + combining accent is one character
        {"", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(lireCoucheTexte(FauxPage(pageAvecTexte(c.texte, {ligne})), 1, banc.contexte()).has_value(), c.garde)
            << c.texte;
}

TEST(CoucheTexte, LinesInPointsFromTheCropBoxTop)
{
    Banc banc;
    DonneesPage d =
        pageAvecTexte("Une page avec assez de texte",
                      {{"  Titre \n", {110, 700, 200, 20}}, {" \n ", {0, 0, 1, 1}}, {"Suite", {120, 650, 100, 10}}});
    // The top of the box is at 50 + 700 = 750. The title's upper edge is at 700 + 20 = 720, hence
    // 30 from the top, and the last line's is at 660, hence 90. In x, 110 - 100 gives 10.
    d.crop = {100, 50, 400, 700};  // x 100..500, y 50..750
    d.rotation = 90;               // the sizes are taken without the rotation
    const std::optional<PageResultat> r = lireCoucheTexte(FauxPage(d), 4, banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->page, 4);
    EXPECT_EQ(r->largeur, 400);
    EXPECT_EQ(r->hauteur, 700);
    // Three lines went in; the one holding white space alone is dropped.
    ASSERT_EQ(r->lignes.size(), 2u);
    const Bloc& titre = r->lignes[0].at(0);
    EXPECT_EQ(titre.texte, "Titre");
    EXPECT_EQ(titre.confiance, 1.0f);
    EXPECT_EQ(titre.x, 10);
    EXPECT_EQ(titre.yHaut, 30);
    EXPECT_EQ(titre.largeur, 200);
    EXPECT_EQ(titre.hauteur, 20);
    EXPECT_EQ(r->lignes[1].at(0).yHaut, 90);
}

TEST(CoucheTexte, NothingWhenLinesAreBlankOrOcrIsForced)
{
    Banc banc;
    // The text is long enough to pass, so the blank line is what leaves nothing to return.
    const DonneesPage blanche = pageAvecTexte("assez de texte pour la couche", {{"  ", {0, 0, 5, 5}}});
    EXPECT_FALSE(lireCoucheTexte(FauxPage(blanche), 1, banc.contexte()));
    banc.reglages.forcerOCR = true;
    // A real line this time, so the refusal comes from the setting.
    const DonneesPage pleine = pageAvecTexte("assez de texte pour la couche", {{"ligne", {0, 0, 5, 5}}});
    EXPECT_FALSE(lireCoucheTexte(FauxPage(pleine), 1, banc.contexte()));
}

TEST(Rendu, SizeAtTwoHundredDpiCappedAt3000)
{
    struct Cas {
        PdfRect crop;
        int rotation;
        std::int64_t largeur, hauteur;
    };
    // Sizes are points x 200 / 72, rounded down: 595 gives 1652.8, so 1652. For 1200 x 1800 the
    // long side would be 5000, so the scale drops to 3000 / 1800 and the width becomes 2000. A
    // quarter turn swaps the sides. If either side comes to less than one pixel, as 0.1 point does
    // (0.28), both are 0.
    const Cas cas[] = {
        {{0, 0, 595, 842}, 0, 1652, 2338},   {{0, 0, 1200, 1800}, 0, 2000, 3000}, {{0, 0, 595, 842}, 90, 2338, 1652},
        {{0, 0, 595, 842}, 270, 2338, 1652}, {{0, 0, 595, 842}, 180, 1652, 2338}, {{30, 40, 100, 50}, 0, 277, 138},
        {{0, 0, 0, 842}, 0, 0, 0},           {{0, 0, 0.1, 842}, 0, 0, 0},         {{0, 0, -5, 842}, 0, 0, 0},
        {{0, 0, 1e300, 1e-300}, 0, 0, 0},
    };
    for (const Cas& c : cas) {
        DonneesPage d;
        d.crop = c.crop;
        d.rotation = c.rotation;
        const TailleRendu t = tailleRendu(FauxPage(d), 200, 3000);
        EXPECT_EQ(t.largeur, c.largeur) << c.crop.width << " " << c.rotation;
        EXPECT_EQ(t.hauteur, c.hauteur) << c.crop.width << " " << c.rotation;
        // A size of 0 must also mean no bitmap.
        EXPECT_EQ(rendrePage(FauxPage(d), 200, 3000).has_value(), c.largeur > 0);
    }
}

// A text-layer page of 1500 x 1500 points, rendered at 2 pixels per point
// (3000 pixels, the cap), so that conversions are exact; no filter runs.
struct CompletionTest : ::testing::Test {
    Banc banc;
    DonneesPage donnees;
    PageResultat couche;

    CompletionTest()
    {
        banc.reglages.sansPretraitement = true;
        donnees.crop = {0, 0, 1500, 1500};
        couche.page = 1;
        couche.largeur = 1500;
        couche.hauteur = 1500;
        // Grown by 2 points: covers x 98..302, y 98..122.
        couche.lignes = {{Bloc{"ligne du haut", 1.0f, 100, 100, 200, 20}},
                         {Bloc{"ligne du bas", 1.0f, 100, 800, 200, 20}}};
    }

    // Recognition gives these blocks, in points (converted to the bitmap).
    void reconnaitra(std::vector<Bloc> blocs)
    {
        // The blocks are captured by copy because the reply is called after this function has
        // returned.
        banc.reconnaisseur.reponse = [blocs](const Image& image, int) {
            RecognitionOutcome r;
            // The recogniser's boxes are fractions of the bitmap, with y rising from the bottom.
            // With W and H at 3000, s is 2: a block with top 400 and height 40 gets y = 1 - 440 x
            // 2 / 3000, about 0.707.
            const double W = image.width, H = image.height, s = W / 1500.0;
            for (const Bloc& b : blocs)
                r.observations.push_back(
                    observation({b.x * s / W, 1 - (b.yHaut + b.hauteur) * s / H, b.largeur * s / W, b.hauteur * s / H},
                                {{b.texte, b.confiance}}));
            return r;
        };
    }

    std::vector<std::string> textes(const PageResultat& r)
    {
        // The lines are flattened into one list, so this shows order but not where lines break.
        std::vector<std::string> t;
        for (const Ligne& l : r.lignes)
            for (const Bloc& b : l)
                t.push_back(b.texte);
        return t;
    }
};

TEST_F(CompletionTest, FarWordIsAddedInPointsAmongTheLines)
{
    // The first block repeats a line the layer already has and must not appear twice; the second
    // lies far from both lines.
    reconnaitra({Bloc{"ligne du haut", 0.9f, 100, 100, 200, 20}, Bloc{"TAMPON", 0.6f, 600, 400, 100, 40}});
    const std::optional<PageResultat> r = completerAvecVision(FauxPage(donnees), couche, banc.contexte());
    ASSERT_TRUE(r);
    // TAMPON is centred at 420, between the lines centred at 110 and 810.
    EXPECT_EQ(textes(*r), (std::vector<std::string>{"ligne du haut", "TAMPON", "ligne du bas"}));
    const Bloc& tampon = r->lignes[1][0];
    EXPECT_FLOAT_EQ(tampon.confiance, 0.6f);
    // The box went to fractions of the bitmap and back, so rounding rules out exact equality.
    EXPECT_NEAR(tampon.x, 600, 1e-6);
    EXPECT_NEAR(tampon.yHaut, 400, 1e-6);
    EXPECT_NEAR(tampon.largeur, 100, 1e-6);
    EXPECT_NEAR(tampon.hauteur, 40, 1e-6);
    EXPECT_EQ(r->largeur, 1500);
    EXPECT_EQ(r->page, 1);
}

TEST_F(CompletionTest, CoveredShare)
{
    // The first line grown by 2 points: x 98..302, y 98..122.
    struct Cas {
        Bloc boite;
        double part;
    };
    // The first box spans x 277 to 377, of which 277 to 302 is covered: 25 of 100 points over the
    // full height, so 0.25. Starting at 272 gives 30 of 100.
    const Cas cas[] = {
        {Bloc{"", 0, 277, 98, 100, 24}, 0.25}, {Bloc{"", 0, 272, 98, 100, 24}, 0.3},
        {Bloc{"", 0, 302, 98, 100, 24}, 0.0},   // touching the edge only
        {Bloc{"", 0, 150, 100, 50, 10}, 1.0},   // inside
        {Bloc{"", 0, 600, 400, 100, 40}, 0.0},  // far from every line
    };
    for (const Cas& c : cas)
        EXPECT_DOUBLE_EQ(partCouverte(c.boite, couche), c.part) << c.boite.x;
    // Overlapping covered areas are each counted.
    couche.lignes.push_back({Bloc{"doublon", 1.0f, 100, 100, 200, 20}});
    // The same 0.25 is counted once for each of the two identical lines.
    EXPECT_DOUBLE_EQ(partCouverte(Bloc{"", 0, 277, 98, 100, 24}, couche), 0.5);
}

TEST_F(CompletionTest, CoverageThreshold)
{
    // Blocks 100 points wide, 24 high, from x = 302 - covered width: the
    // grown box reaches x 302 and spans y 98..122. (Exactly 0.3, not added,
    // is checked on the share itself above: recognition's boxes are not exact.)
    struct Cas {
        double recouvert;  // share of the block inside the grown text line
        bool ajoute;
    };
    // The values sit on both sides of 0.3: a share of 0.29 puts x at 273 and the block is added,
    // 0.31 puts it at 271 and it is not.
    for (const Cas c : {Cas{0.25, true}, Cas{0.29, true}, Cas{0.31, false}, Cas{0.0, true}, Cas{1.0, false}}) {
        reconnaitra({Bloc{"bloc", 0.5f, 302 - 100 * c.recouvert, 98, 100, 24}});
        const std::optional<PageResultat> r = completerAvecVision(FauxPage(donnees), couche, banc.contexte());
        ASSERT_TRUE(r);
        // An added block gets a line of its own, even though its centre, 110, is that of the text
        // line beside it.
        EXPECT_EQ(r->lignes.size(), c.ajoute ? 3u : 2u) << c.recouvert;
    }
}

TEST_F(CompletionTest, OverlappingCoveredAreasAddUp)
{
    couche.lignes.push_back({Bloc{"doublon", 1.0f, 100, 100, 200, 20}});
    // Counted against one line, 0.2 would be under the threshold and the block would be added.
    reconnaitra({Bloc{"bloc", 0.5f, 302 - 100 * 0.2, 98, 100, 24}});  // 0.2 twice = 0.4
    const std::optional<PageResultat> r = completerAvecVision(FauxPage(donnees), couche, banc.contexte());
    ASSERT_TRUE(r);
    // The layer already has three lines here, so three means that the block was left out.
    EXPECT_EQ(r->lignes.size(), 3u);
}

TEST_F(CompletionTest, LinesAreSortedEvenWhenNothingIsAdded)
{
    // Puts the bottom line first, so that the expected order can come only from sorting.
    std::swap(couche.lignes[0], couche.lignes[1]);
    // Recognition that finds nothing is still a success and returns the layer's lines, unlike the
    // error tested below.
    reconnaitra({});
    const std::optional<PageResultat> r = completerAvecVision(FauxPage(donnees), couche, banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(textes(*r), (std::vector<std::string>{"ligne du haut", "ligne du bas"}));
}

TEST_F(CompletionTest, NothingForRotatedPageOrFailures)
{
    // The recogniser has a word ready, so the empty request list below shows that a rotated page
    // is turned away before recognition.
    reconnaitra({Bloc{"TAMPON", 0.6f, 600, 400, 100, 40}});
    DonneesPage tournee = donnees;
    tournee.rotation = 90;
    EXPECT_FALSE(completerAvecVision(FauxPage(tournee), couche, banc.contexte()));
    EXPECT_TRUE(banc.reconnaisseur.requetes.empty());

    DonneesPage muette = donnees;
    // No bitmap can be made of this page, so there is nothing to recognise.
    muette.rendable = false;
    EXPECT_FALSE(completerAvecVision(FauxPage(muette), couche, banc.contexte()));

    // Replaces the reply set at the start: the page is now upright and can be rendered, and the
    // error alone causes the empty result.
    banc.reconnaisseur.reponse = [](const Image&, int) {
        RecognitionOutcome r;
        r.error = "panne";
        return r;
    };
    EXPECT_FALSE(completerAvecVision(FauxPage(donnees), couche, banc.contexte()));
}

}  // namespace
}  // namespace pagelens::test
