#pragma once
// Pictures encoded as TIFF in memory: pixel rows written as the pages of
// one TIFF file, and a JPEG file converted to one TIFF page. The import
// menu delivers what a scanner or a camera gives in this form, and the
// application icons are answered in it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// A page larger than this many pixels is refused before its pixels are
// read or decoded: a hostile header or a runaway device must not cause a
// huge allocation.
inline constexpr uint64_t kMaxPicturePixels = 100'000'000;

// The pixels of one page: rows from top to bottom, samples interleaved,
// rows padded to whole bytes (1-bit rows hold 8 pixels a byte, the first
// one in the high bit).
struct PicturePage {
    uint32_t width = 0;
    uint32_t height = 0;
    // 1 grey, 3 RGB, 4 RGB with an unassociated alpha.
    uint16_t channels = 1;
    // 1 (grey only), 8 or 16 (in the machine's byte order).
    uint16_t bitsPerSample = 8;
    // For 1-bit grey: whether a set bit is black (as scanners send line art).
    bool zeroIsWhite = false;
    double dotsPerInch = 0;  // 0: unknown, no resolution is written
    std::vector<unsigned char> samples;

    size_t BytesPerRow() const { return (size_t(width) * channels * bitsPerSample + 7) / 8; }
    // Whether the sizes agree with each other and with the samples.
    bool IsWhole() const;
};

// Writes pages, one TIFF directory each, LZW-compressed.
class TiffPictureWriter {
public:
    TiffPictureWriter();
    ~TiffPictureWriter();
    TiffPictureWriter(const TiffPictureWriter&) = delete;
    TiffPictureWriter& operator=(const TiffPictureWriter&) = delete;

    // Appends a page; answers false (and writes nothing of it) when the page
    // is not whole or libtiff fails.
    bool AddPage(const PicturePage& page);
    size_t PageCount() const { return fPages; }
    // The file; nullopt when no page was written. The writer is done then.
    std::optional<std::string> Finish();

    // The buffer libtiff writes into (its procedures are the source's own).
    struct Sink;

private:
    std::unique_ptr<Sink> fSink;
    void* fTiff = nullptr;  // the libtiff handle while pages can be added
    size_t fPages = 0;
};

// The first picture of a JPEG file as one TIFF page (grey or RGB);
// nullopt when it cannot be decoded or holds more than kMaxPicturePixels.
std::optional<std::string> JpegAsTiff(const std::string& jpeg);

// Whether the bytes begin as a TIFF file does.
bool LooksLikeTiff(const std::string& bytes);

}  // namespace vemo::platform
