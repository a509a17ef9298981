/*
 * Builds the one set of recognition settings used both for reading a band and for rereading a box
 * around a date.
 */
#include "pagelens/Requete.h"

namespace pagelens {

vemo::platform::RecognitionRequest nouvelleRequete(bool correction)
{
    vemo::platform::RecognitionRequest requete;
    requete.level = vemo::platform::RecognitionLevel::accurate;
    requete.automaticallyDetectsLanguage = false;
    requete.languages = {"fr-FR", "en-US", "de-DE"};
    requete.usesLanguageCorrection = correction;
    return requete;
}

} // namespace pagelens
