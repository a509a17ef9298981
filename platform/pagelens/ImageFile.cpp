/*
 * Decodes picture files into grey or RGB rasters and encodes rasters as PNG. Reading first tells
 * the kind of file from its leading bytes: PNG goes to libpng, JPEG to libjpeg, and everything
 * else, four-colour JPEG included, to leptonica, whose result is normalised and copied out row by
 * row. The orientation is looked up separately with libexif, by opening the file again. Errors
 * inside libjpeg and the PNG writer come back by longjmp, so their handlers, jump buffers and
 * clean-up depend on each other. Writing goes through a temporary file that is flushed, synced,
 * closed and then renamed.
 */
#include "platform/pagelens/ImageFile.h"

#include "platform/pagelens/LibraryMessages.h"

#include <allheaders.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace vemo::platform {
namespace {

struct PixDeleter {
    // pixDestroy wants the address of a pointer so that it can null it; here that is the
    // parameter, a copy.
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Reads at most limit bytes of the file.
std::vector<std::uint8_t> readBytes(const std::string& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    // Shrinks to what was really read. A file that cannot be opened gives an empty vector, just as
    // an empty file does.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Takes over the caller's reference to data and drops it before returning. The entry belongs to
// data, so its value has to be read before the unref.
std::optional<std::int64_t> orientationFrom(ExifData* data)
{
    if (data == nullptr)
        return std::nullopt;
    std::optional<std::int64_t> result;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION)) {
        const ExifByteOrder order = exif_data_get_byte_order(data);
        // The size is checked along with the type, so that a damaged entry cannot make the read
        // run past its bytes.
        if (entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->size >= 2)
            result = exif_get_short(entry->data, order);
        else if (entry->format == EXIF_FORMAT_LONG && entry->components == 1 && entry->size >= 4)
            result = exif_get_long(entry->data, order);
    }
    exif_data_unref(data);
    return result;
}

// A PNG keeps its EXIF block in an "eXIf" chunk, which must come before the
// image data; libexif reads it once given the usual "Exif" preamble.
std::optional<std::int64_t> pngOrientation(const std::string& path)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    std::uint8_t head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8) || std::memcmp(head, signature, 8) != 0)
        return std::nullopt;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum. The
    // walk ends at the first IDAT, at IEND, or when the file runs out.
    for (;;) {
        std::uint8_t chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            return std::nullopt;
        const std::uint32_t length = (std::uint32_t(chunk[0]) << 24) | (std::uint32_t(chunk[1]) << 16) |
                                     (std::uint32_t(chunk[2]) << 8) | chunk[3];
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0)
            return std::nullopt;
        if (std::memcmp(chunk + 4, "eXIf", 4) == 0) {
            // The length comes from the file, so it is held to 1 MiB before memory is set aside
            // for it.
            if (length > (1u << 20))
                return std::nullopt;
            std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
            exif.resize(6 + length);
            if (!in.read(reinterpret_cast<char*>(exif.data() + 6), length))
                return std::nullopt;
            return orientationFrom(exif_data_new_from_data(exif.data(), static_cast<unsigned>(exif.size())));
        }
        // The length leaves out the checksum, hence the 4: after the 13 bytes of IHDR data, 17 are
        // skipped.
        in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);
    }
}

std::optional<std::int64_t> exifOrientation(const std::string& path, l_int32 format)
{
    if (format == IFF_PNG)
        return pngOrientation(path);
    if (format == IFF_JFIF_JPEG) {
        // The EXIF block sits in the first 64 KiB segment of a JPEG file.
        const std::vector<std::uint8_t> head = readBytes(path, 1 << 17);
        if (head.empty())
            return std::nullopt;
        // The buffer is 128 KiB, twice the largest segment, which leaves room for other segments
        // ahead of the EXIF one.
        return orientationFrom(exif_data_new_from_data(head.data(), static_cast<unsigned>(head.size())));
    }
    return std::nullopt;
}

// Brings any leptonica image to 8-bit grey or 24-bit RGB.
PixPtr normalise(PIX* source)
{
    // Gives a reference of its own, so source stays with the caller to destroy.
    PixPtr pix(pixRemoveColormap(source, REMOVE_CMAP_BASED_ON_SRC));
    if (!pix)
        return nullptr;
    const l_int32 depth = pixGetDepth(pix.get());
    if (depth == 32) {
        // With four samples the last is alpha, which is blended onto white. The blend is finished
        // before reset releases the old image; should it fail, the result is null and the caller
        // sees that.
        if (pixGetSpp(pix.get()) == 4)
            pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        return pix;
    }
    if (depth == 8)
        return pix;
    // Keeps the high byte of each sample: 0x1234 becomes 0x12.
    if (depth == 16)
        return PixPtr(pixConvert16To8(pix.get(), L_MS_BYTE));
    if (depth == 24)
        return PixPtr(pixConvert24To32(pix.get()));
    return PixPtr(pixConvertTo8(pix.get(), 0));
}

// The orientation tag of a TIFF file's first image, 1 when it has none.
int tiffOrientation(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return 1;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) != 1)
        orientation = ORIENTATION_TOPLEFT;
    TIFFClose(tiff);
    return orientation;
}

bool tooLarge(std::uint64_t width, std::uint64_t height)
{
    // Holding each side to 2^30 first keeps the product within 2^60, so it cannot wrap in 64 bits,
    // and lets callers cast the sides to int. 10000 x 10000 is exactly the limit and passes; 10001
    // x 10000 does not.
    return width == 0 || height == 0 || width > 1u << 30 || height > 1u << 30 || width * height > kMaxImagePixels;
}

// PNG and JPEG files are decoded here rather than through leptonica, whose
// libpng and libjpeg print their own messages on a broken file: a failure
// here is silent and the caller says what it means. Nothing when the file
// cannot be read whole.

std::optional<Image> readPng(const std::string& path)
{
    // The simplified interface keeps its messages in the image record.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    if (tooLarge(png.width, png.height)) {
        png_image_free(&png);
        return std::nullopt;
    }
    const bool colour = (png.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // Asking for a format without alpha, colour map or 16-bit samples makes libpng convert to
    // plain 8-bit grey or RGB, whatever the file holds.
    png.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    Image image = Image::filled(static_cast<int>(png.width), static_cast<int>(png.height), colour ? 3 : 1, 0);
    // Transparent parts are laid on white paper.
    const png_color white = {255, 255, 255};
    // A row stride of 0 means rows without padding, which is how a Raster lays them out.
    if (!png_image_finish_read(&png, &white, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png_image_free(&png);
    return image;
}

// The manager has to stay the first member: libjpeg hands the handlers a pointer to it, and they
// cast that back to the whole record.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool cutShort = false;
};

// Takes the place of libjpeg's default handler, which ends the process. It must not return, so it
// jumps back to the setjmp in readJpeg, whose frame has to be still active.
[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings (level -1) about corrupt data are borne as libjpeg bears them;
// a file that ends before its image data does is not.
void jpegWarning(j_common_ptr info, int level)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && error->manager.msg_code == JWRN_JPEG_EOF)
        error->cutShort = true;
}

// Swallows the text that libjpeg would otherwise print to standard error.
void jpegQuiet(j_common_ptr) {}

// The decoder's state lives on the heap, so that nothing the jump skips
// over holds a value it needs afterwards.
struct JpegRead {
    jpeg_decompress_struct info{};
    JpegError error;
    std::FILE* file = nullptr;
    // Set once the decoder exists, so that the destructor does not destroy one that was never set
    // up.
    bool created = false;
    Image image;

    ~JpegRead()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file != nullptr)
            std::fclose(file);
    }
};

// otherColours is no failure: it tells readImageFile to try leptonica instead.
enum class JpegResult { decoded, failed, otherColours };

// Fills out only when the result is decoded. On every other path the JpegRead record goes out of
// scope and releases the decoder and the file.
JpegResult readJpeg(const std::string& path, Image& out)
{
    const auto read = std::make_unique<JpegRead>();
    read->file = std::fopen(path.c_str(), "rb");
    if (read->file == nullptr)
        return JpegResult::failed;
    // The error manager has to be in place before the decoder is created, because creating it can
    // already fail. jpeg_std_error fills in the defaults, so the replacements come after it.
    read->info.err = jpeg_std_error(&read->error.manager);
    read->error.manager.error_exit = jpegFail;
    read->error.manager.emit_message = jpegWarning;
    read->error.manager.output_message = jpegQuiet;
    // Returns a second time, with 1, when jpegFail jumps. It has to come before the first libjpeg
    // call that can fail; read itself does not change after this point, so it is still valid then.
    if (setjmp(read->error.jump))
        return JpegResult::failed;
    jpeg_create_decompress(&read->info);
    read->created = true;
    jpeg_stdio_src(&read->info, read->file);
    jpeg_read_header(&read->info, TRUE);
    const J_COLOR_SPACE space = read->info.jpeg_color_space;
    if (space == JCS_CMYK || space == JCS_YCCK)
        return JpegResult::otherColours;
    if (tooLarge(read->info.image_width, read->info.image_height))
        return JpegResult::failed;
    const bool colour = read->info.num_components != 1;
    // Goes between reading the header, which sets a default here, and starting the decoder, which
    // acts on it.
    read->info.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&read->info);
    // Each scanline writes output_components bytes per pixel, so this has to match the channels of
    // the buffer: a row of 1000 RGB pixels takes 3000 bytes.
    if (read->info.output_components != (colour ? 3 : 1))
        return JpegResult::failed;
    read->image = Image::filled(static_cast<int>(read->info.output_width), static_cast<int>(read->info.output_height),
                                colour ? 3 : 1, 0);
    // At an early end of file libjpeg only warns and makes up the rest of the picture; the flag
    // stops the loop instead.
    while (read->info.output_scanline < read->info.output_height && !read->error.cutShort) {
        JSAMPROW row = read->image.row(static_cast<int>(read->info.output_scanline));
        jpeg_read_scanlines(&read->info, &row, 1);
    }
    if (read->error.cutShort)
        return JpegResult::failed;
    // Finishing reads on to the end marker and may itself meet the end of the file, so the flag is
    // looked at once more.
    jpeg_finish_decompress(&read->info);
    if (read->error.cutShort)
        return JpegResult::failed;
    out = std::move(read->image);
    return JpegResult::decoded;
}

enum class FileKind { png, jpeg, other };

// Goes by content, not by the file's extension. A file shorter than the signature counts as other.
FileKind kindOf(const std::string& path)
{
    const std::vector<std::uint8_t> head = readBytes(path, 8);
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (head.size() == 8 && std::memcmp(head.data(), png, 8) == 0)
        return FileKind::png;
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return FileKind::jpeg;
    return FileKind::other;
}

} // namespace

std::optional<DecodedImage> readImageFile(const std::string& path)
{
    keepLibraryMessagesOffStandardError();
    const FileKind kind = kindOf(path);
    if (kind == FileKind::png) {
        std::optional<Image> image = readPng(path);
        if (!image)
            return std::nullopt;
        return DecodedImage{std::move(*image), exifOrientation(path, IFF_PNG)};
    }
    if (kind == FileKind::jpeg) {
        Image image;
        const JpegResult result = readJpeg(path, image);
        if (result == JpegResult::failed)
            return std::nullopt;
        if (result == JpegResult::decoded)
            return DecodedImage{std::move(image), exifOrientation(path, IFF_JFIF_JPEG)};
        // Four-colour JPEG files go through leptonica, which converts them.
    }

    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
    if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &iscmap) != 0 || w <= 0 || h <= 0)
        return std::nullopt;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxImagePixels)
        return std::nullopt;

    // Leptonica turns a TIFF image upright by its orientation tag itself:
    // the image it gives is the upright one, width and height exchanged for
    // orientations 5 to 8, and no orientation is left to apply.
    const bool turnedByReader = L_FORMAT_IS_TIFF(format);
    // The header gives the stored size. A TIFF of 3000 x 2000 with orientation 6 is read as 2000 x
    // 3000, so w and h are exchanged to match.
    if (turnedByReader && tiffOrientation(path) >= 5)
        std::swap(w, h);
    PixPtr raw(pixRead(path.c_str()));
    // The copy below runs over w and h, so the decoded image has to have exactly that size.
    if (!raw || pixGetWidth(raw.get()) != w || pixGetHeight(raw.get()) != h)
        return std::nullopt;
    PixPtr pix = normalise(raw.get());
    if (!pix)
        return std::nullopt;

    DecodedImage decoded;
    const bool colour = pixGetDepth(pix.get()) == 32;
    decoded.image = Image::filled(w, h, colour ? 3 : 1, 0);
    for (int y = 0; y < h; ++y) {
        // Leptonica pads each row to whole 32-bit words; the step from row to row is counted in
        // words, not pixels.
        const l_uint32* line = pixGetData(pix.get()) + static_cast<std::size_t>(y) * pixGetWpl(pix.get());
        std::uint8_t* out = decoded.image.row(y);
        for (int x = 0; x < w; ++x) {
            if (colour) {
                l_int32 r, g, b;
                extractRGBValues(line[x], &r, &g, &b);
                out[3 * x] = static_cast<std::uint8_t>(r);
                out[3 * x + 1] = static_cast<std::uint8_t>(g);
                out[3 * x + 2] = static_cast<std::uint8_t>(b);
            } else {
                // Leptonica packs bytes into words from the high end, so the macro is needed to
                // find byte x on a little-endian machine.
                out[x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
            }
        }
    }
    // A four-colour JPEG also ends up here and still gets its EXIF orientation; formats other than
    // PNG and JPEG get none.
    if (!turnedByReader)
        decoded.orientation = exifOrientation(path, format);
    return decoded;
}

namespace {

// libpng does not expect its error handler to return, so this jumps to the setjmp in encodePng.
void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool encodePng(std::FILE* file, const Image& image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // The jump point is set once both records exist and before anything is written. Neither
    // pointer changes afterwards, so both can be destroyed here after a jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePngFile(const std::string& path, const Image& image)
{
    // png_write_row takes width * channels bytes from each row on trust, so the buffer has to be
    // exactly as large as the dimensions say.
    if (image.empty() || (image.channels != 1 && image.channels != 3) ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels)
        return false;
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the name it chose over the six X's, hence the writable buffer. The file
    // shares the target's folder because rename cannot move between file systems.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // Without a stream the descriptor is still ours to close; after a successful fdopen,
        // fclose closes it.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = encodePng(file, image);
    // Each call stands left of the && so that it runs even after an earlier failure; the stream
    // has to be closed either way. Flushing comes before fsync, which covers only what has left
    // the stdio buffer.
    ok = (std::fflush(file) == 0) && ok;
    ok = (fsync(fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Reached when any step failed, the rename included; whatever was at path before is still
    // there.
    unlink(temporary.c_str());
    return false;
}

} // namespace vemo::platform
