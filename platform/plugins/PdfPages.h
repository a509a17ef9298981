#pragma once
// The pages of a PDF document as pictures: each page drawn in colour on
// white at 72 pixels per inch (one pixel a point, the document's own size)
// and written as one page of a TIFF file, as an image made from a PDF gives
// its TIFF form. Bounded: past kMaxPdfPages pages, and for a page of more
// than kMaxPdfPagePixels pixels, pages are left out, and the result says
// which.

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::platform {

inline constexpr int kMaxPdfPages = 100;
inline constexpr uint64_t kMaxPdfPagePixels = 25'000'000;
inline constexpr double kPdfPixelsPerInch = 72;

struct PdfPagesAsTiff {
    std::string tiff;   // empty when no page could be drawn
    int pageCount = 0;  // the document's pages; 0 when it cannot be read
    int drawn = 0;
    // One line for each page or run of pages left out, saying why.
    std::vector<std::string> leftOut;
};

PdfPagesAsTiff RenderPdfPagesAsTiff(const std::string& pdf);

}  // namespace vemo::platform
