/*
 * Checks how a bitmap is cut into overlapping bands and how the blocks read in each band are
 * brought together. The first test covers the arithmetic alone. The others run the whole reading
 * through a fixture whose fake recogniser answers band by band, then look at the requests made and
 * at the lines returned. A block is kept by a band when its centre lies in that band's zone, the
 * part of the band away from its cut edges.
 */
#include "Faux.h"

#include "pagelens/Bandes.h"
#include "pagelens/Reconnaissance.h"

#include <gtest/gtest.h>

namespace pagelens::test {
namespace {

// A band is 1.5 widths high, rounded down and never more than the bitmap. The margin is a tenth of
// it and the overlap a fifth, both rounded down, and bands start every height minus overlap. For
// 1000 x 3500 that is 1500, 150 and 300, so bands start at 0, 1200 and 2400. A zone is the band
// less its margin at each cut edge, so the second covers 1350 to 2550, while the first starts at
// row 0 and the last ends at the bottom.
TEST(Bandes, Arithmetic)
{
    struct Cas {
        std::int64_t w, h, b, marge, recouvrement;
        std::vector<Bande> bandes;
    };
    const Cas cas[] = {
        {1000, 3500, 1500, 150, 300, {{0, 1500, 0, 1350}, {1200, 2700, 1350, 2550}, {2400, 3500, 2550, 3500}}},
        // No taller than 1.5 widths: one band, the whole bitmap its zone.
        {1000, 1500, 1500, 150, 300, {{0, 1500, 0, 1500}}},
        {1000, 700, 700, 70, 140, {{0, 700, 0, 700}}},
        // b = 15: overlap 3, margin 1: neighbouring zones share one row.
        {10, 40, 15, 1, 3, {{0, 15, 0, 14}, {12, 27, 13, 26}, {24, 39, 25, 38}, {36, 40, 37, 40}}},
        {1, 3, 1, 0, 0, {{0, 1, 0, 1}, {1, 2, 1, 2}, {2, 3, 2, 3}}},
        {1000, 0, 0, 0, 0, {}},
        {0, 1000, 0, 0, 0, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const Decoupage d = decouperEnBandes(c.w, c.h);
        EXPECT_EQ(d.hauteurBande, c.b);
        EXPECT_EQ(d.marge, c.marge);
        EXPECT_EQ(d.recouvrement, c.recouvrement);
        ASSERT_EQ(d.bandes.size(), c.bandes.size());
        for (std::size_t i = 0; i < c.bandes.size(); ++i) {
            EXPECT_EQ(d.bandes[i].debut, c.bandes[i].debut) << i;
            EXPECT_EQ(d.bandes[i].fin, c.bandes[i].fin) << i;
            EXPECT_EQ(d.bandes[i].zoneBasse, c.bandes[i].zoneBasse) << i;
            EXPECT_EQ(d.bandes[i].zoneHaute, c.bandes[i].zoneHaute) << i;
        }
    }
}

// A band-relative box whose centre lies at the given row of the bitmap
// (band from debut to fin), one pixel high.
NormalizedRect boiteAuRang(double rang, double debut, double fin, double x = 0.1)
{
    const double bh = fin - debut;
    const double haut = rang - 0.5 - debut;  // top edge within the band
    return {x, 1.0 - (haut + 1) / bh, 0.2, 1.0 / bh};
}

struct ReconnaitreTest : ::testing::Test {
    Banc banc;
    std::vector<std::vector<TextObservation>> parBande;
    std::optional<int> bandeEnEchec;

    // Answers call n with entry n of parBande, the bands being read from the top. A band set to
    // fail does so whatever its entry holds, and one beyond the list gives no text.
    Reconnaissance lire(int w, int h)
    {
        banc.reconnaisseur.reponse = [this](const Image&, int n) {
            RecognitionOutcome r;
            if (bandeEnEchec && n == *bandeEnEchec)
                r.error = "service indisponible";
            else if (n < static_cast<int>(parBande.size()))
                r.observations = parBande[static_cast<std::size_t>(n)];
            return r;
        };
        return reconnaitre(Image::filled(w, h, 1, 255), banc.contexte());
    }
};

TEST_F(ReconnaitreTest, HeightZeroCallsNothing)
{
    const Reconnaissance r = lire(100, 0);
    EXPECT_TRUE(r.lignes.empty());
    EXPECT_FALSE(r.erreur);
    EXPECT_TRUE(banc.reconnaisseur.requetes.empty());
}

TEST_F(ReconnaitreTest, EachBandGetsItsRowsWithTheFixedRequest)
{
    lire(1000, 3500);
    // The last band is not padded to full height: from row 2400 to 3500 it has 1100 rows.
    const std::vector<std::pair<int, int>> attendu = {{1000, 1500}, {1000, 1500}, {1000, 1100}};
    EXPECT_EQ(banc.reconnaisseur.tailles, attendu);
    for (const auto& requete : banc.reconnaisseur.requetes) {
        EXPECT_EQ(requete.level, vemo::platform::RecognitionLevel::accurate);
        EXPECT_FALSE(requete.automaticallyDetectsLanguage);
        EXPECT_EQ(requete.languages, (std::vector<std::string>{"fr-FR", "en-US", "de-DE"}));
        EXPECT_FALSE(requete.usesLanguageCorrection);
    }
}

TEST_F(ReconnaitreTest, BoxesBecomeBitmapPixelsFromTheTop)
{
    // Second band: rows 1200 to 2700 (1500 high).
    parBande = {{}, {observation({0.1, 0.5, 0.3, 0.02}, {{"milieu", 0.75f}})}, {}};
    const Reconnaissance r = lire(1000, 3500);
    ASSERT_EQ(r.lignes.size(), 1u);
    const Bloc& b = r.lignes[0][0];
    EXPECT_EQ(b.texte, "milieu");
    EXPECT_FLOAT_EQ(b.confiance, 0.75f);
    EXPECT_DOUBLE_EQ(b.x, 100);
    // The box spans 0.5 to 0.52 from the bottom, so its top is 0.48 x 1500 = 720 rows into the
    // band, which starts at row 1200: row 1920 of the bitmap.
    EXPECT_DOUBLE_EQ(b.yHaut, (1 - 0.52) * 1500 + 1200);
    EXPECT_DOUBLE_EQ(b.largeur, 300);
    EXPECT_NEAR(b.hauteur, 30, 1e-9);
}

// A zone includes its first row and excludes its last bound, so a centre exactly on 922 belongs to
// the second band only. The height of 1024 matters: being a power of two, it keeps the divisions
// exact, where a rounding error could move a centre across the bound.
TEST_F(ReconnaitreTest, EachBandKeepsTheBlocksCentredInItsZone)
{
    // 683 x 2048: b = 1024 (exact fractions), margin 102, overlap 204.
    // Band 1 rows 0..1024, zone 0..922; band 2 rows 820..1844, zone 922..1742.
    parBande = {
        {observation(boiteAuRang(921.5, 0, 1024), {{"gardé par la 1", 0.9f}}),
         observation(boiteAuRang(922, 0, 1024, 0.5), {{"laissé par la 1", 0.9f}})},
        {observation(boiteAuRang(922, 820, 1844, 0.5), {{"gardé par la 2", 0.9f}}),
         observation(boiteAuRang(921.5, 820, 1844), {{"laissé par la 2", 0.9f}})},
        {},
    };
    const Reconnaissance r = lire(683, 2048);
    std::vector<std::string> gardes;
    for (const Ligne& l : r.lignes)
        for (const Bloc& b : l)
            gardes.push_back(b.texte);
    EXPECT_EQ(gardes, (std::vector<std::string>{"gardé par la 1", "gardé par la 2"}));
}

// Nothing removes duplicates after the zones have done their sorting, so a block centred in the
// shared row appears twice in its line.
TEST_F(ReconnaitreTest, SharedRowIsTakenByBothBands)
{
    // b = 15: band 1 zone 0..14, band 2 (12..27) zone 13..26: row 13 is in both.
    parBande = {{observation(boiteAuRang(13.5, 0, 15), {{"double", 0.9f}})},
                {observation(boiteAuRang(13.5, 12, 27), {{"double", 0.9f}})}};
    const Reconnaissance r = lire(10, 40);
    ASSERT_EQ(r.lignes.size(), 1u);
    EXPECT_EQ(r.lignes[0].size(), 2u);
}

// The blocks already read from the first two bands are thrown away, so a caller never gets part of
// a page as if it were the whole.
TEST_F(ReconnaitreTest, FailureOnTheThirdBandFailsTheWholeReading)
{
    parBande = {{observation({0.1, 0.5, 0.3, 0.02}, {{"un", 0.9f}})},
                {observation({0.1, 0.5, 0.3, 0.02}, {{"deux", 0.9f}})}};
    bandeEnEchec = 2;
    const Reconnaissance r = lire(1000, 3500);
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, "service indisponible");
    EXPECT_TRUE(r.lignes.empty());
}

// The observations arrive out of order. Lines come out from top to bottom, and the blocks of a
// line from left to right.
TEST_F(ReconnaitreTest, TextIsRepairedAndGroupedIntoLines)
{
    parBande = {{
        observation({0.6, 0.8, 0.3, 0.05}, {{"\xD0\xA1h\xD0\xB0t", 0.9f}}),  // Cyrillic Es and a
        observation({0.1, 0.8, 0.3, 0.05}, {{"Le", 0.8f}}), observation({0.1, 0.5, 0.3, 0.05}, {{"dort", 0.7f}}),
        observation({0.1, 0.2, 0.3, 0.05}, {}),  // no candidate: dropped
    }};
    const Reconnaissance r = lire(1000, 1000);
    ASSERT_EQ(r.lignes.size(), 2u);
    ASSERT_EQ(r.lignes[0].size(), 2u);
    EXPECT_EQ(r.lignes[0][0].texte, "Le");
    EXPECT_EQ(r.lignes[0][1].texte, "Chat");
    EXPECT_EQ(r.lignes[1][0].texte, "dort");
}

}  // namespace
}  // namespace pagelens::test
