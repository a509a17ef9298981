#include "photodock/TiffStreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace photodock {

namespace {

// The answer of a seek that cannot be made, as lseek's -1.
constexpr toff_t kSeekRefused = static_cast<toff_t>(-1);

// The position a seek asks for within a stream of the given size, or false
// when it would pass the range of a position. whence 2 goes to the end and
// ignores the offset; an unknown whence keeps the position.
bool SeekTarget(uint64_t pos, uint64_t size, toff_t off, int whence, uint64_t& target)
{
    switch (whence) {
        case SEEK_SET: target = off; return true;
        case SEEK_CUR:
            if (off > UINT64_MAX - pos)
                return false;
            target = pos + off;
            return true;
        case SEEK_END: target = size; return true;
        default: target = pos; return true;
    }
}

// Copies up to n bytes from [bytes, bytes + size) at pos into dst.
tmsize_t ReadAt(const unsigned char* bytes, uint64_t size, uint64_t& pos, void* dst, tmsize_t n)
{
    if (n <= 0 || pos >= size)
        return 0;
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), size - pos);
    std::memcpy(dst, bytes + pos, k);
    pos += k;
    return static_cast<tmsize_t>(k);
}

}  // namespace

tmsize_t tiff_Read(thandle_t s, void* dst, tmsize_t n)
{
    auto* in = static_cast<TiffInputStream*>(s);
    return ReadAt(in->bytes, in->size, in->pos, dst, n);
}

toff_t tiff_ReadSeek(thandle_t s, toff_t off, int whence)
{
    auto* in = static_cast<TiffInputStream*>(s);
    uint64_t target = 0;
    if (!SeekTarget(in->pos, in->size, off, whence, target))
        return kSeekRefused;
    in->pos = target;
    return in->pos;
}

toff_t tiff_ReadSize(thandle_t s)
{
    return static_cast<TiffInputStream*>(s)->size;
}

tmsize_t tiff_NoWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

tmsize_t tiff_Write(thandle_t s, void* src, tmsize_t n)
{
    auto* out = static_cast<TiffOutputStream*>(s);
    if (n < 0)
        return -1;
    const uint64_t count = static_cast<uint64_t>(n);
    // A page file never passes the length a picture can have, and the end
    // of the write is computed only once it is known not to overflow.
    if (out->pos > kTiffPageFileLimit || count > kTiffPageFileLimit - out->pos)
        return -1;
    const uint64_t end = out->pos + count;
    std::vector<unsigned char>& buffer = *out->buffer;
    try {
        if (end > buffer.size())
            buffer.resize(end);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (count > 0)
        std::memcpy(buffer.data() + out->pos, src, count);
    out->pos = end;
    return n;
}

tmsize_t tiff_WriteRead(thandle_t s, void* dst, tmsize_t n)
{
    auto* out = static_cast<TiffOutputStream*>(s);
    return ReadAt(out->buffer->data(), out->buffer->size(), out->pos, dst, n);
}

toff_t tiff_WriteSeek(thandle_t s, toff_t off, int whence)
{
    auto* out = static_cast<TiffOutputStream*>(s);
    uint64_t target = 0;
    if (!SeekTarget(out->pos, out->buffer->size(), off, whence, target))
        return kSeekRefused;
    out->pos = target;
    return out->pos;
}

toff_t tiff_WriteSize(thandle_t s)
{
    return static_cast<TiffOutputStream*>(s)->buffer->size();
}

int tiff_Close(thandle_t)
{
    return 0;
}

int tiff_Map(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiff_Unmap(thandle_t, void*, toff_t) {}

}  // namespace photodock
