// The program: command line, the PDF or image road, output and exit status.
#pragma once

#include "platform/pagelens/ImageFile.h"
#include "platform/pagelens/PdfDocument.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {
class ImageFilters;
class TextRecognizer;
} // namespace vemo::platform

namespace pagelens {

// The platform services a run uses; tests give their own.
struct Services {
    vemo::platform::TextRecognizer& reconnaisseur;
    vemo::platform::ImageFilters& filtres;
    std::function<std::unique_ptr<vemo::platform::PdfDocument>(const std::string&)> ouvrirPdf;
    std::function<std::optional<vemo::platform::DecodedImage>(const std::string&)> lireImage;
};

// Runs the program on its arguments (the program path first). The result
// goes to sortie once, at the end, and only on success; warnings and the
// error message go to erreurs. Gives the exit status: 0 on success, 1 for
// a missing path, 2 for an unreadable file, 3 when recognition or the
// output failed or when a PDF that counts pages gave none of them.
int executer(const std::vector<std::string>& args, Services& services, std::ostream& sortie, std::ostream& erreurs);

} // namespace pagelens
