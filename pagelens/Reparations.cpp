/*
 * Corrects recognised text in two separate ways: swapping look-alike letters by table, and
 * choosing a better reading when a date looks cut or garbled. For dates, texteRetenu tries the
 * cheap remedy first, the other candidates of the same observation, and only then has
 * relireSansCorrection run recognition again on an enlarged crop. That second reading calls the
 * recogniser directly and not texteRetenu, so a repair cannot set off another.
 */
#include "pagelens/Reparations.h"

#include "pagelens/Contexte.h"
#include "pagelens/Requete.h"
#include "platform/pagelens/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace pagelens {

const TableHomoglyphes& homoglyphes()
{
    // Built on the first call and shared afterwards. The keys are Cyrillic although they look
    // Latin, so retyping one on a Latin keyboard would break its lookup. Some pairs, such as "т"
    // to "m", follow the italic shape of the letter.
    static const TableHomoglyphes table = {
        {"А", "A"}, {"В", "B"}, {"Е", "E"}, {"К", "K"}, {"М", "M"}, {"Н", "H"}, {"О", "O"}, {"Р", "P"},
        {"С", "C"}, {"Т", "T"}, {"Х", "X"}, {"У", "Y"}, {"а", "a"}, {"е", "e"}, {"о", "o"}, {"р", "p"},
        {"с", "c"}, {"у", "y"}, {"х", "x"}, {"и", "u"}, {"п", "n"}, {"т", "m"}, {"к", "k"},
    };
    return table;
}

std::string remplacerHomoglyphes(std::string_view texte, const TableHomoglyphes& table)
{
    std::string resultat;
    resultat.reserve(texte.size());
    for (const std::string& caractere : vemo::platform::splitCharacters(texte)) {
        const auto trouve = table.find(caractere);
        resultat += trouve == table.end() ? caractere : trouve->second;
    }
    return resultat;
}

MotifsDate MotifsDate::creer()
{
    // Both patterns are constants of the program, known to compile.
    return {*vemo::platform::RegexMatcher::compile(regexDateValide),
            *vemo::platform::RegexMatcher::compile(regexDebutDate)};
}

bool dateCassee(std::string_view texte, const MotifsDate& motifs)
{
    // "12/03/202" is broken: it matches the start but lacks a fourth digit of year. "12/03/2024"
    // matches both patterns and is left alone, and so is a text that holds one full date beside a
    // broken one.
    return motifs.debutDate.search(texte) && !motifs.dateValide.search(texte);
}

std::optional<TexteRetenu> texteRetenu(const vemo::platform::TextObservation& observation,
                                       const vemo::platform::Image& bitmap, const Contexte& contexte)
{
    const std::vector<vemo::platform::RecognizedText> candidats = observation.topCandidates(5);
    if (candidats.empty())
        return std::nullopt;
    const vemo::platform::RecognizedText& premier = candidats.front();
    if (!dateCassee(premier.text, contexte.motifs))
        return TexteRetenu{premier.text, premier.confidence};
    // The first candidate holding a full date wins, in the order the service gives them, and
    // brings its own confidence.
    for (const vemo::platform::RecognizedText& candidat : candidats)
        if (contexte.motifs.dateValide.search(candidat.text))
            return TexteRetenu{candidat.text, candidat.confidence};
    // The second reading returns text only, so the first candidate's confidence is kept with it.
    if (std::optional<std::string> relu = relireSansCorrection(bitmap, observation.boundingBox, contexte))
        return TexteRetenu{*relu, premier.confidence};
    return TexteRetenu{premier.text, premier.confidence};
}

std::optional<std::string> relireSansCorrection(const vemo::platform::Image& bitmap,
                                                const vemo::platform::NormalizedRect& boite, const Contexte& contexte)
{
    const double W = bitmap.width, H = bitmap.height;
    // The margin is half the height of the box, on every side: a box 40 pixels high gets 20 pixels
    // around it, so the crop is 40 pixels wider and higher before it is clipped.
    const double m = boite.height * H * 0.5;
    const double x = boite.minX() * W - m;
    const double y = (1.0 - boite.maxY()) * H - m;
    const double largeur = boite.width * W + 2 * m;
    const double hauteur = boite.height * H + 2 * m;
    // The smallest rectangle with whole-pixel edges that holds it, within the bitmap.
    const double gauche = std::max(0.0, std::floor(x)), haut = std::max(0.0, std::floor(y));
    const double droite = std::min(W, std::ceil(x + largeur)), bas = std::min(H, std::ceil(y + hauteur));
    // A box lying wholly outside the bitmap leaves nothing to crop once clipped.
    if (!(droite > gauche) || !(bas > haut))
        return std::nullopt;
    const std::optional<vemo::platform::Image> morceau =
        vemo::platform::cropImage(bitmap, static_cast<int>(gauche), static_cast<int>(haut),
                                  static_cast<int>(droite - gauche), static_cast<int>(bas - haut));
    if (!morceau)
        return std::nullopt;
    const vemo::platform::RecognitionOutcome lu = contexte.reconnaisseur.perform(nouvelleRequete(false), *morceau);
    std::string texte;
    // After an error texte stays empty, fails the date pattern below and so gives no result; the
    // caller then keeps its first candidate.
    if (!lu.error) {
        for (const vemo::platform::TextObservation& observation : lu.observations) {
            const std::vector<vemo::platform::RecognizedText> meilleur = observation.topCandidates(1);
            if (meilleur.empty())
                continue;
            if (!texte.empty())
                texte += ' ';
            texte += meilleur.front().text;
        }
    }
    // The pieces were joined by spaces, which the pattern does not allow inside a date, so a date
    // split between two observations does not count.
    if (!contexte.motifs.dateValide.search(texte))
        return std::nullopt;
    return texte;
}

} // namespace pagelens
