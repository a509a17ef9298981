/*
 * Writes the recognised pages either as plain text or as a JSON document. Both forms walk pages,
 * lines and blocks in the order given, but only the JSON carries positions, which it converts from
 * pixels to fractions of the page.
 */
#include "pagelens/Sortie.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace pagelens {
namespace {

// The confidence is a single-precision number: written with the fewest
// digits that give it back, not with the digits of its double widening.
double commeFloat(float valeur)
{
    char chiffres[32];
    // The float 0.9 becomes "0.9" and is read back as the double 0.9; a direct widening would be
    // written 0.8999999761581421.
    const auto fin = std::to_chars(chiffres, chiffres + sizeof chiffres, valeur).ptr;
    double resultat = valeur;
    std::from_chars(chiffres, fin, resultat);
    return resultat;
}

} // namespace

std::string texteBrut(const std::vector<PageResultat>& pages)
{
    std::string texte;
    bool premierePage = true;
    for (const PageResultat& page : pages) {
        // The separator comes before each page but the first, even when a page has no lines: pages
        // "A", empty and "B" give "A\n\nB\n".
        if (!premierePage)
            texte += '\n';
        premierePage = false;
        bool premiereLigne = true;
        for (const Ligne& ligne : page.lignes) {
            if (!premiereLigne)
                texte += '\n';
            premiereLigne = false;
            bool premierBloc = true;
            for (const Bloc& bloc : ligne) {
                if (!premierBloc)
                    texte += ' ';
                premierBloc = false;
                texte += bloc.texte;
            }
        }
    }
    texte += '\n';
    return texte;
}

TexteJSON texteJSON(const std::vector<PageResultat>& pages)
{
    // Made an array explicitly, so that a run without blocks writes [] and not null.
    nlohmann::ordered_json lignes = nlohmann::ordered_json::array();
    for (const PageResultat& page : pages)
        for (const Ligne& ligne : page.lignes)
            for (const Bloc& bloc : ligne) {
                // The ordered type keeps insertion order, so the order of these assignments is the
                // order of the keys in the output.
                nlohmann::ordered_json enregistrement;
                enregistrement["page"] = page.page;
                enregistrement["texte"] = bloc.texte;
                enregistrement["confiance"] = commeFloat(bloc.confiance);
                enregistrement["x"] = bloc.x / page.largeur;
                // Gives the lower edge measured from the bottom: yHaut 100 and hauteur 50 on a
                // page 1000 high give 1 - 0.15 = 0.85.
                enregistrement["y"] = 1.0 - (bloc.yHaut + bloc.hauteur) / page.hauteur;
                enregistrement["largeur"] = bloc.largeur / page.largeur;
                enregistrement["hauteur"] = bloc.hauteur / page.hauteur;
                lignes.push_back(std::move(enregistrement));
            }
    nlohmann::ordered_json document;
    document["lignes"] = std::move(lignes);
    TexteJSON resultat;
    // dump throws on text that is not valid UTF-8; the message then goes to erreur and texte stays
    // empty.
    try {
        resultat.texte = document.dump() + "\n";
    } catch (const nlohmann::json::exception& e) {
        resultat.erreur = e.what();
    }
    return resultat;
}

} // namespace pagelens
