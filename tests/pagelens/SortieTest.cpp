/*
 * Checks the two forms in which recognized pages are written. Plain text puts a space between
 * blocks and a line break after each line, while JSON gives one record per block on a single line.
 * Blocks come in with pixel positions counted from the top of the page; the JSON turns them into
 * fractions of the page size, with y at the block's lower edge counted from the bottom.
 */
#include "pagelens/Sortie.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pagelens {
namespace {

Bloc bloc(std::string texte, double x = 0, double yHaut = 0, double largeur = 10, double hauteur = 10)
{
    return Bloc{std::move(texte), 0.5f, x, yHaut, largeur, hauteur};
}

TEST(Sortie, PlainTextJoinsBlocksLinesAndPages)
{
    const std::vector<PageResultat> pages = {
        {1, {{bloc("a"), bloc("b")}, {bloc("c")}}, 100, 100},
        {2, {{bloc("d")}}, 100, 100},
    };
    EXPECT_EQ(texteBrut(pages), "a b\nc\nd\n");
    // The text ends in a line break even when there are no pages.
    EXPECT_EQ(texteBrut({}), "\n");
    // A page without lines gives an empty line.
    EXPECT_EQ(texteBrut({{1, {}, 1, 1}, {2, {{bloc("x")}}, 1, 1}}), "\nx\n");
}

TEST(Sortie, JsonRecordsAreFractionsFromTheLowerLeftCorner)
{
    const std::vector<PageResultat> pages = {
        {1, {{bloc("plein", 0, 0, 50, 200), bloc("haut", 25, 0, 25, 20)}}, 100, 200},
        {3, {{Bloc{"Été « guillemets » \"x\"", 0.95f, 10, 150, 20, 50}}}, 100, 200},
    };
    const TexteJSON json = texteJSON(pages);
    ASSERT_TRUE(json.erreur.empty());
    ASSERT_EQ(json.texte.back(), '\n');
    EXPECT_EQ(json.texte.find('\n'), json.texte.size() - 1);  // compact: one line
    const nlohmann::json doc = nlohmann::json::parse(json.texte);
    ASSERT_EQ(doc.size(), 1u);
    const nlohmann::json& lignes = doc.at("lignes");
    ASSERT_EQ(lignes.size(), 3u);
    for (const auto& r : lignes)
        EXPECT_EQ(r.size(), 7u);
    EXPECT_EQ(lignes[0]["page"], 1);
    EXPECT_EQ(lignes[0]["texte"], "plein");
    EXPECT_DOUBLE_EQ(lignes[0]["y"].get<double>(), 0.0);  // top 0, full height
    EXPECT_DOUBLE_EQ(lignes[1]["y"].get<double>(), 0.9);  // 1 - 20 / 200
    EXPECT_DOUBLE_EQ(lignes[1]["x"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ(lignes[1]["largeur"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ(lignes[1]["hauteur"].get<double>(), 0.1);
    EXPECT_EQ(lignes[2]["page"], 3);
    EXPECT_EQ(lignes[2]["texte"], "Été « guillemets » \"x\"");
    EXPECT_DOUBLE_EQ(lignes[2]["y"].get<double>(), 0.0);
    // The confidence is written as the single-precision number it is.
    EXPECT_NE(json.texte.find("\"confiance\":0.95,"), std::string::npos) << json.texte;
}

TEST(Sortie, JsonWithoutPagesHasAnEmptyArray)
{
    EXPECT_EQ(texteJSON({}).texte, "{\"lignes\":[]}\n");
}

TEST(Sortie, JsonWriterFailureIsReported)
{
    // The byte 0xff cannot occur in UTF-8, so the text cannot be written as JSON. The failure
    // comes back as a message of one line, with no partial output beside it.
    const TexteJSON json = texteJSON({{1, {{bloc("\xff\xfe pas de l'UTF-8")}}, 10, 10}});
    EXPECT_TRUE(json.texte.empty());
    EXPECT_FALSE(json.erreur.empty());
    EXPECT_EQ(json.erreur.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace pagelens
