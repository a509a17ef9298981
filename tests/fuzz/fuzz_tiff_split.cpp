// Feeds arbitrary bytes to the TIFF splitter of the camera-import plug-in.
// It must end without a fault, count only the pages it handed over, and
// every page must be a classic TIFF file in the source's byte order.
// (A page is not required to split again: libtiff's reading heuristics,
// such as recomputing a "bogus" strip byte count from the image length, may
// judge the copied directory differently from the source's.)

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tiffio.h>

#include "photodock/TiffSplit.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libtiff's messages about broken input would only slow the run.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t handed = 0;
    const photodock::TiffSplitResult result = photodock::SplitTiff(data, size, [&](const void* bytes, int32_t length) {
        FUZZ_CHECK(length > 8);
        const auto* page = static_cast<const unsigned char*>(bytes);
        FUZZ_CHECK(size >= 4 && page[0] == data[0] && page[1] == data[1]);
        const bool big = page[0] == 'M';
        FUZZ_CHECK(page[big ? 2 : 3] == 0 && page[big ? 3 : 2] == 42);
        ++handed;
        return true;
    });
    FUZZ_CHECK(result.appended == handed);
    FUZZ_CHECK(result.appended <= result.pages);
    FUZZ_CHECK(result.opened || result.pages == 0);
    return 0;
}
