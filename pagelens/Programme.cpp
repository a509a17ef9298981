#include "pagelens/Programme.h"

#include "pagelens/Contexte.h"
#include "pagelens/ImageDebug.h"
#include "pagelens/PagePdf.h"
#include "pagelens/Pretraitement.h"
#include "pagelens/Reconnaissance.h"
#include "pagelens/Sortie.h"

#include "platform/pagelens/ImageFilters.h"

#include <ostream>

namespace pagelens {
namespace {

// The message and its line end, then the exit status to end with.
int erreur(std::ostream& erreurs, const std::string& message, int code)
{
    erreurs << message << '\n' << std::flush;
    return code;
}

void avertir(std::ostream& erreurs, const std::string& message)
{
    erreurs << message << '\n' << std::flush;
}

// The orientation entry when it is a valid EXIF orientation, else upright.
int orientationValide(const std::optional<std::int64_t>& orientation)
{
    return orientation && *orientation >= 1 && *orientation <= 8 ? static_cast<int>(*orientation) : 1;
}

// A page without ink has no lines: it is neither prepared nor read, and
// keeps the size its preparation would have given it. Nothing for a page
// with ink.
std::optional<PageResultat> pageSansEncre(const vemo::platform::Image& image, int orientation, std::int64_t numero,
                                          const Contexte& contexte, const std::string& suffixeDebug)
{
    if (!contexte.filtres.blank(image))
        return std::nullopt;
    const TaillePreparee taille = taillePreparee(image, orientation, contexte);
    if (contexte.reglages.debug)
        ecrireDebug(vemo::platform::Image::filled(taille.largeur, taille.hauteur, 1, 255), contexte.reglages.chemin,
                    suffixeDebug);
    return PageResultat{numero, {}, static_cast<double>(taille.largeur), static_cast<double>(taille.hauteur)};
}

// The image road; nothing on success, else the exit status.
std::optional<int> lireFichierImage(const Contexte& contexte, Services& services, std::vector<PageResultat>& pages,
                                    std::ostream& erreurs)
{
    std::optional<vemo::platform::DecodedImage> source = services.lireImage(contexte.reglages.chemin);
    if (!source || source->image.empty())
        return erreur(erreurs, "Erreur: image illisible", 2);
    const int orientation = orientationValide(source->orientation);
    if (std::min(source->image.width, source->image.height) < 32)
        return std::nullopt;
    if (std::optional<PageResultat> vide = pageSansEncre(source->image, orientation, 1, contexte, "")) {
        pages.push_back(std::move(*vide));
        return std::nullopt;
    }
    // The decoded image goes into the preparation, which frees it as soon
    // as it has what it needs of it.
    const std::optional<vemo::platform::Image> prepare = preparer(std::move(source->image), orientation, contexte);
    source.reset();
    if (!prepare)
        return erreur(erreurs, "Erreur: prétraitement impossible", 2);
    if (contexte.reglages.debug)
        ecrireDebug(*prepare, contexte.reglages.chemin, "");
    Reconnaissance lu = reconnaitre(*prepare, contexte);
    if (lu.erreur)
        return erreur(erreurs, "Erreur: " + *lu.erreur, 3);
    pages.push_back(PageResultat{1, std::move(lu.lignes), static_cast<double>(prepare->width),
                                 static_cast<double>(prepare->height)});
    return std::nullopt;
}

// One page of a PDF; its result, or nothing after a warning.
std::optional<PageResultat> lirePagePdf(const vemo::platform::PdfPage& page, int index, const Contexte& contexte,
                                        std::ostream& erreurs)
{
    const std::int64_t k = index + 1;
    if (std::optional<PageResultat> couche = lireCoucheTexte(page, k, contexte)) {
        if (index == 0) {
            if (std::optional<PageResultat> complete = completerAvecVision(page, *couche, contexte))
                return complete;
        }
        return couche;
    }
    std::optional<vemo::platform::Image> prepare;
    if (std::optional<vemo::platform::Image> bitmap = rendrePage(page, 200, 3000)) {
        if (std::optional<PageResultat> vide = pageSansEncre(*bitmap, 1, k, contexte, ".p" + std::to_string(k)))
            return vide;
        prepare = preparer(std::move(*bitmap), 1, contexte);
    }
    if (!prepare) {
        avertir(erreurs, "Page " + std::to_string(k) + " : rendu impossible");
        return std::nullopt;
    }
    if (contexte.reglages.debug)
        ecrireDebug(*prepare, contexte.reglages.chemin, ".p" + std::to_string(k));
    Reconnaissance lu = reconnaitre(*prepare, contexte);
    if (lu.erreur) {
        avertir(erreurs, "Page " + std::to_string(k) + " : " + *lu.erreur);
        return std::nullopt;
    }
    return PageResultat{k, std::move(lu.lignes), static_cast<double>(prepare->width),
                        static_cast<double>(prepare->height)};
}

// The PDF road; nothing on success, else the exit status.
std::optional<int> lireFichierPdf(const Contexte& contexte, Services& services, std::vector<PageResultat>& pages,
                                  std::ostream& erreurs)
{
    const std::unique_ptr<vemo::platform::PdfDocument> document = services.ouvrirPdf(contexte.reglages.chemin);
    if (!document)
        return erreur(erreurs, "Erreur: PDF illisible", 2);
    std::int64_t n = document->pageCount();
    if (contexte.reglages.maxPages >= 1 && contexte.reglages.maxPages < n)
        n = contexte.reglages.maxPages;
    for (int i = 0; i < n; ++i) {
        // Everything of one page, bitmaps included, is freed before the next.
        std::optional<PageResultat> resultat;
        {
            const std::unique_ptr<vemo::platform::PdfPage> page = document->page(i);
            if (!page)
                continue;
            resultat = lirePagePdf(*page, i, contexte, erreurs);
        }
        if (resultat)
            pages.push_back(std::move(*resultat));
    }
    // A document that counts pages but gave none (each failed, or its page
    // tree led nowhere) has no text to give: that is a failure, not an
    // empty success. A document without pages is an empty success.
    if (n > 0 && pages.empty())
        return erreur(erreurs, "Erreur: aucune page lisible", 3);
    return std::nullopt;
}

} // namespace

int executer(const std::vector<std::string>& args, Services& services, std::ostream& sortie, std::ostream& erreurs)
{
    const std::optional<Reglages> reglages = lireArguments(args);
    if (!reglages)
        return erreur(erreurs, kUsage, 1);

    const MotifsDate motifs = MotifsDate::creer();
    const Contexte contexte{*reglages, services.reconnaisseur, services.filtres, homoglyphes(), motifs};
    std::vector<PageResultat> pages;
    const std::optional<int> echec = estCheminPdf(reglages->chemin)
                                         ? lireFichierPdf(contexte, services, pages, erreurs)
                                         : lireFichierImage(contexte, services, pages, erreurs);
    if (echec)
        return *echec;

    if (reglages->sortieJSON) {
        const TexteJSON json = texteJSON(pages);
        if (!json.erreur.empty())
            return erreur(erreurs, "Erreur: " + json.erreur, 3);
        sortie << json.texte << std::flush;
    } else {
        sortie << texteBrut(pages) << std::flush;
    }
    return 0;
}

} // namespace pagelens
