#pragma once
// Splitting a multi-page TIFF into single-page TIFF files: each directory of
// the source is copied, tags and raw compressed strips or tiles unchanged,
// into a TIFF file of its own built in memory, which keeps the source's byte
// order. No pixel is decoded or encoded.
//
// The splitting stands on libtiff alone. What becomes of each page file is
// the caller's: the command hands a TiffPageSink that makes a host picture
// of the bytes and appends it to its "images" collection.

#include <cstdint>
#include <functional>

#include <tiffio.h>

namespace photodock {

// Receives one page as a complete single-directory TIFF file (valid only
// during the call) and answers whether it became a picture of the
// collection. The pages arrive in directory order. The command's sink for
// its "images" collection c makes the picture and appends it:
//
//     picture = PA_CreatePicture(bytes, length);
//     put picture into a picture record v (PA_SetPictureVariable);
//     PA_SetCollectionElement(c, PA_GetCollectionLength(c), v);
//     answer whether the picture was made.
using TiffPageSink = std::function<bool(const void* bytes, int32_t length)>;

// What a split did: the directories found in the source and the pages the
// sink took. A source libtiff cannot open has no pages.
struct TiffSplitResult {
    bool opened = false;
    uint32_t pages = 0;
    uint32_t appended = 0;

    // True when the source opened and every one of its pages was appended.
    bool Complete() const { return opened && appended == pages; }
};

// Splits the TIFF bytes [bytes, bytes + size) into one file per directory,
// handed to appendPicture in order. A page that cannot be selected, copied or
// written whole is left out (the following pages still come), so the sink
// never sees a partial page or the same page twice.
TiffSplitResult SplitTiff(const void* bytes, uint64_t size, const TiffPageSink& appendPicture);

// One page of the split: selects directory d of in, copies it into a new
// file and hands that to appendPicture. Answers false, without calling the
// sink, when the directory cannot be selected or the copy fails.
bool CopyTiffPage(TIFF* in, tdir_t d, const TiffPageSink& appendPicture);

// Copies the current directory of in into out: the page's tags, then its
// raw strips or tiles. Answers 1 on success, 0 on failure.
int tiffcp(TIFF* in, TIFF* out);

// Raw copy of every strip (tile) of the current directory of in into out.
// Every byte count is checked against the source's size before anything is
// allocated or read. Answers 1 on success, 0 on failure.
int cpStrips(TIFF* in, TIFF* out);
int cpTiles(TIFF* in, TIFF* out);

}  // namespace photodock
