/*
 * Checks the repairs made to recognized text: spotting dates whose year is cut short, turning
 * Cyrillic look-alike letters into Latin ones, and settling which reading of a box to keep. The
 * fixture tests hand texteRetenu an observation with its candidates. It keeps the first candidate
 * unless that one holds a broken date; then it looks among the first five for one with a full
 * date, and failing that has the box read again. The recognizer in Banc is a fake that logs
 * requests and crop sizes, so a test can tell whether a second reading took place and on which
 * pixels.
 */
#include "Faux.h"

#include "pagelens/Reparations.h"

#include <gtest/gtest.h>

namespace pagelens::test {
namespace {

TEST(Reparations, BrokenDates)
{
    const MotifsDate motifs = MotifsDate::creer();
    struct Cas {
        const char* texte;
        bool cassee;
    };
    // A year of two or three digits is broken, while one digit, as in 3/4/5, does not count as a
    // date. Four digits are not enough when a letter follows directly (2024x). One full date
    // clears the whole text, even beside a short one, as in "du 01.02.2023 au 03.04.24".
    const Cas cas[] = {
        {"12/03/24", true},
        {"12/03/2024", false},
        {"12/03/202", true},
        {"le 1.2.2024", false},
        {"12-03-2024x", true},
        {"sans chiffres", false},
        {"3/4/5", false},
        {"Total 12/03/24", true},
        {"du 01.02.2023 au 03.04.24", false},
        {"5-6-78", true},
        {"", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(dateCassee(c.texte, motifs), c.cassee) << c.texte;
}

TEST(Reparations, HomoglyphTableHas23CyrillicToLatinPairs)
{
    EXPECT_EQ(homoglyphes().size(), 23u);
    // Capital and small forms of a letter can map differently: capital Т gives T, but small т
    // gives m, и gives u and п gives n. The two strings must stay in the same order.
    const std::string cyrillique = "АВЕКМНОРСТХУаеорсухиптк";
    const std::string latin = "ABEKMHOPCTXYaeopcyxunmk";
    EXPECT_EQ(remplacerHomoglyphes(cyrillique, homoglyphes()), latin);
}

TEST(Reparations, HomoglyphRepairKeepsEverythingElse)
{
    const TableHomoglyphes& t = homoglyphes();
    // Cyrillic capital Es and small a in a Latin word.
    EXPECT_EQ(remplacerHomoglyphes("\xD0\xA1"
                                   "h\xD0\xB0t",
                                   t),
              "Chat");
    EXPECT_EQ(remplacerHomoglyphes("Été à Noël : 12,50 €", t), "Été à Noël : 12,50 €");
    // Cyrillic letters outside the table stay.
    EXPECT_EQ(remplacerHomoglyphes("ЖЛы", t), "ЖЛы");
    // A letter with a combining mark is one character, not in the table.
    EXPECT_EQ(remplacerHomoglyphes("\xD0\xB0\xCC\x81", t), "\xD0\xB0\xCC\x81");
}

struct TexteRetenuTest : ::testing::Test {
    Banc banc;
    Image bande = Image::filled(400, 128, 1, 255);
    // Fractions of the bitmap, with y counted from the lower edge. The box is centred in height,
    // so its rows are the same counted from either edge; the crop test below uses a second box to
    // show the flip.
    NormalizedRect boite{0.25, 0.375, 0.5, 0.25};
};

TEST_F(TexteRetenuTest, FirstCandidateWithoutBrokenDate)
{
    // No candidate here holds a date, so the first is kept with its own confidence and the box is
    // not read again.
    const auto r = texteRetenu(observation(boite, {{"Bonjour", 0.9f}, {"Bonjoun", 0.5f}}), bande, banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texte, "Bonjour");
    EXPECT_FLOAT_EQ(r->confiance, 0.9f);
    EXPECT_TRUE(banc.reconnaisseur.requetes.empty());
}

TEST_F(TexteRetenuTest, NoCandidateGivesNothing)
{
    EXPECT_FALSE(texteRetenu(observation(boite, {}), bande, banc.contexte()));
}

TEST_F(TexteRetenuTest, LaterCandidateWithFullDateIsKept)
{
    const auto r = texteRetenu(
        observation(boite, {{"Total 12/03/24", 0.8f}, {"Total 12/03/2A", 0.6f}, {"Total 12/03/2024", 0.4f}}), bande,
        banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texte, "Total 12/03/2024");
    EXPECT_FLOAT_EQ(r->confiance, 0.4f);
    EXPECT_TRUE(banc.reconnaisseur.requetes.empty());
}

TEST_F(TexteRetenuTest, OnlyFiveCandidatesAreLookedAt)
{
    // The full date stands sixth and is not reached. The candidates a to d hold no broken date but
    // are passed over as well: a later candidate must contain a full date to replace the first.
    const auto r = texteRetenu(
        observation(boite,
                    {{"12/03/24", 0.8f}, {"a", 0.1f}, {"b", 0.1f}, {"c", 0.1f}, {"d", 0.1f}, {"12/03/2024", 0.1f}}),
        bande, banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texte, "12/03/24");
    EXPECT_EQ(banc.reconnaisseur.requetes.size(), 1u);  // the second reading
}

TEST_F(TexteRetenuTest, SecondReadingWithFullDateGivesTheWholeJoinedText)
{
    banc.reconnaisseur.reponse = [](const Image&, int) {
        RecognitionOutcome r;
        // The joined text takes the first candidate of each observation, so "Dote" is dropped, and
        // the observation without candidates adds neither a word nor a second space.
        r.observations = {observation({}, {{"Date", 0.9f}, {"Dote", 0.2f}}), observation({}, {}),
                          observation({}, {{"12/03/2024", 0.7f}}), observation({}, {{"TTC", 0.9f}})};
        return r;
    };
    const auto r = texteRetenu(observation(boite, {{"Date 12/03/24 TTC", 0.8f}}), bande, banc.contexte());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texte, "Date 12/03/2024 TTC");
    // The confidence stays that of the original first candidate, 0.8, not one of the second
    // reading's 0.9 or 0.7.
    EXPECT_FLOAT_EQ(r->confiance, 0.8f);
    ASSERT_EQ(banc.reconnaisseur.requetes.size(), 1u);
    EXPECT_FALSE(banc.reconnaisseur.requetes[0].usesLanguageCorrection);
}

TEST_F(TexteRetenuTest, SecondReadingWithoutFullDateOrFailingKeepsTheFirstCandidate)
{
    for (const bool echec : {false, true}) {
        banc.reconnaisseur.reponse = [&](const Image&, int) {
            RecognitionOutcome r;
            // The year is written with a letter O, so this reading offers no full date either.
            r.observations = {observation({}, {{"12/03/2O24", 0.9f}})};
            if (echec)
                r.error = "panne";
            return r;
        };
        const auto r =
            texteRetenu(observation(boite, {{"12/03/24", 0.8f}, {"12/08/24", 0.3f}}), bande, banc.contexte());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->texte, "12/03/24");
        EXPECT_FLOAT_EQ(r->confiance, 0.8f);
    }
}

TEST_F(TexteRetenuTest, SecondReadingCropsTheBoxGrownByHalfItsHeight)
{
    // Box 0.25..0.75 across, 0.375..0.625 up, in 400 x 128: pixels x
    // 100..300, y 48..80 from the top, grown by m = 16 on every side.
    relireSansCorrection(bande, boite, banc.contexte());
    ASSERT_EQ(banc.reconnaisseur.tailles.size(), 1u);
    // The box is 32 pixels high, so m = 16: the width is 200 + 2 * 16 = 232 and the height 32 + 2
    // * 16 = 64.
    EXPECT_EQ(banc.reconnaisseur.tailles[0], std::make_pair(232, 64));

    // Near the edges the crop is cut to the bitmap; fractions widen it to whole pixels.
    banc.reconnaisseur.tailles.clear();
    // Box x 0..46.875, y 0..16 grown by 8: x -8..54.875, y -8..24.
    relireSansCorrection(bande, {0.0, 0.875, 0.1171875, 0.125}, banc.contexte());
    ASSERT_EQ(banc.reconnaisseur.tailles.size(), 1u);
    // Cut at the left and top edges, x 0..54.875 widens to 55 pixels and y 0..24 stays 24.
    EXPECT_EQ(banc.reconnaisseur.tailles[0], std::make_pair(55, 24));

    // A box wholly outside the bitmap reads nothing.
    banc.reconnaisseur.tailles.clear();
    // x starts at 1.5 * 400 = 600, and growing it by 6.4 does not bring it back inside the 400
    // pixels; the recognizer is not called.
    EXPECT_FALSE(relireSansCorrection(bande, {1.5, 0.4, 0.2, 0.1}, banc.contexte()));
    EXPECT_TRUE(banc.reconnaisseur.tailles.empty());
}

}  // namespace
}  // namespace pagelens::test
