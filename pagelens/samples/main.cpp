// pagelens-echantillons: writes sample documents for the demo and the benchmarks.
//   pagelens-echantillons demo <dossier>
//       <dossier>/demo.pdf: a page with a text layer, then a scanned page.
//   pagelens-echantillons scan <sortie.pdf> <texte.txt> [--degrade | --pauvre] [--pages N] [--graine N]
//                              [--reference F] [--dpi N] [--police NOM] [--taille PT] [--encre E]
//                              [--papier P] [--ombre O] [--flou F] [--bruit B] [--inclinaison DEG]
//                              [--taches T] [--largeur PT]
//       the text as scanned A4 pages (300 dpi pictures, no text layer); with
//       --degrade faded, shaded, specked, blurred and slightly skewed; with
//       --pauvre a poor scan: 100 dpi, grey ink on grey paper, about 1
//       degree of skew, blur and grain, which the later options change
//       (--taches: the share of pixels turned to specks; --largeur: the
//       width of the lines of text, 475 points by default); with
//       --pages the text is repeated up to N pages; --reference writes the
//       text of the pages as drawn, one line per line, pages separated by a
//       form feed line.
//   pagelens-echantillons blanc <sortie.pdf> <pages> [--scan]
//       pages without ink: empty, or with --scan a 300 dpi picture of
//       shaded grey paper with a little dust.
//   pagelens-echantillons grande <sortie.png> <texte.txt> <cote> [--gris]
//       a square colour (or grey) PNG picture of cote pixels a side: the
//       text at 11 points and 300 dpi on cream paper.
#include "pagelens/samples/Echantillons.h"
#include "platform/pagelens/ImageFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

using namespace pagelens::echantillons;

namespace {

int demo(const std::string& dossier)
{
    PageEchantillon couche;
    const std::vector<std::string> lignes = {
        "Facture n° 2024-117",
        "Atelier Lumière, 14 rue des Tanneurs, 69002 Lyon",
        "Date : 12/03/2024",
        "Réparation d'une horloge comtoise : 180,00 €",
        "Total à payer : 216,00 € TTC",
    };
    for (std::size_t i = 0; i < lignes.size(); ++i)
        couche.textes.push_back({60, 90 + 28.0 * static_cast<double>(i), i == 0 ? 18.0 : 12.0, lignes[i]});

    PageEchantillon scan;
    const std::vector<LigneTexte> scanne = {
        {60, 100, 16, "Bon de livraison"},
        {60, 140, 12, "Livré le 15/03/2024 à Villeurbanne"},
        {60, 168, 12, "Trois cartons de livres anciens, reçus en bon état."},
        {60, 196, 12, "Signature du client : M. Garnier"},
    };
    ImagePlacee image{dessinerTexte(scanne, 595, 842, 200, 0.6), 0, 0, 595, 842};
    degrader(image.image, Defauts{0.25, 0.93, 0.1, 0.0005, 0.6, 7});
    scan.images.push_back(std::move(image));
    return ecrireFichier(dossier + "/demo.pdf", ecrirePdf({couche, scan})) ? 0 : 1;
}

int scanner(int argc, char** argv)
{
    const std::string sortie = argv[2];
    std::ifstream entree(argv[3]);
    std::stringstream texte;
    texte << entree.rdbuf();
    bool degrade = false, pauvre = false;
    int pagesVoulues = 0;
    std::uint32_t graine = 1;
    std::string reference;
    double dpi = 300, taille = 11, largeur = 595 - 2 * 60;
    std::string police = "DejaVu Serif";
    std::optional<double> inclinaisonFixe;
    Defauts defauts{0.45, 0.8, 0.3, 0.004, 1.2, 0};
    const auto nombre = [&](int& i) { return std::strtod(argv[++i], nullptr); };
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--degrade")
            degrade = true;
        else if (a == "--pauvre") {
            degrade = pauvre = true;
            dpi = 100;
            defauts = Defauts{0.3, 0.8, 0.2, 0.0005, 0.4, 0, 0.02};
        } else if (a == "--dpi" && i + 1 < argc)
            dpi = nombre(i);
        else if (a == "--police" && i + 1 < argc)
            police = argv[++i];
        else if (a == "--taille" && i + 1 < argc)
            taille = nombre(i);
        else if (a == "--encre" && i + 1 < argc)
            defauts.encre = nombre(i);
        else if (a == "--papier" && i + 1 < argc)
            defauts.papier = nombre(i);
        else if (a == "--flou" && i + 1 < argc)
            defauts.flou = nombre(i);
        else if (a == "--bruit" && i + 1 < argc)
            defauts.bruit = nombre(i);
        else if (a == "--inclinaison" && i + 1 < argc)
            inclinaisonFixe = nombre(i);
        else if (a == "--ombre" && i + 1 < argc)
            defauts.ombre = nombre(i);
        else if (a == "--taches" && i + 1 < argc)
            defauts.taches = nombre(i);
        else if (a == "--largeur" && i + 1 < argc)
            largeur = std::clamp(nombre(i), 10.0, 595.0 - 2 * 60);
        else if (a == "--pages" && i + 1 < argc)
            pagesVoulues = std::atoi(argv[++i]);
        else if (a == "--graine" && i + 1 < argc)
            graine = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--reference" && i + 1 < argc)
            reference = argv[++i];
    }
    // The lines are composed for their width; the page stays A4.
    std::vector<std::vector<LigneTexte>> composees =
        composerPages(texte.str(), largeur + 2 * 60, 842, taille, 60, police);
    if (pagesVoulues > 0) {
        const std::size_t n = composees.size();
        while (static_cast<int>(composees.size()) < pagesVoulues)
            composees.push_back(composees[composees.size() % n]);
        composees.resize(static_cast<std::size_t>(pagesVoulues));
    }
    std::mt19937 hasard(graine);
    // About one degree either way on a poor scan, up to one and a half on
    // a degraded one.
    std::uniform_real_distribution<double> inclinaison(pauvre ? 0.7 : -1.5, pauvre ? 1.3 : 1.5);
    std::bernoulli_distribution sens(0.5);
    std::vector<PageEchantillon> pages;
    std::ofstream textes;
    if (!reference.empty())
        textes.open(reference);
    for (std::size_t p = 0; p < composees.size(); ++p) {
        PageEchantillon page;
        double angle = degrade ? inclinaison(hasard) : 0.0;
        if (pauvre && sens(hasard))
            angle = -angle;
        if (inclinaisonFixe)
            angle = *inclinaisonFixe;
        ImagePlacee image{dessinerTexte(composees[p], 595, 842, dpi, angle), 0, 0, 595, 842};
        if (degrade) {
            defauts.graine = graine + static_cast<std::uint32_t>(p);
            degrader(image.image, defauts);
        }
        page.images.push_back(std::move(image));
        pages.push_back(std::move(page));
        if (textes.is_open()) {
            if (p > 0)
                textes << "\f\n";
            for (const LigneTexte& ligne : composees[p])
                textes << ligne.texte << '\n';
        }
    }
    return ecrireFichier(sortie, ecrirePdf(pages)) ? 0 : 1;
}

int blanc(int argc, char** argv)
{
    const int n = std::atoi(argv[3]);
    const bool scan = argc > 4 && std::string(argv[4]) == "--scan";
    std::vector<PageEchantillon> pages(static_cast<std::size_t>(std::max(0, n)));
    if (scan && n > 0) {
        ImagePlacee papier{dessinerTexte({}, 595, 842, 300), 0, 0, 595, 842};
        degrader(papier.image, Defauts{0.3, 0.9, 0.15, 0.00001, 0.0, 5});
        for (PageEchantillon& page : pages)
            page.images.push_back(papier);
    }
    return ecrireFichier(argv[2], ecrirePdf(pages)) ? 0 : 1;
}

int grande(int argc, char** argv)
{
    std::ifstream entree(argv[3]);
    std::stringstream texte;
    texte << entree.rdbuf();
    const int cote = std::atoi(argv[4]);
    const bool gris = argc > 5 && std::string(argv[5]) == "--gris";
    if (cote < 32)
        return 1;
    const double points = cote * 72.0 / 300.0;
    const std::vector<std::vector<LigneTexte>> composees = composerPages(texte.str(), points, points, 11, 60);
    vemo::platform::Image image =
        dessinerTexte(composees.empty() ? std::vector<LigneTexte>{} : composees[0], points, points, 300);
    if (image.width != cote || image.height != cote)
        image = *vemo::platform::cropImage(image, 0, 0, std::min(cote, image.width), std::min(cote, image.height));
    if (gris)
        return vemo::platform::writePngFile(argv[2], image) ? 0 : 1;
    vemo::platform::Image couleur = vemo::platform::Image::filled(image.width, image.height, 3, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint8_t v = image.pixels[i];
        couleur.pixels[3 * i] = v;
        couleur.pixels[3 * i + 1] = static_cast<std::uint8_t>(v * 0.97);
        couleur.pixels[3 * i + 2] = static_cast<std::uint8_t>(v * 0.88);
    }
    image = {};
    return vemo::platform::writePngFile(argv[2], couleur) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string commande = argc > 1 ? argv[1] : "";
    if (commande == "demo" && argc == 3)
        return demo(argv[2]);
    if (commande == "scan" && argc >= 4)
        return scanner(argc, argv);
    if (commande == "grande" && argc >= 5)
        return grande(argc, argv);
    if (commande == "blanc" && argc >= 4)
        return blanc(argc, argv);
    std::cerr << "Usage: pagelens-echantillons demo <dossier>\n"
                 "       pagelens-echantillons scan <sortie.pdf> <texte.txt> [--degrade] [--pages N] [--graine N] "
                 "[--reference F]\n"
                 "       pagelens-echantillons blanc <sortie.pdf> <pages> [--scan]\n"
                 "       pagelens-echantillons grande <sortie.png> <texte.txt> <cote> [--gris]\n";
    return 1;
}
