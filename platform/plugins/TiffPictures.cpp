#include "platform/plugins/TiffPictures.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace vemo::platform {

namespace {

tsize_t SinkRead(thandle_t, tdata_t, tsize_t);
tsize_t SinkWrite(thandle_t handle, tdata_t data, tsize_t size);
toff_t SinkSeek(thandle_t handle, toff_t offset, int whence);
int SinkClose(thandle_t);
toff_t SinkSize(thandle_t handle);
int SinkMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void SinkUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

// libtiff writes into a growing buffer through these.
struct TiffPictureWriter::Sink {
    std::string bytes;
    toff_t at = 0;
};

namespace {

tsize_t SinkRead(thandle_t handle, tdata_t data, tsize_t size)
{
    // libtiff reads back what it wrote when it appends a directory.
    auto* sink = static_cast<TiffPictureWriter::Sink*>(handle);
    if (size <= 0 || sink->at >= sink->bytes.size())
        return 0;
    const size_t count = std::min(size_t(size), sink->bytes.size() - size_t(sink->at));
    std::memcpy(data, sink->bytes.data() + sink->at, count);
    sink->at += count;
    return tsize_t(count);
}

tsize_t SinkWrite(thandle_t handle, tdata_t data, tsize_t size)
{
    auto* sink = static_cast<TiffPictureWriter::Sink*>(handle);
    if (size < 0)
        return 0;
    const size_t end = size_t(sink->at) + size_t(size);
    if (end > sink->bytes.size())
        sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->at, data, size_t(size));
    sink->at = end;
    return size;
}

toff_t SinkSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* sink = static_cast<TiffPictureWriter::Sink*>(handle);
    const toff_t base = whence == SEEK_CUR ? sink->at : whence == SEEK_END ? toff_t(sink->bytes.size()) : 0;
    sink->at = base + offset;
    return sink->at;
}

int SinkClose(thandle_t)
{
    return 0;
}

toff_t SinkSize(thandle_t handle)
{
    return static_cast<TiffPictureWriter::Sink*>(handle)->bytes.size();
}

}  // namespace

bool PicturePage::IsWhole() const
{
    const bool form = (channels == 1 && (bitsPerSample == 1 || bitsPerSample == 8 || bitsPerSample == 16)) ||
                      ((channels == 3 || channels == 4) && (bitsPerSample == 8 || bitsPerSample == 16));
    return form && width > 0 && height > 0 && uint64_t(width) * height <= kMaxPicturePixels &&
           samples.size() == BytesPerRow() * height;
}

TiffPictureWriter::TiffPictureWriter() : fSink(std::make_unique<Sink>())
{
    fTiff = TIFFClientOpen("pictures", "w", fSink.get(), SinkRead, SinkWrite, SinkSeek, SinkClose, SinkSize, SinkMap,
                           SinkUnmap);
}

TiffPictureWriter::~TiffPictureWriter()
{
    if (fTiff)
        TIFFClose(static_cast<TIFF*>(fTiff));
}

bool TiffPictureWriter::AddPage(const PicturePage& page)
{
    auto* tiff = static_cast<TIFF*>(fTiff);
    if (!tiff || !page.IsWhole())
        return false;
    const uint16_t photometric = page.channels >= 3                            ? PHOTOMETRIC_RGB
                                 : page.bitsPerSample == 1 && page.zeroIsWhite ? PHOTOMETRIC_MINISWHITE
                                                                               : PHOTOMETRIC_MINISBLACK;
    // Strips of about 64 KiB, so that no reader needs the whole page at once.
    const uint32_t rowsPerStrip = uint32_t(std::max<size_t>(1, (64u << 10) / std::max<size_t>(1, page.BytesPerRow())));
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.channels) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::min(rowsPerStrip, page.height));
    if (ok && page.channels == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (ok && page.dotsPerInch > 0)
        ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(page.dotsPerInch)) &&
             TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(page.dotsPerInch)) &&
             TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const size_t rowBytes = page.BytesPerRow();
    for (uint32_t row = 0; ok && row < page.height; ++row) {
        auto* line = const_cast<unsigned char*>(page.samples.data() + size_t(row) * rowBytes);
        ok = TIFFWriteScanline(tiff, line, row, 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    if (!ok) {
        // The directory may be half written: nothing more goes into this file.
        TIFFClose(tiff);
        fTiff = nullptr;
        fPages = 0;
        return false;
    }
    ++fPages;
    return true;
}

std::optional<std::string> TiffPictureWriter::Finish()
{
    if (!fTiff)
        return std::nullopt;
    TIFFClose(static_cast<TIFF*>(fTiff));
    fTiff = nullptr;
    if (fPages == 0)
        return std::nullopt;
    return std::move(fSink->bytes);
}

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

void JpegFails(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

void JpegQuiet(j_common_ptr, int) {}

}  // namespace

std::optional<std::string> JpegAsTiff(const std::string& jpeg)
{
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF || static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return std::nullopt;
    PicturePage page;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegFails;
    error.manager.emit_message = &JpegQuiet;
    // Everything that must outlive a failure is made before this point.
    if (setjmp(error.escape) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        uint64_t(info.image_width) * info.image_height > kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    page.width = info.output_width;
    page.height = info.output_height;
    page.channels = uint16_t(info.output_components);
    page.bitsPerSample = 8;
    if (info.density_unit == 1 && info.X_density > 0)
        page.dotsPerInch = info.X_density;
    else if (info.density_unit == 2 && info.X_density > 0)
        page.dotsPerInch = info.X_density * 2.54;
    page.samples.resize(page.BytesPerRow() * page.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = page.samples.data() + size_t(info.output_scanline) * page.BytesPerRow();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    TiffPictureWriter writer;
    if (!writer.AddPage(page))
        return std::nullopt;
    return writer.Finish();
}

bool LooksLikeTiff(const std::string& bytes)
{
    return bytes.size() >= 4 && (bytes.compare(0, 4, "II*\0", 4) == 0 || bytes.compare(0, 4, "MM\0*", 4) == 0);
}

}  // namespace vemo::platform
