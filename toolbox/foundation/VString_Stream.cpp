// VString as the value of kind 10: its value info, the packed form and the
// stream form.

#include <algorithm>
#include <cstring>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VStringPacked.h"
#include "toolbox/foundation/VString_info.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

using packed_string::kCountBytes;
using packed_string::Packed;
using packed_string::Unpack;

// Text read from a stream grows by at most this many code units ahead of
// what has actually arrived, whatever length the stream claims.
constexpr int64 kReadChunkUnits = 32768;
// The longest text a string can hold.
constexpr int64 kMaxTextUnits = 2147483644;

inline int32 Swapped(int32 value, bool swap)
{
    return swap ? static_cast<int32>(__builtin_bswap32(static_cast<uint32>(value))) : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Value interface

const VValueInfo* VString::GetValueInfo() const
{
    return &sInfo;
}

bool VString::FromValueSameKind(const VValue* other)
{
    FromString(*static_cast<const VString*>(other));
    return true;
}

void VString::GetString(VString& out) const
{
    out.FromString(*this);
}

void VString::GetValue(VValueSingle& out) const
{
    out.FromString(*this);
}

void VString::FromValue(const VValueSingle& value)
{
    value.GetString(*this);
}

// ---------------------------------------------------------------------------
// Packed form

const void* VString::LoadFromPtr(const void* data, bool /*reserved*/)
{
    const Packed packed = Unpack(data);
    FromUniString(packed.fUnits, packed.fLength);
    return static_cast<const char*>(data) + kCountBytes + static_cast<size_t>(packed.fLength) * sizeof(UniChar);
}

void* VString::WriteToPtr(void* data, bool /*reserved*/, size_t maxBytes) const
{
    size_t units = static_cast<size_t>(fLength);
    if (maxBytes != 0 && maxBytes < kCountBytes + units * sizeof(UniChar)) {
        // Not even the count fits: nothing is written.
        if (maxBytes < kCountBytes)
            return data;
        units = (maxBytes - kCountBytes) / sizeof(UniChar);
    }
    const auto count = static_cast<int32>(units);
    auto* bytes = static_cast<char*>(data);
    std::memcpy(bytes, &count, kCountBytes);
    std::memcpy(bytes + kCountBytes, fString, units * sizeof(UniChar));
    return bytes + kCountBytes + units * sizeof(UniChar);
}

size_t VString::GetSpace(uint64& /*extra*/, size_t maxBytes) const
{
    const size_t size = kCountBytes + static_cast<size_t>(fLength) * sizeof(UniChar);
    return maxBytes != 0 && maxBytes <= size ? maxBytes : size;
}

// ---------------------------------------------------------------------------
// Stream form

VError VString::WriteToStream(VStream* stream, int32 /*param*/) const
{
    const int32 header = Swapped(-fLength, stream->NeedSwap());
    stream->PutData(&header, sizeof(header));
    if (fLength > 0) {
        // The stream swaps the code units as it swaps any 16-bit numbers.
        static_assert(sizeof(UniChar) == sizeof(int16));
        stream->PutWords(reinterpret_cast<const int16*>(fString), fLength);
    }
    return stream->GetLastError();
}

size_t VString::GetSizeInStream() const
{
    return fLength == 0 ? kCountBytes : 2 * static_cast<size_t>(fLength) + 10;
}

namespace {

// Reads `count` code units into `text` (its text replaced), growing it only
// as the data arrives. `read` receives the units read. Answers the stream's
// error, or VE_STRING_ALLOC_FAILED when the string could not grow.
VError ReadUnits(VStream* stream, VString& text, int64 count, int32* read)
{
    *read = 0;
    text.Truncate(0);
    int64 done = 0;
    while (done < count) {
        const int64 want = std::min(count - done, std::max<int64>(kReadChunkUnits, done));
        UniChar* buffer = text.GetCPointerForWrite(static_cast<int32>(done + want));
        if (buffer == nullptr)
            return VE_STRING_ALLOC_FAILED;
        int32 units = static_cast<int32>(want);
        const VError error = stream->GetWords(reinterpret_cast<int16*>(buffer + done), &units);
        done += units;
        *read = static_cast<int32>(done);
        text.Validate(*read);
        if (error != VE_OK)
            return error;
        if (units < want)
            return VE_STREAM_EOF;
    }
    return VE_OK;
}

}  // namespace

VError VString::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 value = 0;
    size_t got = 0;
    VError error = stream->GetData(&value, sizeof(value), &got);
    if (error != VE_OK)
        return error;
    if (got != sizeof(value))
        return VE_STREAM_EOF;
    const bool swap = stream->NeedSwap();
    value = Swapped(value, swap);

    if (value == 0) {
        Clear();
        return stream->GetLastError();
    }

    if (value < 0) {
        const int64 count = -static_cast<int64>(value);
        int32 read = 0;
        error = count > kMaxTextUnits ? VE_STRING_ALLOC_FAILED : ReadUnits(stream, *this, count, &read);
        if (error == VE_STRING_ALLOC_FAILED) {
            if (count > kMaxTextUnits)
                _ThrowError(VE_STRING_ALLOC_FAILED);
            // The text cannot be held: move past it so that the next field
            // can be read, and say that this one could not.
            Clear();
            stream->SetPosByOffset((count - read) * static_cast<int64>(sizeof(UniChar)));
            return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STRING_ALLOC_FAILED;
        }
        _Changed();
        return error;
    }

    // The older form: a kind word, then the text and a terminator.
    int32 kind = 0;
    error = stream->GetData(&kind, sizeof(kind), &got);
    if (error != VE_OK)
        return error;
    kind = Swapped(kind, swap);
    const int64 count = value;
    if (kind != 1 && kind != 2) {
        stream->SetPosByOffset(count + 1);
        return stream->GetLastError();
    }
    // Read aside: a text that cannot be held leaves this string as it was.
    VString text;
    int32 read = 0;
    error = ReadUnits(stream, text, count, &read);
    if (error == VE_STRING_ALLOC_FAILED) {
        stream->SetPosByOffset((count - read + 1) * static_cast<int64>(sizeof(UniChar)));
        return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STRING_ALLOC_FAILED;
    }
    if (error == VE_OK) {
        uint16 terminator = 0;
        error = stream->GetWord(terminator);
    }
    FromString(text);
    return error;
}

// ---------------------------------------------------------------------------
// Value info of kind 10

VValue* VString_info::Generate() const
{
    return new VString;
}

VValue* VString_info::Generate(VBlob* /*blob*/) const
{
    return new VString;
}

VValue* VString_info::LoadFromPtr(const void* data, bool reserved) const
{
    auto* text = new VString;
    text->LoadFromPtr(data, reserved);
    return text;
}

void* VString_info::ByteSwapPtr(void* data, bool fromNative) const
{
    auto* bytes = static_cast<unsigned char*>(data);
    int32 count = 0;
    if (fromNative)
        std::memcpy(&count, bytes, kCountBytes);
    std::reverse(bytes, bytes + kCountBytes);
    if (!fromNative)
        std::memcpy(&count, bytes, kCountBytes);
    count = std::max(count, 0);
    unsigned char* units = bytes + kCountBytes;
    for (int32 i = 0; i < count; ++i)
        std::swap(units[2 * i], units[2 * i + 1]);
    return units + static_cast<size_t>(count) * sizeof(UniChar);
}

CompareResult VString_info::CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const
{
    const Packed x = Unpack(a);
    const Packed y = Unpack(b);
    const int32 order =
        VTask::GetCurrentIntlManager()->CompareString(x.fUnits, x.fLength, y.fUnits, y.fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString_info::CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const
{
    const Packed x = Unpack(a);
    const Packed y = Unpack(b);
    const int32 order = VTask::GetCurrentIntlManager()->CompareString(x.fUnits, std::min(x.fLength, y.fLength),
                                                                      y.fUnits, y.fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString_info::CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const
{
    const Packed x = Unpack(a);
    const Packed y = Unpack(b);
    return CompareSign(
        VTask::GetCurrentIntlManager()->CompareString_Like(x.fUnits, x.fLength, y.fUnits, y.fLength, diacritical));
}

CompareResult VString_info::CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const
{
    const Packed x = Unpack(a);
    const Packed y = Unpack(b);
    const int32 order = VTask::GetCurrentIntlManager()->CompareString_Like(x.fUnits, std::min(x.fLength, y.fLength),
                                                                           y.fUnits, y.fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString_info::CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                           const VCompareOptions& options) const
{
    const Packed x = Unpack(a);
    const Packed y = Unpack(b);
    int32 xLength = x.fLength;
    int32 yLength = y.fLength;
    if (options.IsBeginsWith())
        xLength = yLength = std::min(xLength, yLength);
    VIntlMgr* manager = options.GetIntlMgr() != nullptr ? options.GetIntlMgr() : VTask::GetCurrentIntlManager();
    return CompareSign(manager->CompareString(x.fUnits, xLength, y.fUnits, yLength, options));
}

size_t VString_info::GetSizeOfValueDataPtr(const void* data) const
{
    return kCountBytes + static_cast<size_t>(Unpack(data).fLength) * sizeof(UniChar);
}

size_t VString_info::GetAvgSpace() const
{
    return 64;
}

}  // namespace vemo
