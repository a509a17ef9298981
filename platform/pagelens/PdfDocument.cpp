#include "platform/pagelens/PdfDocument.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>

namespace vemo::platform {
namespace {

void ignorePopplerMessage(const std::string&, void*) {}

std::string utf8(const poppler::ustring& text)
{
    const poppler::byte_array bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

// A box in the upright (displayed) frame, top-left origin, in points.
struct UprightBox {
    double left, top, right, bottom;
};

class PopplerPage final : public PdfPage {
public:
    explicit PopplerPage(std::unique_ptr<poppler::page> page) : page_(std::move(page)) {}

    std::string text() const override
    {
        return utf8(page_->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
    }

    PdfRect cropBox() const override
    {
        const poppler::rectf box = page_->page_rect(poppler::crop_box);
        return {box.x(), box.y(), box.width(), box.height()};
    }

    int rotation() const override
    {
        switch (page_->orientation()) {
        case poppler::page::landscape: return 90;
        case poppler::page::upside_down: return 180;
        case poppler::page::seascape: return 270;
        default: return 0;
        }
    }

    std::vector<PdfTextLine> textLines() const override
    {
        // Poppler gives words in reading order, boxed in the upright frame;
        // consecutive words that share a baseline band make one line.
        const PdfRect crop = cropBox();
        const int turn = rotation();
        const bool swapped = turn == 90 || turn == 270;
        const double uprightWidth = swapped ? crop.height : crop.width;
        const double uprightHeight = swapped ? crop.width : crop.height;

        struct Word {
            std::string text;
            bool spaceAfter;
            PdfRect box; // unrotated page space
            int direction;
        };
        std::vector<Word> words;
        for (const poppler::text_box& word : page_->text_list()) {
            const poppler::rectf b = word.bbox();
            const double cx = b.x() + b.width() / 2, cy = b.y() + b.height() / 2;
            if (cx < 0 || cy < 0 || cx > uprightWidth || cy > uprightHeight)
                continue; // outside the crop box
            words.push_back({utf8(word.text()), word.has_space_after(),
                             toPageSpace({b.x(), b.y(), b.x() + b.width(), b.y() + b.height()}, crop, turn),
                             ((word.rotation() - turn / 90) % 4 + 4) % 4});
        }

        if (turn != 0)
            putInReadingOrder(words, crop);

        std::vector<PdfTextLine> lines;
        const Word* previous = nullptr;
        for (const Word& word : words) {
            if (previous == nullptr || !sameLine(*previous, word)) {
                lines.push_back({word.text, word.box});
            } else {
                PdfTextLine& line = lines.back();
                // Poppler marks no space after the last word of each piece
                // the file writes; words apart on the page are apart in the
                // text all the same.
                if (previous->spaceAfter || apart(*previous, word))
                    line.text += ' ';
                line.text += word.text;
                const double minX = std::min(line.bounds.minX(), word.box.minX());
                const double minY = std::min(line.bounds.minY(), word.box.minY());
                const double maxX = std::max(line.bounds.maxX(), word.box.maxX());
                const double maxY = std::max(line.bounds.maxY(), word.box.maxY());
                line.bounds = {minX, minY, maxX - minX, maxY - minY};
            }
            previous = &word;
        }
        return lines;
    }

    std::optional<Image> render(double scale, int width, int height) const override
    {
        if (!(scale > 0) || width <= 0 || height <= 0 || !poppler::page_renderer::can_render())
            return std::nullopt;
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_gray8);
        renderer.set_paper_color(0xffffffff);
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_hinting, true);
        const double dpi = 72.0 * scale;
        const poppler::image picture = renderer.render_page(page_.get(), dpi, dpi, 0, 0, width, height);
        if (!picture.is_valid() || picture.format() != poppler::image::format_gray8)
            return std::nullopt;
        // Poppler may give a slightly smaller slice at the page's edge; the
        // rest stays white.
        Image image = Image::filled(width, height, 1, 255);
        const int rows = std::min(height, picture.height());
        const int columns = std::min(width, picture.width());
        for (int y = 0; y < rows; ++y) {
            const char* from = picture.const_data() + static_cast<std::size_t>(y) * picture.bytes_per_row();
            std::copy(from, from + columns, reinterpret_cast<char*>(image.row(y)));
        }
        return image;
    }

private:
    // Undoes the display rotation: from the upright frame (top-left origin,
    // relative to the crop box) to PDF user space.
    static PdfRect toPageSpace(UprightBox b, const PdfRect& crop, int turn)
    {
        const double W = crop.width, H = crop.height;
        // (u, v): unrotated coordinates with a top-left origin.
        double u0, v0, u1, v1;
        switch (turn) {
        case 90:
            u0 = b.top;
            u1 = b.bottom;
            v0 = H - b.right;
            v1 = H - b.left;
            break;
        case 180:
            u0 = W - b.right;
            u1 = W - b.left;
            v0 = H - b.bottom;
            v1 = H - b.top;
            break;
        case 270:
            u0 = W - b.bottom;
            u1 = W - b.top;
            v0 = b.left;
            v1 = b.right;
            break;
        default:
            u0 = b.left;
            u1 = b.right;
            v0 = b.top;
            v1 = b.bottom;
            break;
        }
        return {crop.x + u0, crop.y + H - v1, u1 - u0, v1 - v0};
    }

    // Poppler orders the words of a turned page poorly: lines of one column
    // bottom first, the lines of two columns interleaved. There the words
    // written across the page's own space are put in its reading order:
    // line after line from the top, each line from the left, a line being
    // the words whose vertical centres lie within half the smaller height
    // of its first word's. Words written in another direction keep
    // poppler's order, after them.
    template <class W>
    static void putInReadingOrder(std::vector<W>& words, const PdfRect& crop)
    {
        std::stable_partition(words.begin(), words.end(), [](const W& w) { return w.direction == 0; });
        const auto across = std::find_if(words.begin(), words.end(), [](const W& w) { return w.direction != 0; });
        // Centres measured down from the top of the crop box.
        const auto centre = [&crop](const W& w) { return crop.maxY() - (w.box.minY() + w.box.height / 2); };
        std::stable_sort(words.begin(), across, [&](const W& a, const W& b) { return centre(a) < centre(b); });
        for (auto line = words.begin(); line != across;) {
            auto end = std::next(line);
            while (end != across &&
                   std::fabs(centre(*end) - centre(*line)) < 0.5 * std::min(end->box.height, line->box.height))
                ++end;
            std::stable_sort(line, end, [](const W& a, const W& b) { return a.box.minX() < b.box.minX(); });
            line = end;
        }
    }

    // Two words written in one direction whose bands across the writing
    // direction overlap by half the smaller one are on one line.
    template <class W>
    static bool sameLine(const W& a, const W& b)
    {
        if (a.direction != b.direction)
            return false;
        const bool horizontal = a.direction % 2 == 0;
        const double a0 = horizontal ? a.box.minY() : a.box.minX(), a1 = horizontal ? a.box.maxY() : a.box.maxX();
        const double b0 = horizontal ? b.box.minY() : b.box.minX(), b1 = horizontal ? b.box.maxY() : b.box.maxX();
        const double overlap = std::min(a1, b1) - std::max(a0, b0);
        if (overlap < 0.5 * std::min(a1 - a0, b1 - b0))
            return false;
        // Reading order goes on along the line; a jump back starts another.
        const double slack = 2.0;
        switch (a.direction) {
        case 0: return b.box.minX() >= a.box.maxX() - slack;
        case 1: return b.box.maxY() <= a.box.minY() + slack;
        case 2: return b.box.maxX() <= a.box.minX() + slack;
        default: return b.box.minY() >= a.box.maxY() - slack;
        }
    }

    // Two words of one line with a gap between them wider than a sixth of
    // the smaller one's height across the line: wider than the spacing of
    // the letters of one word, narrower than the narrowest space.
    template <class W>
    static bool apart(const W& a, const W& b)
    {
        double gap = 0;
        switch (a.direction) {
        case 0: gap = b.box.minX() - a.box.maxX(); break;
        case 1: gap = a.box.minY() - b.box.maxY(); break;
        case 2: gap = a.box.minX() - b.box.maxX(); break;
        default: gap = b.box.minY() - a.box.maxY(); break;
        }
        const bool horizontal = a.direction % 2 == 0;
        const double across = horizontal ? std::min(a.box.height, b.box.height) : std::min(a.box.width, b.box.width);
        return gap > across / 6;
    }

    std::unique_ptr<poppler::page> page_;
};

class PopplerDocument final : public PdfDocument {
public:
    explicit PopplerDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}

    int pageCount() const override { return document_->pages(); }

    std::unique_ptr<PdfPage> page(int index) const override
    {
        if (index < 0 || index >= document_->pages())
            return nullptr;
        std::unique_ptr<poppler::page> page(document_->create_page(index));
        if (!page)
            return nullptr;
        return std::make_unique<PopplerPage>(std::move(page));
    }

private:
    std::unique_ptr<poppler::document> document_;
};

} // namespace

std::unique_ptr<PdfDocument> openPdfDocument(const std::string& path)
{
    poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    if (!document || document->is_locked())
        return nullptr;
    return std::make_unique<PopplerDocument>(std::move(document));
}

} // namespace vemo::platform
