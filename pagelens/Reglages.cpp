/*
 * Turns the argument list into the settings of a run and answers two questions about the input
 * path. lireArguments takes the second argument as the path, looks for the options by name and
 * relies on lireEntier for the page limit.
 */
#include "pagelens/Reglages.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace pagelens {

std::optional<std::int64_t> lireEntier(std::string_view texte)
{
    std::string_view chiffres = texte;
    bool negatif = false;
    if (!chiffres.empty() && (chiffres.front() == '+' || chiffres.front() == '-')) {
        negatif = chiffres.front() == '-';
        chiffres.remove_prefix(1);
    }
    // Stops an empty text, a lone sign and a second sign such as "+-5".
    if (chiffres.empty() || !std::all_of(chiffres.begin(), chiffres.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign so that the most negative value fits.
    std::string complet;
    complet.reserve(chiffres.size() + 1);
    // Only the minus is put back, because std::from_chars does not accept a leading plus.
    if (negatif)
        complet.push_back('-');
    complet.append(chiffres);
    std::int64_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(complet.data(), complet.data() + complet.size(), valeur);
    // Digits alone can still overflow: 9223372036854775808 is refused here, while the same digits
    // after a minus fit.
    if (erreur != std::errc() || fin != complet.data() + complet.size())
        return std::nullopt;
    return valeur;
}

std::optional<Reglages> lireArguments(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return std::nullopt;
    Reglages reglages;
    reglages.args = args;
    reglages.chemin = args[1];
    // The whole list is searched, so options may come in any order, and an unknown one is passed
    // over silently.
    const auto present = [&](std::string_view option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    reglages.sortieJSON = present("--json");
    reglages.sansPretraitement = present("--brut");
    reglages.debug = present("--debug");
    reglages.forcerOCR = present("--force-ocr");
    const auto pages = std::find(args.begin(), args.end(), "--pages");
    // A number that is missing, malformed or below 1 leaves maxPages at 0, so "--pages 0" means
    // all pages.
    if (pages != args.end() && pages + 1 != args.end()) {
        const std::optional<std::int64_t> n = lireEntier(*(pages + 1));
        if (n && *n >= 1)
            reglages.maxPages = *n;
    }
    return reglages;
}

bool estCheminPdf(const std::string& chemin)
{
    std::string extension = std::filesystem::path(chemin).extension().string();
    // Lowers ASCII letters only, whatever the locale. The extension keeps its dot, hence the
    // comparison with ".pdf".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".pdf";
}

// Only the last extension goes: "a/b.tar.gz" gives "a/b.tar".
std::string cheminSansExtension(const std::string& chemin)
{
    return std::filesystem::path(chemin).replace_extension().string();
}

} // namespace pagelens
