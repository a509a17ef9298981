// pagelens <chemin> [--pages N] [--json] [--brut] [--debug] [--force-ocr]
#include "pagelens/Programme.h"
#include "platform/pagelens/Image.h"
#include "platform/pagelens/ImageFilters.h"
#include "platform/pagelens/TextRecognizer.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    vemo::platform::returnLargeBuffersToTheSystem();
    // The engine loads its language data on the first page that needs it.
    const std::unique_ptr<vemo::platform::TextRecognizer> reconnaisseur = vemo::platform::makeTesseractRecognizer();
    const std::unique_ptr<vemo::platform::ImageFilters> filtres = vemo::platform::makeImageFilters();
    pagelens::Services services{*reconnaisseur, *filtres, vemo::platform::openPdfDocument,
                                vemo::platform::readImageFile};
    return pagelens::executer(args, services, std::cout, std::cerr);
}
