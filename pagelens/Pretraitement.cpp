#include "pagelens/Pretraitement.h"

#include "pagelens/Contexte.h"
#include "platform/pagelens/ImageFilters.h"

#include <algorithm>
#include <cmath>

namespace pagelens {

double facteurAgrandissement(double w, double h)
{
    if (!(w < 1500))
        return 1.0;
    return std::min(std::sqrt(60'000'000.0 / std::max(1.0, w * h)), std::min(4.0, 1500.0 / w));
}

vemo::platform::FilterImage pretraiter(vemo::platform::Image image, vemo::platform::ImageFilters& filtres)
{
    vemo::platform::Image agrandie = std::move(image);
    const double s = facteurAgrandissement(agrandie.width, agrandie.height);
    if (s > 1) {
        if (std::optional<vemo::platform::Image> plusGrande =
                filtres.lanczosScale(agrandie, static_cast<float>(s), 1.0f))
            agrandie = std::move(*plusGrande);
    }
    const int largeur = agrandie.width, hauteur = agrandie.height;

    // The enlarged image stays as it is, in case a filter fails. From the
    // colour controls on, the filters work on a filter image, whose samples
    // go past white and black: the contrast raised there lifts the paper
    // and faint ink alike above white, and the document enhancer brings
    // them back apart. Only the rendering clips.
    std::optional<vemo::platform::FilterImage> resultat = filtres.colourControls(agrandie, 0.0f, 1.5f, 0.03f);
    if (resultat)
        resultat = filtres.documentEnhance(std::move(*resultat), 1.0f);
    if (resultat)
        resultat = filtres.unsharpMask(std::move(*resultat), 1.5f, 0.7f);
    if (!resultat || resultat->empty())
        return vemo::platform::toFilterImage(agrandie);
    // A filter may change the extent; keep that of the enlarged image.
    if (resultat->width != largeur || resultat->height != hauteur) {
        if (std::optional<vemo::platform::FilterImage> rogne = vemo::platform::cropImage(
                *resultat, 0, 0, std::min(largeur, resultat->width), std::min(hauteur, resultat->height)))
            return std::move(*rogne);
        return vemo::platform::toFilterImage(agrandie);
    }
    return std::move(*resultat);
}

TaillePreparee taillePreparee(const vemo::platform::Image& image, int orientation, const Contexte& contexte)
{
    const bool couchee = orientation >= 5 && orientation <= 8;
    TaillePreparee taille{couchee ? image.height : image.width, couchee ? image.width : image.height};
    if (contexte.reglages.sansPretraitement)
        return taille;
    const double s = facteurAgrandissement(taille.largeur, taille.hauteur);
    if (s > 1) {
        const float f = static_cast<float>(s);
        taille.largeur = std::max(1, static_cast<int>(std::lround(static_cast<double>(taille.largeur) * f)));
        taille.hauteur = std::max(1, static_cast<int>(std::lround(static_cast<double>(taille.hauteur) * f)));
    }
    return taille;
}

std::optional<vemo::platform::Image> preparer(vemo::platform::Image image, int orientation, const Contexte& contexte)
{
    if (image.empty())
        return std::nullopt;
    vemo::platform::Image tournee = vemo::platform::orientImage(std::move(image), orientation);
    if (contexte.reglages.sansPretraitement)
        return tournee;
    vemo::platform::Image rendue = vemo::platform::renderFilterImage(pretraiter(std::move(tournee), contexte.filtres));
    if (rendue.empty())
        return std::nullopt;
    return rendue;
}

} // namespace pagelens
