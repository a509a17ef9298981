// Reading PDF files: pages, their text with one box per line, and an
// upright grey rendering of a page.
#pragma once

#include "platform/pagelens/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// A rectangle in PDF user space: points, origin at the lower-left.
struct PdfRect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
};

struct PdfTextLine {
    std::string text; // UTF-8, as the file has it (not trimmed)
    PdfRect bounds;   // in the page's own unrotated space
};

class PdfPage {
public:
    virtual ~PdfPage() = default;

    // The whole text of the page, lines separated by "\n".
    virtual std::string text() const = 0;
    // The crop box, in the unrotated page space.
    virtual PdfRect cropBox() const = 0;
    // The page's display rotation in degrees clockwise: 0, 90, 180 or 270.
    virtual int rotation() const = 0;
    // The text lines inside the crop box, in reading order.
    virtual std::vector<PdfTextLine> textLines() const = 0;
    // The crop box drawn upright (its rotation applied) on white, scale
    // pixels per point, into a grey bitmap of width x height pixels.
    virtual std::optional<Image> render(double scale, int width, int height) const = 0;
};

class PdfDocument {
public:
    virtual ~PdfDocument() = default;

    virtual int pageCount() const = 0;
    // Page index (from 0), or nothing if the document cannot give it.
    virtual std::unique_ptr<PdfPage> page(int index) const = 0;
};

// The document at path, or nothing when it is not a readable PDF (including
// an encrypted one that needs a password).
std::unique_ptr<PdfDocument> openPdfDocument(const std::string& path);

} // namespace vemo::platform
