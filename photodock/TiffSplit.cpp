#include "photodock/TiffSplit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "photodock/TiffStreams.h"

namespace photodock {

namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff's errors and warnings are not the host's to read: the split's own
// two messages are its only report on standard error.
int DropMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: the process-wide handlers are not called
}

// TIFFClientOpen with libtiff's messages dropped for the handle, its opening
// included.
TIFF* QuietClientOpen(const char* name, const char* mode, thandle_t data, TIFFReadWriteProc read,
                      TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                      TIFFMapFileProc map, TIFFUnmapFileProc unmap)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, DropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropMessage, nullptr);
    TIFF* tiff = TIFFClientOpenExt(name, mode, data, read, write, seek, close, size, map, unmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Copies a tag of one value of type T when the source directory has it.
template <typename T>
void CopyField(TIFF* in, TIFF* out, ttag_t tag)
{
    T value{};
    if (TIFFGetField(in, tag, &value))
        TIFFSetField(out, tag, value);
}

void CopyTags(TIFF* in, TIFF* out)
{
    CopyField<uint32_t>(in, out, TIFFTAG_SUBFILETYPE);
    CopyField<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
    CopyField<uint32_t>(in, out, TIFFTAG_TILELENGTH);
    CopyField<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH);
    CopyField<uint32_t>(in, out, TIFFTAG_IMAGELENGTH);
    CopyField<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE);
    CopyField<uint16_t>(in, out, TIFFTAG_SAMPLESPERPIXEL);

    uint16_t compression = 0;
    if (TIFFGetField(in, TIFFTAG_COMPRESSION, &compression)) {
        TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
        if (compression == COMPRESSION_JPEG) {
            uint32_t count = 0;
            void* table = nullptr;
            if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &count, &table) && count > 0 && table != nullptr)
                TIFFSetField(out, TIFFTAG_JPEGTABLES, count, table);
        }
    }

    CopyField<uint16_t>(in, out, TIFFTAG_PHOTOMETRIC);
    CopyField<uint16_t>(in, out, TIFFTAG_PREDICTOR);
    CopyField<uint16_t>(in, out, TIFFTAG_THRESHHOLDING);
    CopyField<uint16_t>(in, out, TIFFTAG_FILLORDER);
    CopyField<uint16_t>(in, out, TIFFTAG_ORIENTATION);
    CopyField<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE);
    CopyField<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE);
    CopyField<float>(in, out, TIFFTAG_XRESOLUTION);
    CopyField<float>(in, out, TIFFTAG_YRESOLUTION);
    CopyField<uint32_t>(in, out, TIFFTAG_GROUP3OPTIONS);
    CopyField<uint32_t>(in, out, TIFFTAG_GROUP4OPTIONS);
    CopyField<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT);
    CopyField<uint16_t>(in, out, TIFFTAG_PLANARCONFIG);
    CopyField<uint32_t>(in, out, TIFFTAG_ROWSPERSTRIP);
    CopyField<float>(in, out, TIFFTAG_XPOSITION);
    CopyField<float>(in, out, TIFFTAG_YPOSITION);
    CopyField<uint32_t>(in, out, TIFFTAG_IMAGEDEPTH);
    CopyField<uint32_t>(in, out, TIFFTAG_TILEDEPTH);
    CopyField<uint16_t>(in, out, TIFFTAG_SAMPLEFORMAT);

    uint16_t extraCount = 0;
    uint16_t* extraSamples = nullptr;
    if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extraSamples))
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extraSamples);

    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue))
        TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);

    uint16_t page = 0;
    uint16_t pages = 0;
    if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &page, &pages))
        TIFFSetField(out, TIFFTAG_PAGENUMBER, page, pages);

    CopyField<char*>(in, out, TIFFTAG_ARTIST);
    CopyField<char*>(in, out, TIFFTAG_IMAGEDESCRIPTION);
    CopyField<char*>(in, out, TIFFTAG_MAKE);
    CopyField<char*>(in, out, TIFFTAG_MODEL);
    CopyField<char*>(in, out, TIFFTAG_SOFTWARE);
    CopyField<char*>(in, out, TIFFTAG_DATETIME);
    CopyField<char*>(in, out, TIFFTAG_HOSTCOMPUTER);
    CopyField<char*>(in, out, TIFFTAG_PAGENAME);
    CopyField<char*>(in, out, TIFFTAG_DOCUMENTNAME);
    CopyField<uint32_t>(in, out, TIFFTAG_BADFAXLINES);
    CopyField<uint16_t>(in, out, TIFFTAG_CLEANFAXDATA);
    CopyField<uint32_t>(in, out, TIFFTAG_CONSECUTIVEBADFAXLINES);
    CopyField<uint32_t>(in, out, TIFFTAG_FAXRECVPARAMS);
    CopyField<uint32_t>(in, out, TIFFTAG_FAXRECVTIME);
    CopyField<char*>(in, out, TIFFTAG_FAXSUBADDRESS);
    CopyField<char*>(in, out, TIFFTAG_FAXDCS);
}

// Strips and tiles are copied by one body; these are what differs.
struct RawPieces {
    uint32_t (*count)(TIFF*);
    ttag_t byteCountsTag;
    tmsize_t (*read)(TIFF*, uint32_t, void*, tmsize_t);
    tmsize_t (*write)(TIFF*, uint32_t, void*, tmsize_t);
    const char* missingMessage;
};

constexpr RawPieces kStrips = {TIFFNumberOfStrips, TIFFTAG_STRIPBYTECOUNTS, TIFFReadRawStrip, TIFFWriteRawStrip,
                               "tiffsplit: strip byte counts are missing\n"};
constexpr RawPieces kTiles = {TIFFNumberOfTiles, TIFFTAG_TILEBYTECOUNTS, TIFFReadRawTile, TIFFWriteRawTile,
                              "tiffsplit: tile byte counts are missing\n"};

int CopyRawPieces(TIFF* in, TIFF* out, const RawPieces& kind)
{
    const uint32_t count = kind.count(in);
    uint64_t* byteCounts = nullptr;
    if (!TIFFGetField(in, kind.byteCountsTag, &byteCounts) || byteCounts == nullptr) {
        std::fputs(kind.missingMessage, stderr);
        return 0;
    }

    // The byte counts and offsets come from the received data: every piece
    // must lie inside it, and all of them together cannot be longer than it,
    // before any buffer is sized from them. The checks subtract, so they
    // cannot overflow.
    const uint64_t available = TIFFGetSizeProc(in)(TIFFClientdata(in));
    uint64_t largest = 0;
    uint64_t total = 0;
    for (uint32_t piece = 0; piece < count; ++piece) {
        int missing = 0;
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(in, piece, &missing);
        const uint64_t offset = TIFFGetStrileOffsetWithErr(in, piece, &missing);
        if (missing != 0 || bytes > available || offset > available - bytes || bytes > available - total)
            return 0;
        total += bytes;
        largest = std::max(largest, bytes);
    }

    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<size_t>(largest));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (uint32_t piece = 0; piece < count; ++piece) {
        const auto bytes = static_cast<tmsize_t>(TIFFGetStrileByteCount(in, piece));
        // A short read is a failure: nothing is written beyond what was read.
        const tmsize_t got = kind.read(in, piece, buffer.data(), bytes);
        if (got < 0 || got != bytes)
            return 0;
        if (kind.write(out, piece, buffer.data(), got) != got)
            return 0;
    }
    return 1;
}

// Makes directory d the current directory of in. The split asks for the
// pages in order, so when in holds the page before d, d is the next
// directory read: walking the chain from the first directory for every
// page would make a file of many small pages take quadratic time. Any
// doubt falls back to libtiff's selection from the start.
bool SelectDirectory(TIFF* in, tdir_t d)
{
    if (d > 0 && TIFFCurrentDirectory(in) == d - 1 && TIFFReadDirectory(in) && TIFFCurrentDirectory(in) == d)
        return true;
    return TIFFSetDirectory(in, d) != 0;
}

}  // namespace

int cpStrips(TIFF* in, TIFF* out)
{
    return CopyRawPieces(in, out, kStrips);
}

int cpTiles(TIFF* in, TIFF* out)
{
    return CopyRawPieces(in, out, kTiles);
}

int tiffcp(TIFF* in, TIFF* out)
{
    CopyTags(in, out);
    return TIFFIsTiled(in) ? cpTiles(in, out) : cpStrips(in, out);
}

bool CopyTiffPage(TIFF* in, tdir_t d, const TiffPageSink& appendPicture)
{
    // Without this directory, in still holds the previous one, which must
    // not be copied a second time.
    if (!SelectDirectory(in, d))
        return false;

    std::vector<unsigned char> file;
    TiffOutputStream stream{&file, 0};
    TIFF* out = QuietClientOpen("tiff_out", TIFFIsBigEndian(in) ? "wb" : "wl", &stream, tiff_WriteRead, tiff_Write,
                                tiff_WriteSeek, tiff_Close, tiff_WriteSize, tiff_Map, tiff_Unmap);
    if (out == nullptr)
        return false;
    // The directory is written by the flush, so that its failure is seen;
    // closing then has nothing left to write.
    const bool copied = tiffcp(in, out) == 1 && TIFFFlush(out) == 1;
    TIFFClose(out);
    if (!copied || file.size() > kTiffPageFileLimit)
        return false;
    return appendPicture(file.data(), static_cast<int32_t>(file.size()));
}

TiffSplitResult SplitTiff(const void* bytes, uint64_t size, const TiffPageSink& appendPicture)
{
    TiffSplitResult result;
    TiffInputStream source{static_cast<const unsigned char*>(bytes), bytes == nullptr ? 0 : size, 0};
    TiffHandle in(QuietClientOpen("tiff_in", "r", &source, tiff_Read, tiff_NoWrite, tiff_ReadSeek, tiff_Close,
                                  tiff_ReadSize, tiff_Map, tiff_Unmap));
    if (!in)
        return result;
    result.opened = true;

    // The open has read the first directory; each call that succeeds
    // reaches one more, and libtiff refuses a directory offset met before,
    // so a loop of directories ends.
    uint32_t pages = 1;
    while (TIFFReadDirectory(in.get()))
        ++pages;
    result.pages = pages;

    for (uint32_t d = 0; d < pages; ++d) {
        if (CopyTiffPage(in.get(), static_cast<tdir_t>(d), appendPicture))
            ++result.appended;
    }
    return result;
}

}  // namespace photodock
