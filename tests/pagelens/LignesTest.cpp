/*
 * Checks how text blocks are grouped into lines and how blocks and lines are put in order. The
 * tests build blocks from a wanted centre and height, pass them to the grouping or sorting
 * functions, and reduce the result to its texts, so an expected value reads as lists of names. The
 * tests share no state, and the two sorts work in place on the vector they are given.
 */
#include "pagelens/Lignes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pagelens {
namespace {

// A block of the given centre and height, named by its text.
Bloc bloc(const std::string& texte, double centreVoulu, double hauteur, double x = 0)
{
    // A block stores its top edge, not its centre: centre 100 and height 20 give a top of 90.
    return Bloc{texte, 0.9f, x, centreVoulu - hauteur / 2, 10, hauteur};
}

std::vector<std::vector<std::string>> textes(const std::vector<Ligne>& lignes)
{
    std::vector<std::vector<std::string>> t;
    for (const Ligne& l : lignes) {
        // Added before the blocks are read, so an empty line still shows up as an empty list.
        t.emplace_back();
        for (const Bloc& b : l)
            t.back().push_back(b.texte);
    }
    return t;
}

using Lignes = std::vector<std::vector<std::string>>;

TEST(Lignes, GroupingByTheFirstBlockOfTheLine)
{
    struct Cas {
        const char* nom;
        std::vector<Bloc> blocs;
        Lignes attendu;
    };
    // Heights 20 and 30 give a limit of 10 between centres. In the third case c is 8 from b but 16
    // from a, the first block, so it starts a new line.
    const Cas cas[] = {
        {"no blocks", {}, {}},
        {"9.9 below half the smaller height", {bloc("a", 100, 20), bloc("b", 109.9, 30)}, {{"a", "b"}}},
        {"10 is not below it", {bloc("a", 100, 20), bloc("b", 110, 30)}, {{"a"}, {"b"}}},
        {"compared with the first block",
         {bloc("a", 100, 20), bloc("b", 108, 20), bloc("c", 116, 20)},
         {{"a", "b"}, {"c"}}},
        {"sorted by x within a line",
         {bloc("droite", 100, 20, 300), bloc("gauche", 101, 20, 10), bloc("milieu", 102, 20, 150)},
         {{"gauche", "milieu", "droite"}}},
        {"equal x keep their order", {bloc("un", 100, 20, 5), bloc("deux", 101, 20, 5)}, {{"un", "deux"}}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(textes(grouperEnLignes(c.blocs)), c.attendu) << c.nom;
}

TEST(Lignes, SortByCentreIsStable)
{
    // a1 and a2 share centre 100 but their tops are 95 and 85: a sort by top would put a2 first.
    std::vector<Bloc> blocs = {bloc("c", 300, 10), bloc("a1", 100, 10), bloc("b", 200, 10), bloc("a2", 100, 30)};
    trierParCentre(blocs);
    std::vector<std::string> ordre;
    for (const Bloc& b : blocs)
        ordre.push_back(b.texte);
    EXPECT_EQ(ordre, (std::vector<std::string>{"a1", "a2", "b", "c"}));
}

TEST(Lignes, SortLinesByTheirFirstBlock)
{
    std::vector<Ligne> lignes = {{bloc("bas", 500, 10)},
                                 {},
                                 {bloc("haut", 50, 10), bloc("x", 900, 10)},
                                 {bloc("milieu", 200, 10)},
                                 {bloc("zero", 0, 0)}};
    trierLignesParPremierBloc(lignes);
    // The empty line counts as centre 0 and stays before the block at 0.
    EXPECT_EQ(textes(lignes), (Lignes{{}, {"zero"}, {"haut", "x"}, {"milieu"}, {"bas"}}));
}

// Lines whose first blocks sit on one baseline, their centres apart only by
// the rounding of their heights, go left to right whatever order they came in.
TEST(Lignes, SortLinesOnOneBaselineLeftToRight)
{
    // Far smaller than the 0.5 that sets "dessus" and "dessous" apart. Those two have x values
    // that would misplace them if x were compared first, and Ville has the smallest of the three
    // near-equal centres, so comparing centres exactly would put it before Nom.
    const double bruit = 1e-9;
    for (const bool inverse : {false, true}) {
        std::vector<Ligne> lignes = {{bloc("Ville", 100 - bruit, 10, 400)},
                                     {bloc("Nom", 100, 10 + bruit, 60)},
                                     {bloc("Prenom", 100 + bruit, 10, 160)},
                                     {bloc("dessous", 100.5, 10, 0)},
                                     {bloc("dessus", 99.5, 10, 500)}};
        if (inverse)
            std::reverse(lignes.begin(), lignes.end());
        trierLignesParPremierBloc(lignes);
        EXPECT_EQ(textes(lignes), (Lignes{{"dessus"}, {"Nom"}, {"Prenom"}, {"Ville"}, {"dessous"}})) << inverse;
    }
}

}  // namespace
}  // namespace pagelens
