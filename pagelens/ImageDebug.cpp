/*
 * Writes prepared bitmaps beside their input as PNG files.
 */
#include "pagelens/ImageDebug.h"

#include "pagelens/Reglages.h"
#include "platform/pagelens/ImageFile.h"

namespace pagelens {

std::string nomImageDebug(const std::string& chemin, const std::string& suffixe)
{
    // For scan.pdf and ".p2" this gives scan.p2.ocr.png, so pages do not overwrite each other.
    return cheminSansExtension(chemin) + suffixe + ".ocr.png";
}

void ecrireDebug(const vemo::platform::Image& bitmap, const std::string& chemin, const std::string& suffixe)
{
    vemo::platform::writePngFile(nomImageDebug(chemin, suffixe), bitmap);
}

} // namespace pagelens
