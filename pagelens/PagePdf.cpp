/*
 * Gives a PDF page's text from its own text layer, and adds what recognition finds outside that
 * layer. Both sources end up in points from the crop box's top-left corner, so their blocks can be
 * compared and sorted together. Completion renders the page, prepares and recognises the bitmap,
 * then scales the boxes back to points. An empty result at any stage means the caller has to fall
 * back, on the plain text layer or on full recognition.
 */
#include "pagelens/PagePdf.h"

#include "pagelens/Contexte.h"
#include "pagelens/Lignes.h"
#include "pagelens/Pretraitement.h"
#include "pagelens/Reconnaissance.h"
#include "platform/pagelens/PdfDocument.h"
#include "platform/pagelens/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pagelens {
namespace {

double longueurCommune(double debutA, double longueurA, double debutB, double longueurB)
{
    // Disjoint intervals give a negative difference, which the 0 floor turns into no overlap.
    return std::max(0.0, std::min(debutA + longueurA, debutB + longueurB) - std::max(debutA, debutB));
}

} // namespace

std::optional<PageResultat> lireCoucheTexte(const vemo::platform::PdfPage& page, std::int64_t numero,
                                            const Contexte& contexte)
{
    if (contexte.reglages.forcerOCR)
        return std::nullopt;
    if (vemo::platform::countCharacters(vemo::platform::trimWhitespace(page.text())) < 20)
        return std::nullopt;
    const vemo::platform::PdfRect crop = page.cropBox();
    PageResultat resultat;
    resultat.page = numero;
    resultat.largeur = crop.width;
    resultat.hauteur = crop.height;
    for (const vemo::platform::PdfTextLine& ligne : page.textLines()) {
        std::string texte = vemo::platform::trimWhitespace(ligne.text);
        if (texte.empty())
            continue;
        const vemo::platform::PdfRect& b = ligne.bounds;
        // PDF ordinates grow upwards while yHaut grows downwards: with the crop's top at 792 and a
        // line's top at 720, yHaut is 72.
        resultat.lignes.push_back(
            {Bloc{std::move(texte), 1.0f, b.minX() - crop.minX(), crop.maxY() - b.maxY(), b.width, b.height}});
    }
    if (resultat.lignes.empty())
        return std::nullopt;
    return resultat;
}

std::optional<PageResultat> completerAvecVision(const vemo::platform::PdfPage& page, const PageResultat& coucheTexte,
                                                const Contexte& contexte)
{
    // The text layer's boxes ignore rotation but the rendering is upright, so scaling alone would
    // not align the two.
    if (page.rotation() != 0)
        return std::nullopt;
    std::optional<vemo::platform::Image> bitmap = rendrePage(page, 200, 3000);
    if (!bitmap)
        return std::nullopt;
    const std::optional<vemo::platform::Image> prepare = preparer(std::move(*bitmap), 1, contexte);
    if (!prepare)
        return std::nullopt;
    const Reconnaissance lu = reconnaitre(*prepare, contexte);
    if (lu.erreur)
        return std::nullopt;

    // Taken from the prepared size, not from the dpi, because the side limit, truncation and
    // enlargement all change the real scale.
    const double sx = prepare->width / coucheTexte.largeur;
    const double sy = prepare->height / coucheTexte.hauteur;
    PageResultat resultat = coucheTexte;
    for (const Ligne& ligne : lu.lignes) {
        for (const Bloc& b : ligne) {
            const Bloc enPoints{b.texte, b.confiance, b.x / sx, b.yHaut / sy, b.largeur / sx, b.hauteur / sy};
            // The negated test also drops NaN, and it keeps partCouverte from dividing by a zero
            // area.
            if (!(enPoints.largeur * enPoints.hauteur > 0))
                continue;
            // Compared with the original layer, not with resultat, so added blocks do not suppress
            // one another.
            if (partCouverte(enPoints, coucheTexte) < 0.3)
                resultat.lignes.push_back({enPoints});
        }
    }
    trierLignesParPremierBloc(resultat.lignes);
    return resultat;
}

double partCouverte(const Bloc& boite, const PageResultat& coucheTexte)
{
    // A box 100 by 10 at the origin, over a layer block 46 by 10 at the same corner, is covered
    // for 48 by 10, a share of 0.48.
    double couvert = 0;
    for (const Ligne& ligne : coucheTexte.lignes)
        for (const Bloc& c : ligne)
            couvert += longueurCommune(c.x - 2, c.largeur + 4, boite.x, boite.largeur) *
                       longueurCommune(c.yHaut - 2, c.hauteur + 4, boite.yHaut, boite.hauteur);
    return couvert / (boite.largeur * boite.hauteur);
}

TailleRendu tailleRendu(const vemo::platform::PdfPage& page, double dpi, double coteMax)
{
    const vemo::platform::PdfRect crop = page.cropBox();
    // A quarter turn swaps the sides of the upright page.
    const bool couchee = page.rotation() % 180 != 0;
    const double w = couchee ? crop.height : crop.width;
    const double h = couchee ? crop.width : crop.height;
    TailleRendu taille;
    // The smaller scale wins: at 200 dpi and a limit of 3000, a page of 1000 by 2000 points gets
    // 1.5, not 2.78, and becomes 1500 by 3000 pixels.
    taille.echelle = std::min(dpi / 72.0, coteMax / std::max(w, h));
    const double pw = std::trunc(w * taille.echelle), ph = std::trunc(h * taille.echelle);
    // A size that is not a finite number of pixels, or one too large for
    // a bitmap, is no size: the page then counts as not renderable.
    constexpr double limite = std::numeric_limits<int>::max();
    // Written so that NaN fails too; the bound also keeps rendrePage's casts to int in range.
    if (!(pw >= 1 && pw <= limite && ph >= 1 && ph <= limite && taille.echelle > 0))
        return TailleRendu{};
    taille.largeur = static_cast<std::int64_t>(pw);
    taille.hauteur = static_cast<std::int64_t>(ph);
    return taille;
}

std::optional<vemo::platform::Image> rendrePage(const vemo::platform::PdfPage& page, double dpi, double coteMax)
{
    const TailleRendu taille = tailleRendu(page, dpi, coteMax);
    if (taille.largeur <= 0 || taille.hauteur <= 0)
        return std::nullopt;
    return page.render(taille.echelle, static_cast<int>(taille.largeur), static_cast<int>(taille.hauteur));
}

} // namespace pagelens
