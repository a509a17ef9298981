#include "pagelens/Bandes.h"

#include <algorithm>

namespace pagelens {

Decoupage decouperEnBandes(std::int64_t largeur, std::int64_t hauteur)
{
    Decoupage d;
    if (largeur < 1 || hauteur < 1)
        return d;
    // At least one row, since largeur and hauteur are; the overlap being a
    // fifth of it, every band starts below the previous one.
    d.hauteurBande = std::min(largeur * 3 / 2, hauteur);
    d.marge = d.hauteurBande / 10;
    d.recouvrement = d.hauteurBande / 5;
    std::int64_t debut = 0;
    for (;;) {
        Bande bande;
        bande.debut = debut;
        bande.fin = std::min(hauteur, debut + d.hauteurBande);
        const bool derniere = debut + d.hauteurBande >= hauteur;
        bande.zoneBasse = debut == 0 ? 0 : debut + d.marge;
        bande.zoneHaute = derniere ? hauteur : bande.fin - d.marge;
        d.bandes.push_back(bande);
        if (derniere)
            break;
        debut = bande.fin - d.recouvrement;
        if (debut >= hauteur)
            break;
    }
    return d;
}

} // namespace pagelens
