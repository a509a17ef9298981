/*
 * Makes TIFF files in memory, reads them back and changes their raw directories. MakeTiff lets
 * libtiff write the pages to a temporary file and returns its bytes; ReadTiff feeds such bytes to
 * libtiff through client procedures and gathers the tags, raw pieces and decoded pieces of each
 * directory. TiffEditor parses the bytes itself, so it can also store counts and offsets that do
 * not fit the rest of the file. It works on the caller's vector and takes the directory offsets
 * that Directories returns. A failed write or a missing tag throws, while a file libtiff cannot
 * open just comes back with opened false.
 */
#include "tests/photodock/TiffFixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

namespace photodock_test {

namespace {

// The same place differs by 17 between neighbouring seeds and by 40 between neighbouring samples,
// modulo 256. With seed 0 and sample 0, x = 2 and y = 3 give 6 + 15 + 6 = 27; seed 1 gives 44.
unsigned char Sample(const PageSpec& page, uint32_t x, uint32_t y, uint16_t s)
{
    // Smooth enough for the codecs to compress, varied enough to notice a mix-up.
    return static_cast<unsigned char>((x * 3 + y * 5 + s * 40 + page.seed * 17 + ((x * y) % 7)) & 0xFF);
}

// Tags come before pixels, because libtiff fixes the layout of a page once its data is being
// written.
void WritePage(TIFF* tif, const PageSpec& page)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
    // The predictor and the JPEG quality belong to their codecs: libtiff knows these tags only
    // after the compression has been set.
    if (page.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (page.compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!page.pageName.empty())
        TIFFSetField(tif, TIFFTAG_PAGENAME, page.pageName.c_str());

    // Samples are 8-bit and interleaved, so their number is also the bytes per pixel.
    const size_t pixel = page.samples;
    if (page.tileSize != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tileSize);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tileSize);
        Bytes tile(static_cast<size_t>(page.tileSize) * page.tileSize * pixel);
        for (uint32_t ty = 0; ty < page.height; ty += page.tileSize) {
            for (uint32_t tx = 0; tx < page.width; tx += page.tileSize) {
                // Tiles are always written whole, so the pattern runs on past the page edge. With
                // a width of 48 and tiles of 32, the second tile covers columns 32 to 63 and the
                // last 16 are padding.
                for (uint32_t y = 0; y < page.tileSize; ++y)
                    for (uint32_t x = 0; x < page.tileSize; ++x)
                        for (uint16_t s = 0; s < page.samples; ++s)
                            tile[(y * page.tileSize + x) * pixel + s] = Sample(page, tx + x, ty + y, s);
                if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                         static_cast<tmsize_t>(tile.size())) < 0)
                    throw std::runtime_error("fixture: tile not written");
            }
        }
    } else {
        // libtiff gathers the rows into strips: 40 rows at 8 per strip make five. The rows go in
        // ascending order, as compressed strips cannot be filled at random.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
        Bytes row(page.width * pixel);
        for (uint32_t y = 0; y < page.height; ++y) {
            for (uint32_t x = 0; x < page.width; ++x)
                for (uint16_t s = 0; s < page.samples; ++s)
                    row[x * pixel + s] = Sample(page, x, y, s);
            if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
                throw std::runtime_error("fixture: row not written");
        }
    }
    // Closes this page's directory, so that the tags of the next page start a new one.
    if (!TIFFWriteDirectory(tif))
        throw std::runtime_error("fixture: directory not written");
}

// libtiff's client procedures over a byte vector, for reading only.
struct Reader {
    // Borrowed: the vector must outlive the TIFF handle that reads through this.
    const Bytes* file;
    uint64_t pos;
};

tmsize_t ReaderRead(thandle_t h, void* dst, tmsize_t n)
{
    auto* r = static_cast<Reader*>(h);
    // A seek may have gone past the end. Testing this first keeps the subtraction below from
    // wrapping around.
    if (r->pos >= r->file->size())
        return 0;
    const size_t k = std::min<size_t>(static_cast<size_t>(n), r->file->size() - r->pos);
    std::memcpy(dst, r->file->data() + r->pos, k);
    r->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t ReaderWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}
// The offset is unsigned, so a negative one arrives as a huge number and the wrapping addition
// still lands right. The position is not checked here; ReaderRead answers 0 bytes beyond the end.
toff_t ReaderSeek(thandle_t h, toff_t off, int whence)
{
    auto* r = static_cast<Reader*>(h);
    if (whence == SEEK_SET)
        r->pos = off;
    else if (whence == SEEK_CUR)
        r->pos += off;
    else if (whence == SEEK_END)
        r->pos = r->file->size() + off;
    return r->pos;
}
int ReaderClose(thandle_t)
{
    return 0;
}
toff_t ReaderSize(thandle_t h)
{
    return static_cast<Reader*>(h)->file->size();
}
// Zero means the file cannot be mapped, which makes libtiff use the read and seek procedures
// instead.
int ReaderMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void ReaderUnmap(thandle_t, void*, toff_t) {}

// Reads the directory that is current in the handle. A tag that is absent leaves the default of
// its field, so tileWidth stays 0 for a file in strips.
DirectoryInfo ReadDirectory(TIFF* tif)
{
    DirectoryInfo info;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &info.compression);
    info.tiled = TIFFIsTiled(tif) != 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &info.tileWidth);
    // The text belongs to libtiff and lasts only as long as this directory is loaded, so it is
    // copied.
    char* name = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PAGENAME, &name) && name != nullptr)
        info.pageName = name;
    uint32_t tableSize = 0;
    void* table = nullptr;
    // The tables tag exists only under the JPEG codec, so the compression is tested before asking
    // for it.
    if (info.compression == COMPRESSION_JPEG && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tableSize, &table) &&
        table != nullptr)
        info.jpegTables.assign(static_cast<unsigned char*>(table), static_cast<unsigned char*>(table) + tableSize);

    const uint32_t pieces = info.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const tmsize_t pieceSize = info.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    bool decodes = true;
    for (uint32_t p = 0; p < pieces; ++p) {
        Bytes raw(static_cast<size_t>(TIFFGetStrileByteCount(tif, p)));
        const tmsize_t got = info.tiled ? TIFFReadRawTile(tif, p, raw.data(), static_cast<tmsize_t>(raw.size()))
                                        : TIFFReadRawStrip(tif, p, raw.data(), static_cast<tmsize_t>(raw.size()));
        // A failed read still adds an empty piece, so that the index in rawPieces stays the strip
        // or tile number.
        raw.resize(got < 0 ? 0 : static_cast<size_t>(got));
        info.rawPieces.push_back(std::move(raw));

        Bytes pixels(static_cast<size_t>(pieceSize));
        const tmsize_t done = info.tiled ? TIFFReadEncodedTile(tif, p, pixels.data(), pieceSize)
                                         : TIFFReadEncodedStrip(tif, p, pixels.data(), pieceSize);
        decodes = decodes && done > 0;
        // The last strip may hold fewer rows than the others, so the buffer is cut to what was
        // decoded.
        pixels.resize(done < 0 ? 0 : static_cast<size_t>(done));
        info.decoded.push_back(std::move(pixels));
    }
    // One failure empties the whole list, though the loop ran on to collect the remaining raw
    // pieces. A partly decoded page thus cannot pass for a complete one.
    if (!decodes)
        info.decoded.clear();
    return info;
}

}  // namespace

Bytes MakeTiff(const std::vector<PageSpec>& pages, ByteOrder order, bool bigTiff)
{
    const vemo::test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "fixture.tif";
    // libtiff takes the byte order and the format from the mode: "wb" is big-endian, "wl"
    // little-endian, and "wl8" a little-endian BigTIFF.
    std::string mode = order == ByteOrder::big ? "wb" : "wl";
    if (bigTiff)
        mode += "8";
    TIFF* tif = TIFFOpen(path.c_str(), mode.c_str());
    if (tif == nullptr)
        throw std::runtime_error("fixture: cannot create " + path.string());
    for (const PageSpec& page : pages)
        WritePage(tif, page);
    // Closing flushes the file, so it has to come before the bytes are read.
    TIFFClose(tif);
    const std::string file = vemo::test::ReadWholeFile(path);
    return Bytes(file.begin(), file.end());
}

FileInfo ReadTiff(const Bytes& file)
{
    FileInfo info;
    Reader reader{&file, 0};
    TIFF* tif = TIFFClientOpen("check", "r", &reader, ReaderRead, ReaderWrite, ReaderSeek, ReaderClose, ReaderSize,
                               ReaderMap, ReaderUnmap);
    if (tif == nullptr)
        return info;
    info.opened = true;
    info.bigEndian = TIFFIsBigEndian(tif) != 0;
    // Opening has already loaded the first directory, so it is read before moving on to the next.
    do {
        info.directories.push_back(ReadDirectory(tif));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return info;
}

TiffEditor::TiffEditor(Bytes& file) : file_(file)
{
    if (file_.size() < 8)
        throw std::runtime_error("editor: not a TIFF file");
    // The byte order must be known before Get can read the version: 42 for a classic file, 43 for
    // BigTIFF.
    big_ = file_[0] == 'M';
    bigTiff_ = Get(2, 2) == 43;
}

// Takes the most significant byte first, whichever end it is stored at. Little-endian 2A 00 is
// read as 00, then 2A, giving 42.
uint64_t TiffEditor::Get(uint64_t at, unsigned width) const
{
    if (at + width > file_.size())
        throw std::runtime_error("editor: read past the end");
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        const uint64_t byte = file_[at + (big_ ? i : width - 1 - i)];
        value = (value << 8) | byte;
    }
    return value;
}

void TiffEditor::Put(uint64_t at, unsigned width, uint64_t value)
{
    // Writing past the end grows the file, and a gap is filled with zeros. SetValues relies on
    // this to append.
    if (at + width > file_.size())
        file_.resize(at + width);
    for (unsigned i = 0; i < width; ++i) {
        const unsigned shift = 8 * (big_ ? width - 1 - i : i);
        file_[at + i] = static_cast<unsigned char>(value >> shift);
    }
}

std::vector<uint64_t> TiffEditor::Directories() const
{
    std::vector<uint64_t> found;
    uint64_t at = bigTiff_ ? Get(8, 8) : Get(4, 4);
    // The chain ends at offset 0 or at a directory already listed, so a loop terminates. An offset
    // outside the file throws from Get.
    while (at != 0 && std::find(found.begin(), found.end(), at) == found.end()) {
        found.push_back(at);
        at = Get(NextAt(at), bigTiff_ ? 8 : 4);
    }
    return found;
}

uint64_t TiffEditor::EntryCount(uint64_t directory) const
{
    return bigTiff_ ? Get(directory, 8) : Get(directory, 2);
}

// The next-directory offset follows the last entry, so its place depends on the stored count: a
// classic directory at 8 with 10 entries has it at 8 + 2 + 120 = 130. Changing the count with
// SetEntryCount moves it for later calls.
uint64_t TiffEditor::NextAt(uint64_t directory) const
{
    return bigTiff_ ? directory + 8 + EntryCount(directory) * 20 : directory + 2 + EntryCount(directory) * 12;
}

uint64_t TiffEditor::EntryAt(uint64_t directory, uint16_t tag) const
{
    const uint64_t first = directory + (bigTiff_ ? 8 : 2);
    const unsigned size = bigTiff_ ? 20 : 12;
    // Looks through the entries in stored order, so the first of two equal tags wins.
    for (uint64_t i = 0; i < EntryCount(directory); ++i) {
        if (Get(first + i * size, 2) == tag)
            return first + i * size;
    }
    throw std::runtime_error("editor: no tag " + std::to_string(tag));
}

bool TiffEditor::Has(uint64_t directory, uint16_t tag) const
{
    try {
        EntryAt(directory, tag);
        return true;
    } catch (const std::runtime_error&) {
        // Running past the end of the file while searching throws the same type, and so counts as
        // not having the tag.
        return false;
    }
}

std::vector<uint64_t> TiffEditor::Values(uint64_t directory, uint16_t tag) const
{
    const uint64_t entry = EntryAt(directory, tag);
    const uint64_t type = Get(entry + 2, 2);
    const uint64_t count = bigTiff_ ? Get(entry + 4, 8) : Get(entry + 4, 4);
    const unsigned width = type == TIFF_SHORT ? 2 : type == TIFF_LONG ? 4 : 8;
    const unsigned slot = bigTiff_ ? 8 : 4;
    const uint64_t field = entry + (bigTiff_ ? 12 : 8);
    // Values that fit the entry's slot are stored there; otherwise the slot holds their offset. In
    // a classic file two SHORTs take 4 bytes and fit, three take 6 and do not.
    const uint64_t at = width * count <= slot ? field : Get(field, slot);
    std::vector<uint64_t> values;
    for (uint64_t i = 0; i < count; ++i)
        values.push_back(Get(at + i * width, width));
    return values;
}

void TiffEditor::SetValues(uint64_t directory, uint16_t tag, const std::vector<uint64_t>& values)
{
    // An offset, not a pointer, so it stays valid when appending reallocates the vector.
    const uint64_t entry = EntryAt(directory, tag);
    const unsigned width = bigTiff_ ? 8 : 4;
    // Rounds the end of the file up to a multiple of 8: a size of 13 starts the array at 16.
    uint64_t at = (file_.size() + 7) & ~uint64_t{7};
    for (uint64_t value : values) {
        Put(at, width, value);
        at += width;
    }
    // The loop left the position behind the last value, so this steps back to the start of the
    // array.
    const uint64_t array = at - width * values.size();
    Put(entry + 2, 2, bigTiff_ ? TIFF_LONG8 : TIFF_LONG);
    if (bigTiff_) {
        Put(entry + 4, 8, values.size());
        // A single value has to stand in the entry itself, because readers look for it there and
        // not behind an offset.
        if (values.size() == 1)
            Put(entry + 12, 8, values[0]);
        else
            Put(entry + 12, 8, array);
    } else {
        Put(entry + 4, 4, values.size());
        if (values.size() == 1)
            Put(entry + 8, 4, values[0]);
        else
            Put(entry + 8, 4, array);
    }
}

// The count also decides how the slot is read. Lowering five LONGs to one in a classic file makes
// the old array offset the value.
void TiffEditor::SetCount(uint64_t directory, uint16_t tag, uint64_t count)
{
    const uint64_t entry = EntryAt(directory, tag);
    Put(entry + 4, bigTiff_ ? 8 : 4, count);
}

// The entry keeps its place, so the tags may no longer be in ascending order.
void TiffEditor::RenameTag(uint64_t directory, uint16_t tag, uint16_t newTag)
{
    Put(EntryAt(directory, tag), 2, newTag);
}

// Zero ends the chain; the offset of an earlier directory makes a loop.
void TiffEditor::SetNext(uint64_t directory, uint64_t next)
{
    Put(NextAt(directory), bigTiff_ ? 8 : 4, next);
}

// Only the number changes: no entry is added or removed.
void TiffEditor::SetEntryCount(uint64_t directory, uint64_t count)
{
    if (bigTiff_)
        Put(directory, 8, count);
    else
        Put(directory, 2, count);
}

}  // namespace photodock_test
