/*
 * Orders blocks and gathers them into reading lines, by vertical centre rather than top edge, so
 * that blocks of unequal height can share a line. Grouping looks only at the last line opened,
 * hence its need for blocks already sorted by centre. The line sort then takes each line's first
 * block as its key.
 */
#include "pagelens/Lignes.h"

#include <algorithm>
#include <cmath>

namespace pagelens {

double centre(const Bloc& bloc)
{
    return bloc.yHaut + bloc.hauteur * 0.5;
}

void trierParCentre(std::vector<Bloc>& blocs)
{
    std::stable_sort(blocs.begin(), blocs.end(), [](const Bloc& a, const Bloc& b) { return centre(a) < centre(b); });
}

std::vector<Ligne> grouperEnLignes(const std::vector<Bloc>& blocsTries)
{
    std::vector<Ligne> lignes;
    for (const Bloc& bloc : blocsTries) {
        if (!lignes.empty() && !lignes.back().empty()) {
            const Bloc& premier = lignes.back().front();
            // Measured from the line's first block, so a slanting run cannot drift: heights 20 and
            // 12 allow a gap below 6.
            if (std::fabs(centre(bloc) - centre(premier)) < 0.5 * std::min(bloc.hauteur, premier.hauteur)) {
                lignes.back().push_back(bloc);
                continue;
            }
        }
        lignes.push_back({bloc});
    }
    // Only now may front() change, since grouping compared against it.
    for (Ligne& ligne : lignes)
        std::stable_sort(ligne.begin(), ligne.end(), [](const Bloc& a, const Bloc& b) { return a.x < b.x; });
    return lignes;
}

void trierLignesParPremierBloc(std::vector<Ligne>& lignes)
{
    const auto cle = [](const Ligne& ligne) { return ligne.empty() ? 0.0 : centre(ligne.front()); };
    std::stable_sort(lignes.begin(), lignes.end(), [&](const Ligne& a, const Ligne& b) { return cle(a) < cle(b); });
    // Lines whose centres differ by less than a hundredth of the smaller
    // height sit on one baseline (the difference is the rounding of their
    // heights): they go left to right.
    const auto memeBase = [&](const Ligne& a, const Ligne& b) {
        return !a.empty() && !b.empty() &&
               std::fabs(cle(a) - cle(b)) < 0.01 * std::min(a.front().hauteur, b.front().hauteur);
    };
    for (auto debut = lignes.begin(); debut != lignes.end();) {
        auto fin = debut + 1;
        // Closeness is not transitive, so it cannot serve in the sort above; an empty line stays a
        // run of one.
        while (fin != lignes.end() && memeBase(*debut, *fin))
            ++fin;
        std::stable_sort(debut, fin, [](const Ligne& a, const Ligne& b) { return a.front().x < b.front().x; });
        debut = fin;
    }
}

} // namespace pagelens
