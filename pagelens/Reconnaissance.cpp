/*
 * Cuts a bitmap into horizontal bands, recognises each one and gathers the results as blocks
 * placed in pixels of the whole bitmap. Each observation goes through texteRetenu, which may read
 * a damaged date again, and the text kept then goes through the homoglyph table. Sorting and
 * grouping into lines wait until the loop is over, so a line is built from the blocks of all the
 * bands read.
 */
#include "pagelens/Reconnaissance.h"

#include "pagelens/Bandes.h"
#include "pagelens/Contexte.h"
#include "pagelens/Lignes.h"
#include "pagelens/Requete.h"

namespace pagelens {

Reconnaissance reconnaitre(const vemo::platform::Image& bitmap, const Contexte& contexte)
{
    Reconnaissance resultat;
    const std::int64_t W = bitmap.width, H = bitmap.height;
    std::vector<Bloc> blocs;
    for (const Bande& bande : decouperEnBandes(W, H).bandes) {
        // A band that is the whole bitmap is read without a copy.
        std::optional<vemo::platform::Image> copie;
        const vemo::platform::Image* morceau = &bitmap;
        if (bande.debut != 0 || bande.fin != H) {
            copie = vemo::platform::cropImage(bitmap, 0, static_cast<int>(bande.debut), static_cast<int>(W),
                                              static_cast<int>(bande.fin - bande.debut));
            if (!copie)
                break;
            morceau = &*copie;
        }
        vemo::platform::RecognitionOutcome lu = contexte.reconnaisseur.perform(nouvelleRequete(false), *morceau);
        // An error in one band drops the blocks already gathered: lignes stays empty and only
        // erreur is set.
        if (lu.error) {
            resultat.erreur = lu.error->empty() ? "échec de la reconnaissance de texte" : *lu.error;
            return resultat;
        }
        const double hauteurBande = static_cast<double>(bande.fin - bande.debut);
        for (const vemo::platform::TextObservation& observation : lu.observations) {
            // The observation's box is relative to the band, so the band image must be passed
            // here, not the whole bitmap.
            std::optional<TexteRetenu> retenu = texteRetenu(observation, *morceau, contexte);
            if (!retenu)
                continue;
            const vemo::platform::NormalizedRect& boite = observation.boundingBox;
            Bloc bloc;
            bloc.texte = remplacerHomoglyphes(retenu->texte, contexte.homoglyphes);
            bloc.confiance = retenu->confiance;
            bloc.x = boite.minX() * static_cast<double>(W);
            // Flips the lower-left origin, then shifts by the start of the band: maxY 0.75 in a
            // band of 1000 rows starting at 800 gives 0.25 * 1000 + 800 = 1050.
            bloc.yHaut = (1.0 - boite.maxY()) * hauteurBande + static_cast<double>(bande.debut);
            bloc.largeur = boite.width * static_cast<double>(W);
            bloc.hauteur = boite.height * hauteurBande;
            // The test is half-open, so two zones that share a limit never both keep a block
            // centred on it.
            const double c = centre(bloc);
            if (static_cast<double>(bande.zoneBasse) <= c && c < static_cast<double>(bande.zoneHaute))
                blocs.push_back(std::move(bloc));
        }
    }
    trierParCentre(blocs);
    resultat.lignes = grouperEnLignes(blocs);
    return resultat;
}

} // namespace pagelens
