#pragma once
// The memory streams under libtiff's client procedures: a reading stream over
// the received TIFF bytes and, for each page, a writing stream into a byte
// vector that grows as libtiff writes the page's file. No procedure reads or
// writes outside its buffer; reads at or past the end answer 0 bytes.

#include <cstdint>
#include <vector>

#include <tiffio.h>

namespace photodock {

// The largest file a writing stream grows to: a host picture's length is an
// int32, so no page file can be longer.
inline constexpr uint64_t kTiffPageFileLimit = 0x7FFFFFFF;

// Client data of the reading handle. The bytes are not owned and must stay
// valid until the handle is closed.
struct TiffInputStream {
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
};

// Client data of a writing handle. The buffer belongs to the caller and
// starts empty; gaps left by a seek past the end are zero.
struct TiffOutputStream {
    std::vector<unsigned char>* buffer = nullptr;
    uint64_t pos = 0;
};

// Procedures of the reading handle (client data: TiffInputStream).
tmsize_t tiff_Read(thandle_t s, void* dst, tmsize_t n);
toff_t tiff_ReadSeek(thandle_t s, toff_t off, int whence);
toff_t tiff_ReadSize(thandle_t s);
// The write slot of the reading handle: refuses, since nothing is written there.
tmsize_t tiff_NoWrite(thandle_t s, void* src, tmsize_t n);

// Procedures of a writing handle (client data: TiffOutputStream).
tmsize_t tiff_Write(thandle_t s, void* src, tmsize_t n);
tmsize_t tiff_WriteRead(thandle_t s, void* dst, tmsize_t n);
toff_t tiff_WriteSeek(thandle_t s, toff_t off, int whence);
toff_t tiff_WriteSize(thandle_t s);

// Procedures of both: closing frees nothing (the streams belong to the split),
// and there is no mapping, so libtiff reads through the read procedure.
int tiff_Close(thandle_t s);
int tiff_Map(thandle_t s, void** base, toff_t* len);
void tiff_Unmap(thandle_t s, void* base, toff_t len);

}  // namespace photodock
