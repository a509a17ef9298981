/*
 * Turns the bytes of a PDF into a TIFF with one page for each PDF page that can be drawn. The
 * document is loaded once; then each page is measured, rendered by poppler, repacked from 32-bit
 * pixels to RGB samples and handed to one TIFF writer, which gives the file at the end. A page
 * that fails at one of these steps adds a line to the result's list and the loop goes on with the
 * next. A document that cannot be opened, or is locked, gives a result with no pages and no TIFF.
 */
#include "platform/plugins/PdfPages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <memory>

#include "platform/plugins/TiffPictures.h"

namespace vemo::platform {

namespace {

void IgnorePopplerMessage(const std::string&, void*) {}

// A rendered ARGB32 (or RGB24) page as RGB samples.
bool ToPage(const poppler::image& image, PicturePage& page)
{
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0)
        return false;
    const poppler::image::format_enum format = image.format();
    if (format != poppler::image::format_argb32 && format != poppler::image::format_rgb24)
        return false;
    page.width = uint32_t(image.width());
    page.height = uint32_t(image.height());
    page.channels = 3;
    page.bitsPerSample = 8;
    page.dotsPerInch = kPdfPixelsPerInch;
    page.samples.resize(page.BytesPerRow() * page.height);
    const char* data = image.const_data();
    for (uint32_t y = 0; y < page.height; ++y) {
        // Rows are found by the image's own stride, which may be more than four bytes times the
        // width.
        const auto* row = reinterpret_cast<const unsigned char*>(data + size_t(y) * size_t(image.bytes_per_row()));
        unsigned char* out = &page.samples[size_t(y) * page.BytesPerRow()];
        for (uint32_t x = 0; x < page.width; ++x) {
            // Both formats keep a pixel as a native 32-bit word 0xAARRGGBB.
            const uint32_t pixel = uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 |
                                   uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 3]) << 24;
            // Alpha is dropped: 0xFF102030 becomes the samples 0x10, 0x20, 0x30. The pages are
            // drawn on opaque paper, so it carries nothing.
            out[3 * x] = (pixel >> 16) & 0xFF;
            out[3 * x + 1] = (pixel >> 8) & 0xFF;
            out[3 * x + 2] = pixel & 0xFF;
        }
    }
    return true;
}

}  // namespace

PdfPagesAsTiff RenderPdfPagesAsTiff(const std::string& pdf)
{
    PdfPagesAsTiff result;
    poppler::set_debug_error_function(&IgnorePopplerMessage, nullptr);
    // load_from_data takes over the contents of the array it is given, so it gets a copy of the
    // caller's bytes.
    poppler::byte_array bytes(pdf.begin(), pdf.end());
    std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&bytes));
    if (!document || document->is_locked())
        return result;
    result.pageCount = document->pages();
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_image_format(poppler::image::format_argb32);
    TiffPictureWriter writer;
    const int pages = std::min(result.pageCount, kMaxPdfPages);
    for (int index = 0; index < pages; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) {
            result.leftOut.push_back("page " + std::to_string(index + 1) + " cannot be read");
            continue;
        }
        // The displayed size, the page's rotation applied.
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        const bool turned =
            page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
        // A page of 595.28 by 841.89 points gives 596 by 842 pixels, or 842 by 596 when it is
        // turned.
        const double width = std::ceil((turned ? box.height() : box.width()) * kPdfPixelsPerInch / 72.0);
        const double height = std::ceil((turned ? box.width() : box.height()) * kPdfPixelsPerInch / 72.0);
        // Tested before rendering, so that no image is allocated for an oversized page. The
        // negation also refuses a size that is not a number; exactly 25,000,000 pixels still pass.
        if (!(width >= 1 && height >= 1) || width * height > double(kMaxPdfPagePixels)) {
            result.leftOut.push_back("page " + std::to_string(index + 1) + " is too large to be drawn");
            continue;
        }
        PicturePage picture;
        const poppler::image image = renderer.render_page(page.get(), kPdfPixelsPerInch, kPdfPixelsPerInch);
        if (!ToPage(image, picture) || !writer.AddPage(picture)) {
            result.leftOut.push_back("page " + std::to_string(index + 1) + " cannot be drawn");
            continue;
        }
        ++result.drawn;
    }
    // With 130 pages the loop ends after 100, pageCount stays 130 and this line names pages 101 to
    // 130.
    if (result.pageCount > kMaxPdfPages)
        result.leftOut.push_back("pages " + std::to_string(kMaxPdfPages + 1) + " to " +
                                 std::to_string(result.pageCount) + " are left out: at most " +
                                 std::to_string(kMaxPdfPages) + " pages are drawn");
    if (std::optional<std::string> tiff = writer.Finish())
        result.tiff = std::move(*tiff);
    return result;
}

}  // namespace vemo::platform
