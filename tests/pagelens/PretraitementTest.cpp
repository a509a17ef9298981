/*
 * Checks how a page image is made ready for recognition: how far it is enlarged, which filters
 * then run and in what order, and what comes out when some of them fail. The filters are fakes
 * that record the name and settings of their calls, so the tests compare these records and the
 * size of the result. The last two tests go one level up, through preparer, which also turns the
 * image by its orientation and can leave the filters out.
 */
#include "Faux.h"

#include "pagelens/Pretraitement.h"

#include <gtest/gtest.h>

namespace pagelens::test {
namespace {

// The factor brings the width up to 1500: 500 gives 3, while 300 would need 5 and is capped at 4.
// It is also bounded by the enlarged area: 1000 x 30000 would take 1.5 by its width, but 30
// million pixels may only double, hence the square root of 2. A zero size gives the cap.
TEST(Pretraitement, EnlargementFactor)
{
    struct Cas {
        double w, h, facteur;
    };
    const Cas cas[] = {
        {1600, 1000, 1.0},
        {1500, 200, 1.0},
        {500, 700, 3.0},
        {300, 400, 4.0},
        {1000, 60000, 1.0},  // the area limit gives exactly 1: no enlargement
        {1000, 30000, std::sqrt(2.0)},
        {0, 0, 4.0},
    };
    for (const Cas& c : cas)
        EXPECT_NEAR(facteurAgrandissement(c.w, c.h), c.facteur, 1e-12) << c.w << " x " << c.h;
}

TEST(Pretraitement, FiltersInOrderWithTheirSettings)
{
    FauxFiltres filtres;
    const FilterImage sortie = pretraiter(Image::filled(500, 700, 1, 128), filtres);
    EXPECT_EQ(filtres.appels, (std::vector<std::string>{"lanczos", "couleurs", "document", "nettete"}));
    EXPECT_EQ(filtres.parametres[0], (std::vector<float>{3.0f, 1.0f}));
    EXPECT_EQ(filtres.parametres[1], (std::vector<float>{0.0f, 1.5f, 0.03f}));
    EXPECT_EQ(filtres.parametres[2], (std::vector<float>{1.0f}));
    EXPECT_EQ(filtres.parametres[3], (std::vector<float>{1.5f, 0.7f}));
    EXPECT_EQ(sortie.width, 1500);
    EXPECT_EQ(sortie.height, 2100);
}

TEST(Pretraitement, WideImageIsNotEnlarged)
{
    FauxFiltres filtres;
    const FilterImage sortie = pretraiter(Image::filled(1600, 100, 1, 128), filtres);
    EXPECT_EQ(filtres.appels, (std::vector<std::string>{"couleurs", "document", "nettete"}));
    EXPECT_EQ(sortie.width, 1600);
}

// A failure never stops the preparation. A failed enlargement leaves the other filters working on
// the source, whereas a failure further on gives up the effect of the whole chain, not just of the
// filter that failed.
TEST(Pretraitement, FailingFiltersArePassedOver)
{
    struct Cas {
        std::vector<std::string> enEchec;
        int largeur;         // of the result
        std::uint8_t pixel;  // 200 from the fake enlargement, 128 from the source
    };
    const Cas cas[] = {
        {{"lanczos"}, 500, 128},    // the unscaled image goes on
        {{"nettete"}, 1500, 200},   // the enlarged image, unfiltered
        {{"couleurs"}, 1500, 200},  // a failure early in the chain does the same
        {{"lanczos", "document"}, 500, 128},
    };
    for (const Cas& c : cas) {
        FauxFiltres filtres;
        filtres.enEchec = c.enEchec;
        const Image sortie = vemo::platform::renderFilterImage(pretraiter(Image::filled(500, 700, 1, 128), filtres));
        EXPECT_EQ(sortie.width, c.largeur) << c.enEchec[0];
        EXPECT_EQ(sortie.pixels.at(0), c.pixel) << c.enEchec[0];
    }
}

TEST(Pretraitement, RawOptionOnlyTurnsTheImage)
{
    Banc banc;
    banc.reglages.sansPretraitement = true;
    Image source = Image::filled(40, 60, 1, 0);
    source.row(0)[0] = 255;
    const std::optional<Image> prepare = preparer(source, 6, banc.contexte());
    ASSERT_TRUE(prepare);
    EXPECT_TRUE(banc.filtres.appels.empty());
    EXPECT_EQ(prepare->width, 60);
    EXPECT_EQ(prepare->height, 40);
    EXPECT_EQ(prepare->row(0)[59], 255);  // orientation 6 turns the top-left corner to the top-right
}

TEST(Pretraitement, PreparationPreprocessesByDefault)
{
    Banc banc;
    const std::optional<Image> prepare = preparer(Image::filled(2000, 100, 1, 10), 1, banc.contexte());
    ASSERT_TRUE(prepare);
    EXPECT_EQ(banc.filtres.appels.size(), 3u);
    // An image without pixels gives no result at all, which callers must test for.
    EXPECT_FALSE(preparer(Image{}, 1, banc.contexte()));
}

}  // namespace
}  // namespace pagelens::test
