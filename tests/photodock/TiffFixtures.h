#pragma once
// TIFF files for the splitting tests, written and read with libtiff itself,
// and a small editor of their directories for hostile variants.

#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

namespace photodock_test {

using Bytes = std::vector<unsigned char>;

// One page of a fixture. Pixels are 8-bit samples of a pattern that varies
// with the seed, so that the pages of a file differ.
struct PageSpec {
    uint32_t width = 48;
    uint32_t height = 40;
    uint16_t samples = 1;
    uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    uint32_t rowsPerStrip = 8;  // strips
    uint32_t tileSize = 0;      // tiles of tileSize x tileSize when not 0
    std::string pageName;
    unsigned seed = 0;
};

enum class ByteOrder { little, big };

// A TIFF file of the given pages (BigTIFF when bigTiff).
Bytes MakeTiff(const std::vector<PageSpec>& pages, ByteOrder order, bool bigTiff = false);

// What a directory of a TIFF file holds, as libtiff reads it.
struct DirectoryInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t compression = 0;
    bool tiled = false;
    uint32_t tileWidth = 0;
    std::string pageName;
    Bytes jpegTables;
    std::vector<Bytes> rawPieces;  // raw strips or tiles, as stored
    std::vector<Bytes> decoded;    // decoded strips or tiles; empty when one fails
};

struct FileInfo {
    bool opened = false;
    bool bigEndian = false;
    std::vector<DirectoryInfo> directories;
};

FileInfo ReadTiff(const Bytes& file);

// Edits the directories of a TIFF file in place (classic or BigTIFF).
class TiffEditor {
public:
    explicit TiffEditor(Bytes& file);

    // Offsets of the directories, following the chain (stops at a loop).
    std::vector<uint64_t> Directories() const;
    // Gives a tag of a directory these values, written as LONG (LONG8 in
    // BigTIFF) values appended to the file.
    void SetValues(uint64_t directory, uint16_t tag, const std::vector<uint64_t>& values);
    // Whether a directory has a tag.
    bool Has(uint64_t directory, uint16_t tag) const;
    // The values of a tag of a directory (SHORT, LONG or LONG8).
    std::vector<uint64_t> Values(uint64_t directory, uint16_t tag) const;
    // The value count of a tag of a directory, its values left as they are.
    void SetCount(uint64_t directory, uint16_t tag, uint64_t count);
    // Gives an entry of a directory another tag number, its values kept.
    void RenameTag(uint64_t directory, uint16_t tag, uint16_t newTag);
    // The next-directory offset of a directory.
    void SetNext(uint64_t directory, uint64_t next);
    // The entry count of a directory.
    void SetEntryCount(uint64_t directory, uint64_t count);

private:
    uint64_t Get(uint64_t at, unsigned width) const;
    void Put(uint64_t at, unsigned width, uint64_t value);
    uint64_t EntryCount(uint64_t directory) const;
    uint64_t EntryAt(uint64_t directory, uint16_t tag) const;
    uint64_t NextAt(uint64_t directory) const;

    Bytes& file_;
    bool big_ = false;
    bool bigTiff_ = false;
};

}  // namespace photodock_test
