/*
 * Carries numbers, raw bytes and text between callers and a concrete stream, which supplies the
 * Do... hooks. Public calls check the open mode and the standing error in fLastError, then go
 * through _Read or _Write, which call the hook, advance fPos and report progress. After an error
 * the data and text calls return it and do nothing, so a caller can chain several and check once;
 * a new opening replaces it. Text passes through two converters, made on first use for fCharSet
 * and dropped together when the set changes. Text reads that go too far hand the surplus back with
 * UngetData.
 */
#include "toolbox/files/VStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/foundation/VToUnicodeConverter.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VValue.h"
#include "toolbox/values/VValueInfo.h"

namespace vemo {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Text is UTF-8 until a caller chooses: what Linux uses as its system
// character set.
constexpr CharSet kDefaultCharSet = VTC_UTF_8;

constexpr UniChar kCR = 13;
constexpr UniChar kLF = 10;
constexpr UniChar kTab = 9;
constexpr UniChar kReplacement = 0xFFFD;

constexpr size_t kCopyBlockBytes = 4096;
constexpr size_t kTextBufferBytes = 4096;
// The counted GetText reads in blocks of this size, which bounds how much it may have to hand back
// once the count is reached.
constexpr size_t kCountedTextBytes = 32;
constexpr size_t kGuessBytes = 2048;
// Undecoded bytes that a line read carries from one chunk to the next: the
// start of a character cut by the chunk's end. More than this cannot be the
// start of one character.
constexpr size_t kLineCarryBytes = 8;

// The width of the units in which a line's terminators are looked for.
size_t LineUnitWidth(CharSet charSet)
{
    switch (charSet) {
        case VTC_UTF_16_BIGENDIAN:
        case VTC_UTF_16: return 2;
        case VTC_UTF_32_BIGENDIAN:
        case VTC_UTF_32:
        case VTC_UTF_32_RAW_BIGENDIAN:
        case VTC_UTF_32_RAW: return 4;
        // UTF-8 belongs here too: the bytes of its longer characters all have the top bit set, so
        // a CR or LF byte is a real terminator.
        default: return 1;
    }
}

bool IsBigEndianSet(CharSet charSet)
{
    return charSet == VTC_UTF_16_BIGENDIAN || charSet == VTC_UTF_32_BIGENDIAN || charSet == VTC_UTF_32_RAW_BIGENDIAN;
}

// The unit of `width` bytes at `bytes`, in the set's byte order.
uint32 UnitAt(const uint8* bytes, size_t width, bool bigEndian)
{
    uint32 value = 0;
    for (size_t i = 0; i < width; ++i) {
        // The most significant byte is taken first. For the little-endian bytes 0D 00 the indexes
        // run 1, 0 and the value is 0x000D.
        const size_t index = bigEndian ? i : width - 1 - i;
        value = (value << 8) | bytes[index];
    }
    return value;
}

// The byte that encodes `unit` in a set of 8-bit units, or `fallback` when
// the set gives it none or several: EBCDIC sets, for one, put LF at 0x25.
uint32 ByteFor(VFromUnicodeConverter* converter, UniChar unit, uint32 fallback)
{
    if (converter == nullptr || !converter->IsValid())
        return fallback;
    StErrorContextInstaller dropped(false, true);
    uint8 bytes[8];
    int32 read = 0;
    size_t written = 0;
    // Only a one-to-one encoding can be searched for byte by byte. The 8 bytes of room let a
    // longer encoding show itself through `written`, which then selects the fallback.
    if (converter->Convert(&unit, 1, &read, bytes, sizeof(bytes), &written) && read == 1 && written == 1)
        return bytes[0];
    return fallback;
}

// The length of `bytes` less an incomplete UTF-8 sequence at its end, so
// that a sample cut from longer text can be judged on whole characters.
size_t WithoutCutUTF8Tail(const uint8* bytes, size_t size)
{
    size_t start = size;
    // A sequence is at most 4 bytes: look back over up to 3 continuations.
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const uint8 byte = bytes[size - back];
        if ((byte & 0xC0) == 0x80)
            continue;
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A tail of E2 82 has its lead byte at back 2 but needs 3 bytes, so both are cut off. With
        // E2 82 AC the length equals back and the whole size stays. If no lead byte turns up,
        // nothing is cut.
        start = length > back ? size - back : size;
        break;
    }
    return start;
}

}  // namespace

VStream::VStream() : fCharSet(kDefaultCharSet), fCarriageReturnMode(eCRM_LF) {}

// Ends no session: the derived part is already destroyed here, so its close hooks can no longer be
// reached.
VStream::~VStream()
{
    _ReleaseConverters();
    if (fProgress != nullptr)
        fProgress->Release();
}

VStream::UnderlyingData VStream::GetUnderlyingData() const
{
    return {};
}

// Reverses the bytes inside each element and keeps the elements in order: with width 2, 01 02 03
// 04 becomes 02 01 04 03. Working on bytes puts no alignment demand on `values`.
void VStream::_SwapBytes(void* values, size_t count, size_t width)
{
    auto* bytes = static_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i, bytes += width)
        std::reverse(bytes, bytes + width);
}

// fSwap says whether numbers in the stream have the other byte order than the machine, and
// _GetArray and _PutArray act on it. On a little-endian machine this call sets it and
// SetLittleEndian clears it. Text does not consult it, since the character set names its own
// order.
void VStream::SetBigEndian()
{
    fSwap = kLittleEndian;
}

void VStream::SetLittleEndian()
{
    fSwap = !kLittleEndian;
}

VError VStream::SetReadOnly(bool readOnly)
{
    // OpenWriting consults the flag when it runs; a writing session that is already open goes on.
    fReadOnly = readOnly;
    return VE_OK;
}

VError VStream::SetWriteOnly(bool writeOnly)
{
    fWriteOnly = writeOnly;
    return VE_OK;
}

void VStream::SetProgressIndicator(VProgressIndicator* indicator)
{
    if (indicator == fProgress)
        return;
    // The new indicator is retained before the old one is released, because that release could
    // drop the last thing keeping the new one alive.
    if (indicator != nullptr)
        indicator->Retain();
    if (fProgress != nullptr)
        fProgress->Release();
    fProgress = indicator;
}

int64 VStream::GetSize()
{
    return DoGetSize();
}

// Reports the error and also stores it in fLastError, where it stops later calls. The mode checks
// in the open and close calls report without storing, so a refused second OpenReading does not
// spoil the session in progress.
VError VStream::_Fail(VError error)
{
    _ThrowError(error);
    fLastError = error;
    return error;
}

void VStream::_Progress(int64 size)
{
    if (fProgress == nullptr || size == 0)
        return;
    fProgressTotal += size;
    // An answer of false from the indicator means stop. The bytes of this step have already moved
    // and fPos counts them, so the abort takes effect on the next call. An error that is already
    // standing is kept in preference to the abort.
    if (!fProgress->Progress(fProgressTotal) && fLastError == VE_OK)
        _Fail(VE_STREAM_USER_ABORTED);
}

// On return *ioSize holds the bytes delivered, and fPos advances by them even when the hook
// answers an error such as EOF. fLastError is overwritten with the hook's answer, so a caller must
// look at a standing error before coming here or it is lost.
VError VStream::_Read(void* buffer, size_t* ioSize)
{
    if (!fReading) {
        *ioSize = 0;
        return _Fail(VE_STREAM_CANNOT_READ);
    }
    fLastError = DoGetData(buffer, ioSize);
    fPos += static_cast<int64>(*ioSize);
    _Progress(static_cast<int64>(*ioSize));
    return fLastError;
}

VError VStream::_Write(const void* data, size_t size)
{
    if (!fWriting)
        return _Fail(VE_STREAM_CANNOT_WRITE);
    fLastError = DoPutData(data, size);
    // A failed put leaves fPos where it was: DoPutData gives no count of what it may have written,
    // unlike DoGetData.
    if (fLastError == VE_OK) {
        fPos += static_cast<int64>(size);
        _Progress(static_cast<int64>(size));
    }
    return fLastError;
}

// ---------------------------------------------------------------------------
// Converters

VToUnicodeConverter* VStream::_RetainToUnicode()
{
    if (fToUnicode == nullptr)
        fToUnicode = VTextConverters::Get()->RetainToUnicodeConverter(fCharSet);
    return fToUnicode;
}

VFromUnicodeConverter* VStream::_RetainFromUnicode()
{
    if (fFromUnicode == nullptr)
        fFromUnicode = VTextConverters::Get()->RetainFromUnicodeConverter(fCharSet);
    return fFromUnicode;
}

void VStream::_ReleaseConverters()
{
    if (fToUnicode != nullptr)
        fToUnicode->Release();
    if (fFromUnicode != nullptr)
        fFromUnicode->Release();
    fToUnicode = nullptr;
    fFromUnicode = nullptr;
    // These cache the bytes for CR and LF in the old character set; -1 makes GetTextLine look them
    // up again for the new one.
    fLineCR = -1;
    fLineLF = -1;
}

// ---------------------------------------------------------------------------
// Opening and closing

VError VStream::OpenReading()
{
    if (fReading || fWriting) {
        _ThrowError(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fWriteOnly) {
        _ThrowError(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    // Tested before DoOpenReading, so a refusal leaves the stream closed with no hook called and
    // nothing to undo.
    if (!_RetainToUnicode()->IsValid()) {
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    fPos = 0;
    fLastError = DoOpenReading();
    if (fLastError != VE_OK)
        return fLastError;
    // Set only once the hook has succeeded, so a stream whose opening failed can be opened again
    // without a close.
    fReading = true;
    fProgressTotal = 0;
    if (fProgress != nullptr)
        fProgress->BeginSession(DoGetSize(), VString("Reading From Stream"));
    return fLastError;
}

// Opens and reads a 4-byte signature to settle the byte order. If 0x01020304 is expected and
// 0x04030201 is found, the data has the other order, so fSwap is flipped for all numbers that
// follow. On a mismatch the stream goes back to position 0 if the hook allows it, but stays open:
// the caller still has to close it.
VError VStream::OpenReading(uint32 signature)
{
    const VError error = OpenReading();
    if (error != VE_OK)
        return error;
    int32 value = 0;
    GetLong(value);
    if (fLastError == VE_OK) {
        const auto found = static_cast<uint32>(value);
        if (found == signature)
            return fLastError;
        if (__builtin_bswap32(found) == signature) {
            // Written in the other order than the one read with.
            fSwap = !fSwap;
            return fLastError;
        }
        if (DoSetPos(0) == VE_OK)
            fPos = 0;
    }
    _ThrowError(VE_STREAM_BAD_SIGNATURE);
    return VE_STREAM_BAD_SIGNATURE;
}

VError VStream::OpenWriting()
{
    if (fReading || fWriting) {
        _ThrowError(VE_STREAM_ALREADY_OPENED);
        return VE_STREAM_ALREADY_OPENED;
    }
    if (fReadOnly) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    // Bytes can be written without it; text cannot.
    if (!_RetainFromUnicode()->IsValid())
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
    fPos = 0;
    fLastError = DoOpenWriting();
    if (fLastError != VE_OK)
        return fLastError;
    fWriting = true;
    fProgressTotal = 0;
    if (fProgress != nullptr)
        fProgress->BeginSession(-1, VString("Writing to Stream"));
    return fLastError;
}

VError VStream::CloseReading()
{
    if (!fReading) {
        _ThrowError(VE_STREAM_CANNOT_READ);
        return VE_STREAM_CANNOT_READ;
    }
    DoCloseReading();
    if (fProgress != nullptr)
        fProgress->EndSession();
    fReading = false;
    // This is the session's standing error, so a reader that stopped on the end of the data gets
    // VE_STREAM_EOF here.
    return fLastError;
}

VError VStream::CloseWriting(bool setSize)
{
    if (!fWriting) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    // After an earlier error nothing more is flushed, but DoCloseWriting still runs and fWriting
    // is still cleared, so the stream can be opened again. The first error of the session is the
    // one returned.
    if (fLastError == VE_OK)
        fLastError = DoFlush();
    // A stream that could not close its data (set its final size, say) has
    // not kept it: that is the answer unless an earlier error is.
    const VError closeError = DoCloseWriting(setSize);
    if (fLastError == VE_OK)
        fLastError = closeError;
    if (fProgress != nullptr)
        fProgress->EndSession();
    fWriting = false;
    return fLastError;
}

// ---------------------------------------------------------------------------
// Raw data and position

VError VStream::GetData(void* buffer, size_t size, size_t* outRead)
{
    if (fLastError != VE_OK)
        return fLastError;
    size_t delivered = size;
    _Read(buffer, &delivered);
    if (outRead != nullptr)
        *outRead = delivered;
    return fLastError;
}

// The other overload leaves its count untouched when a standing error stops it. Zeroing the count
// first makes a refused read answer 0 bytes instead of the size asked for.
VError VStream::GetData(void* buffer, size_t* ioSize)
{
    const size_t size = *ioSize;
    *ioSize = 0;
    return GetData(buffer, size, ioSize);
}

VError VStream::PutData(const void* data, size_t size)
{
    if (fLastError != VE_OK)
        return fLastError;
    return _Write(data, size);
}

// Steps back over bytes just read. A standing EOF does not stop it, and success clears that EOF
// because fLastError takes the hook's answer; the text calls rely on this after reading too far.
// With size 0 nothing changes and an EOF stays.
VError VStream::UngetData(const void* data, size_t size)
{
    if (fLastError != VE_OK && fLastError != VE_STREAM_EOF)
        return fLastError;
    if (size == 0)
        return fLastError;
    if (!fReading)
        return _Fail(VE_STREAM_CANNOT_READ);
    if (static_cast<uint64>(fPos) < size)
        return _Fail(VE_STREAM_CANNOT_UNGET);
    fLastError = DoUngetData(data, size);
    if (fLastError == VE_OK) {
        fPos -= static_cast<int64>(size);
        // The bytes will be read again: they count once.
        if (fProgress != nullptr)
            fProgressTotal -= static_cast<int64>(size);
    }
    return fLastError;
}

VError VStream::SetPos(int64 position)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading && !fWriting)
        return _Fail(VE_STREAM_NOT_OPENED);
    if (position < 0)
        return _Fail(VE_INVALID_PARAMETER);
    fLastError = DoSetPos(position);
    if (fLastError == VE_OK)
        fPos = position;
    return fLastError;
}

VError VStream::SetPosByOffset(int64 offset)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fReading && !fWriting)
        return _Fail(VE_STREAM_NOT_OPENED);
    // Both limits are tested before adding, so the sum cannot overflow. At position 10 an offset
    // of -10 leads to 0 and -11 is refused; a positive offset is refused when the result would
    // exceed INT64_MAX.
    if (offset < -fPos || (offset > 0 && fPos > INT64_MAX - offset))
        return _Fail(VE_INVALID_PARAMETER);
    const int64 position = fPos + offset;
    fLastError = DoSetPos(position);
    if (fLastError == VE_OK)
        fPos = position;
    return fLastError;
}

VError VStream::SetSize(int64 size)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fWriting)
        return _Fail(VE_STREAM_CANNOT_WRITE);
    if (size < 0)
        return _Fail(VE_INVALID_PARAMETER);
    fLastError = DoSetSize(size);
    // Shrinking may cut the data away under the position: at position 70, a new size of 40 puts it
    // at 40, so the next write continues at the new end and leaves no gap.
    if (fLastError == VE_OK && fPos > size)
        fPos = size;
    return fLastError;
}

VError VStream::Flush()
{
    if (!fWriting) {
        _ThrowError(VE_STREAM_CANNOT_WRITE);
        return VE_STREAM_CANNOT_WRITE;
    }
    fLastError = DoFlush();
    return fLastError;
}

// ---------------------------------------------------------------------------
// Arrays of numbers

VError VStream::_GetArray(void* values, int32* ioCount, size_t width)
{
    const int32 count = std::max(*ioCount, 0);
    *ioCount = 0;
    if (fLastError != VE_OK)
        return fLastError;
    size_t delivered = static_cast<size_t>(count) * width;
    _Read(values, &delivered);
    const size_t whole = delivered / width;
    if (fSwap)
        _SwapBytes(values, whole, width);
    *ioCount = static_cast<int32>(whole);
    return fLastError;
}

VError VStream::_PutArray(const void* values, int32 count, size_t width)
{
    if (count <= 0)
        return fLastError;
    const size_t size = static_cast<size_t>(count) * width;
    if (!fSwap)
        return PutData(values, size);
    // Swapping happens in a copy because the caller's array is const and must keep its own byte
    // order. PutData stores any failure in fLastError, so the copy can be disposed of before the
    // result is returned.
    void* copy = VMemory::NewPtr(size, MakeOsType("strm"));
    if (copy == nullptr)
        return _Fail(VE_MEMORY_FULL);
    std::memcpy(copy, values, size);
    _SwapBytes(copy, static_cast<size_t>(count), width);
    PutData(copy, size);
    VMemory::DisposePtr(copy);
    return fLastError;
}

VError VStream::GetWords(int16* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetLongs(int32* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetLong8s(int64* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::GetReals(double* values, int32* ioCount)
{
    return _GetArray(values, ioCount, sizeof(*values));
}

VError VStream::PutWords(const int16* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutLongs(const int32* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutLong8s(const int64* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

VError VStream::PutReals(const double* values, int32 count)
{
    return _PutArray(values, count, sizeof(*values));
}

// ---------------------------------------------------------------------------
// Values, hexadecimal output, copies

VError VStream::PutValue(const VValue& value, bool withKind)
{
    // The kind goes first so that GetValue can build the right class before reading the contents.
    // Written without it, the value can only be read by a caller that knows its type. If the word
    // fails, the standing error keeps PutData from writing anything after it.
    if (withKind)
        PutWord(static_cast<int16>(value.GetValueInfo()->GetKind()));
    return value.WriteToStream(this, 0);
}

// Null means that the kind could not be read or that no value could be made for it. A pointer does
// not vouch for the contents: whether they could be read is for the stream's error to tell.
VValue* VStream::GetValue()
{
    uint16 kind = 0;
    if (GetWord(kind) != VE_OK)
        return nullptr;
    VValue* value = VValue::NewValueFromValueKind(kind);
    if (value != nullptr)
        value->ReadFromStream(this, 0);
    return value;
}

VError VStream::PutHexBytes(const char* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count && fLastError == VE_OK; ++i) {
        // The cast keeps bytes from 0x80 up from turning negative and indexing outside the digits.
        // 0x3F is written as '3' and then 'F'.
        const auto byte = static_cast<uint8>(bytes[i]);
        if (_Write(&kDigits[byte >> 4], 1) == VE_OK)
            _Write(&kDigits[byte & 0x0F], 1);
    }
    return fLastError;
}

// Copies the whole stream from its start. This stream must be closed beforehand, as it is opened
// and closed here; the destination must already be open for writing and is left open.
VError VStream::PutContentInto(VStream* destination)
{
    if (destination == nullptr) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    VError result = OpenReading();
    if (result != VE_OK)
        return result;
    result = DoSetPos(0);
    fPos = 0;
    const int64 size = DoGetSize();
    char block[kCopyBlockBytes];
    for (int64 done = 0; result == VE_OK && done < size;) {
        // A size of 10000 is copied as blocks of 4096, 4096 and 1808 bytes.
        size_t count = static_cast<size_t>(std::min<int64>(size - done, kCopyBlockBytes));
        result = _Read(block, &count);
        // What arrived is written even when the source ended early.
        if (count > 0) {
            // If both sides fail on the same block, the source's error is the one returned; a
            // destination error alone ends the loop.
            const VError written = destination->PutData(block, count);
            if (result == VE_OK)
                result = written;
        }
        // A source that delivers nothing and reports no error would otherwise keep this loop
        // running for ever.
        if (count == 0 && result == VE_OK)
            break;
        done += static_cast<int64>(count);
    }
    CloseReading();
    return result;
}

// ---------------------------------------------------------------------------
// Text

VError VStream::SetCharSet(CharSet charSet)
{
    // A closed stream takes the set for its next opening whatever the last
    // session left behind.
    const bool open = fReading || fWriting;
    if (open && fLastError != VE_OK)
        return fLastError;
    _ReleaseConverters();
    fCharSet = charSet;
    // Made at once and not at the next read: GetText and _DecodeLine use fToUnicode without a null
    // test and count on it being there for the whole reading session. An unusable set therefore
    // also fails here.
    if (fReading && !_RetainToUnicode()->IsValid())
        return _Fail(VE_STREAM_NO_TEXT_CONVERTER);
    if (fWriting && !_RetainFromUnicode()->IsValid())
        return _Fail(VE_STREAM_NO_TEXT_CONVERTER);
    return open ? fLastError : VE_OK;
}

// Chooses the character set from a byte order mark, then from the pattern of the first four bytes,
// then, with detectUTF8, from a larger sample. Only the mark is consumed; the other bytes looked
// at are handed back, so text reading can begin straight away. The stream must be open for
// reading.
VError VStream::GuessCharSetFromLeadingBytes(CharSet defaultCharSet, bool detectUTF8, bool* outFoundBOM)
{
    if (outFoundBOM != nullptr)
        *outFoundBOM = false;
    CharSet result = defaultCharSet;
    {
        // The end of short data is no failure here.
        StErrorContextInstaller silent(false, true);
        uint8 bytes[4] = {0, 0, 0, 0};
        size_t n = sizeof(bytes);
        // Data shorter than four bytes is normal here, and `n` then bounds each test below.
        if (fLastError == VE_OK && _Read(bytes, &n) == VE_STREAM_EOF)
            fLastError = VE_OK;
        if (fLastError == VE_OK) {
            size_t handBack = n;
            bool mark = true;
            // The order of the tests matters: the 32-bit mark FF FE 00 00 begins with the 16-bit
            // mark FF FE, so it has to be tried first. handBack is what follows the mark: for EF
            // BB BF 41 it is 1, and 41 is read again.
            if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
                result = VTC_UTF_8;
                handBack = n - 3;
            } else if (n == 4 && bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0) {
                result = VTC_UTF_32;
                handBack = 0;
            } else if (n == 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF) {
                result = VTC_UTF_32_BIGENDIAN;
                handBack = 0;
            } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
                result = VTC_UTF_16_BIGENDIAN;
                handBack = n - 2;
            } else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
                result = VTC_UTF_16;
                handBack = n - 2;
            } else {
                mark = false;
                const auto ascii = [](uint8 byte) { return byte >= 1 && byte <= 127; };
                // Without a mark, zeros in every other byte point to 16-bit text: 00 41 00 42 is
                // "AB" in big-endian order, 41 00 42 00 in little-endian. The last test only
                // overrules a 16-bit default: four ASCII bytes with no zero among them are taken
                // for UTF-8.
                if (n == 4 && bytes[0] == 0 && bytes[1] != 0 && bytes[2] == 0 && bytes[3] != 0)
                    result = VTC_UTF_16_BIGENDIAN;
                else if (n == 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0)
                    result = VTC_UTF_16;
                else if (n == 4 && (defaultCharSet == VTC_UTF_16_BIGENDIAN || defaultCharSet == VTC_UTF_16) &&
                         std::all_of(bytes, bytes + 4, ascii))
                    result = VTC_UTF_8;
            }
            if (outFoundBOM != nullptr)
                *outFoundBOM = mark;
            if (handBack > 0)
                UngetData(bytes + (n - handBack), handBack);
            if (!mark && detectUTF8 && fLastError == VE_OK) {
                const int64 left = std::max<int64>(DoGetSize() - fPos, 0);
                uint8 sample[kGuessBytes];
                size_t got = 0;
                GetData(sample, static_cast<size_t>(std::min<int64>(left, kGuessBytes)), &got);
                // A sample cut from longer text may end inside a character.
                const size_t judged = static_cast<int64>(got) < left ? WithoutCutUTF8Tail(sample, got) : got;
                if (got > 0 && VTextConverters::DetectUTF8(sample, static_cast<int32>(judged)))
                    result = VTC_UTF_8;
                // The whole sample goes back, including a cut tail that was left out of the
                // judgement.
                UngetData(sample, got);
            }
        }
    }
    if (fLastError != VE_OK)
        return fLastError;
    return SetCharSet(result);
}

VError VStream::WriteBOM()
{
    size_t length = 0;
    // A set without a mark writes nothing and is no error. The mark belongs at the start of the
    // data, so this call has to come before the first text.
    const uint8* mark = VTextConverters::GetBOMForCharSet(fCharSet, &length);
    for (size_t i = 0; mark != nullptr && i < length; ++i)
        Put(mark[i]);
    return fLastError;
}

// Decodes everything from the position to the end and adds it to `text`. A character cut by the
// end of a block is moved to the front of the buffer and completed by the next read: if 4094 of
// 4096 bytes are consumed, 2 are kept and at most 4094 are read behind them.
VError VStream::GetText(VString& text)
{
    if (fLastError != VE_OK)
        return fLastError;
    uint8 buffer[kTextBufferBytes];
    size_t left = 0;
    do {
        const int64 remaining = std::max<int64>(DoGetSize() - fPos, 0);
        size_t count = static_cast<size_t>(std::min<int64>(remaining, static_cast<int64>(sizeof(buffer) - left)));
        // Other errors do not leave the loop here, so bytes that arrived before the failure are
        // still decoded.
        if (_Read(buffer + left, &count) == VE_STREAM_CANNOT_READ)
            break;
        const size_t held = left + count;
        size_t consumed = 0;
        const bool converted = fToUnicode->ConvertString(buffer, held, &consumed, text);
        left = held - consumed;
        if (!converted && fLastError == VE_OK)
            _Fail(VE_STREAM_TEXT_CONVERSION_FAILURE);
        // If nothing was consumed, another pass could not be sure to make progress, so the loop
        // ends and the leftover is judged below.
        if (!converted || consumed == 0)
            break;
        std::memmove(buffer, buffer + consumed, left);
        if (fLastError != VE_OK)
            break;
    } while (fPos < DoGetSize());
    // Bytes left over with no other error mean that the data ended inside a character.
    if (left > 0 && fLastError == VE_OK) {
        const VString message("unterminated unicode conversion.");
        _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE, &message);
        fLastError = VE_STREAM_TEXT_CONVERSION_FAILURE;
    }
    return fLastError;
}

// Reads straight into the string's own storage, since its units are already UTF-16, and fixes the
// byte order afterwards. No converter is involved, so surrogate pairs are not checked and `count`
// may end between the two halves of one.
VError VStream::_GetUTF16Text(VString& text, int32 count)
{
    const int32 before = text.GetLength();
    // The comparison is made by subtraction so that before + count cannot overflow.
    UniChar* units = count <= VString::kMaxInt32 - before ? text.GetCPointerForWrite(before + count) : nullptr;
    if (units == nullptr)
        return _Fail(VE_MEMORY_FULL);
    size_t bytes = static_cast<size_t>(count) * sizeof(UniChar);
    _Read(units + before, &bytes);
    const size_t read = bytes / sizeof(UniChar);
    // Half a unit must stay in the stream: when 7 bytes arrive, 3 units are kept and 1 byte goes
    // back.
    if (bytes % sizeof(UniChar) != 0 && (fLastError == VE_OK || fLastError == VE_STREAM_EOF)) {
        UngetData(reinterpret_cast<const uint8*>(units + before) + read * sizeof(UniChar), 1);
        // Handing the odd byte back does not make a short text whole.
        if (fLastError == VE_OK && read < static_cast<size_t>(count))
            fLastError = VE_STREAM_EOF;
    }
    // Swaps when the set's order differs from the machine's: on a little-endian machine for the
    // big-endian set, on a big-endian machine for the other.
    if ((fCharSet == VTC_UTF_16_BIGENDIAN) == kLittleEndian)
        _SwapBytes(units + before, read, sizeof(UniChar));
    // The string was given room for the full count; this sets its length to the units that really
    // arrived.
    text.Validate(before + static_cast<int32>(read));
    return fLastError;
}

// Adds `count` UTF-16 units to `text`. Whole blocks are decoded while they stay short of the
// count; a block that overshoots or does not decode is undone and repeated character by character,
// so that the position ends just after the last character taken.
VError VStream::GetText(VString& text, int32 count, bool acceptMore)
{
    if (count <= 0 || fLastError != VE_OK)
        return fLastError;
    if (fCharSet == VTC_UTF_16 || fCharSet == VTC_UTF_16_BIGENDIAN)
        return _GetUTF16Text(text, count);
    if (!fReading)
        return _Fail(VE_STREAM_CANNOT_READ);

    StErrorContextInstaller filter(VE_STREAM_EOF, VE_OK);
    const int32 before = text.GetLength();
    uint8 buffer[kCountedTextBytes];
    size_t left = 0;
    for (;;) {
        // Two bytes for each missing unit plus 10, limited by the room in the buffer: for 5 units
        // 20 bytes are asked for, for 100 units 32 and not 210.
        const int64 wanted = (static_cast<int64>(count) - (text.GetLength() - before)) * 2 + 10;
        size_t n = static_cast<size_t>(std::min<int64>(wanted, static_cast<int64>(sizeof(buffer) - left)));
        _Read(buffer + left, &n);
        const size_t held = left + n;
        const int32 passStart = text.GetLength();
        size_t consumed = 0;
        const bool converted = fToUnicode->ConvertString(buffer, held, &consumed, text);
        const int32 decoded = text.GetLength() - before;
        // Nothing new was read and nothing held could be decoded. Without an error this goes to
        // the slow path, which ends in a conversion failure, where reading on would never finish.
        const bool stuck = consumed == 0 && n == 0;
        if (converted && decoded < count && (!stuck || fLastError != VE_OK)) {
            // Short of the count: read on, unless the data ended or failed.
            left = held - consumed;
            std::memmove(buffer, buffer + consumed, left);
            if (fLastError != VE_OK)
                break;
            continue;
        }
        if (converted && decoded == count) {
            if (held > consumed)
                UngetData(buffer + consumed, held - consumed);
            // The text asked for is all there, even if the data ends with it.
            if (fLastError == VE_STREAM_EOF)
                fLastError = VE_OK;
            break;
        }
        // Too many units, or bytes that do not decode: again from the start
        // of the buffer, one character at a time.
        if (fLastError == VE_STREAM_EOF)
            fLastError = VE_OK;
        // Takes back only what this pass added; characters from earlier passes stay, because their
        // bytes have left the buffer.
        text.Truncate(passStart);
        size_t done = 0;
        bool failed = false;
        while (text.GetLength() - before < count && done < held) {
            size_t used = 0;
            const int32 lengthBefore = text.GetLength();
            // The slice grows by one byte until the converter consumes something: for the UTF-8
            // bytes E2 82 AC that is the third try.
            for (size_t tried = 1; tried <= held - done && used == 0; ++tried)
                fToUnicode->ConvertString(buffer + done, tried, &used, text);
            if (used == 0) {
                failed = true;
                break;
            }
            // A character outside the 16-bit range takes two units. With room for one, acceptMore
            // keeps both and the text is one unit longer than asked; otherwise the character is
            // removed and, as `done` has not moved, its bytes go back.
            if (text.GetLength() - before > count && !acceptMore) {
                // Its last character does not fit in what is left.
                text.Truncate(lengthBefore);
                failed = true;
                break;
            }
            done += used;
        }
        if (held > done)
            UngetData(buffer + done, held - done);
        if (failed || text.GetLength() - before < count)
            _Fail(VE_STREAM_TEXT_CONVERSION_FAILURE);
        break;
    }
    return fLastError;
}

// Decodes into `line` and returns how many bytes are settled. Up to 8 undecoded bytes are left for
// the caller to carry into the next chunk, unless `final` is set. A longer or final leftover
// becomes a single U+FFFD and counts as used, so undecodable data cannot hold up the reading.
size_t VStream::_DecodeLine(VString& line, const uint8* bytes, size_t size, bool final)
{
    if (size == 0)
        return 0;
    size_t used = 0;
    fToUnicode->ConvertString(bytes, size, &used, line);
    if (used < size && (final || size - used > kLineCarryBytes)) {
        // A character cut short by the end of the line, or bytes that do not
        // decode at all.
        line.AppendUniChar(kReplacement);
        used = size;
    }
    return used;
}

// Without endOfLine a line ends at CR, LF or CR LF; with it, only at that unit. Data is read in
// chunks, searched for the terminator before decoding, and what follows the terminator is handed
// back for the next call.
VError VStream::GetTextLine(VString& line, bool keepEndOfLine, const uint16* endOfLine)
{
    line.Clear();
    if (fLastError != VE_OK)
        return fLastError;
    StErrorContextInstaller filter(VE_STREAM_EOF, VE_OK);

    const size_t width = LineUnitWidth(fCharSet);
    const bool bigEndian = IsBigEndianSet(fCharSet);
    const size_t chunk = width == 2 ? 512 : 256;
    // Terminators are looked for in the data's own units: in a set of 8-bit
    // units, as the bytes the set encodes them with.
    uint32 cr = kCR;
    uint32 lf = kLF;
    uint32 terminator = endOfLine == nullptr ? 0 : *endOfLine;
    if (width == 1 && fCharSet != VTC_UTF_8) {
        VFromUnicodeConverter* converter = _RetainFromUnicode();
        // Looked up once for each character set and kept between lines, while a terminator given
        // by the caller is looked up on each call.
        if (fLineCR < 0) {
            fLineCR = static_cast<int16>(ByteFor(converter, kCR, kCR));
            fLineLF = static_cast<int16>(ByteFor(converter, kLF, kLF));
        }
        cr = static_cast<uint32>(fLineCR);
        lf = static_cast<uint32>(fLineLF);
        if (endOfLine != nullptr)
            terminator = ByteFor(converter, *endOfLine, *endOfLine & 0xFFu);
    }
    // Room for the carried bytes, the largest chunk, and one more unit of up to 4 bytes that may
    // be read to find the LF after a CR.
    uint8 buffer[kLineCarryBytes + 512 + 4];
    size_t carry = 0;
    bool readSome = false;
    for (;;) {
        size_t n = chunk;
        if (_Read(buffer + carry, &n) != VE_OK && fLastError != VE_STREAM_EOF)
            break;
        if (n > 0)
            readSome = true;
        size_t held = carry + n;
        // Units are counted from the buffer's start, which lies on a unit
        // boundary of the data: what is carried is less than one unit wide,
        // or (for 8-bit sets) the start of a character.
        const size_t units = held / width;
        size_t found = units;
        for (size_t i = 0; i < units; ++i) {
            const uint32 unit = UnitAt(buffer + i * width, width, bigEndian);
            if (endOfLine != nullptr ? unit == terminator : (unit == cr || unit == lf)) {
                found = i;
                break;
            }
        }
        if (found < units) {
            const size_t start = found * width;
            size_t end = start + width;
            if (endOfLine == nullptr && UnitAt(buffer + start, width, bigEndian) == cr) {
                // With a 256-byte chunk of 8-bit units and the CR at index 255, `end` and `held`
                // are both 256 and one more byte is read. If it is not an LF, it goes back below
                // with the rest. After an EOF no read is tried.
                if (held < end + width && fLastError == VE_OK) {
                    // The CR ends the chunk: an LF may follow.
                    size_t more = end + width - held;
                    _Read(buffer + held, &more);
                    held += more;
                }
                if (held >= end + width && UnitAt(buffer + end, width, bigEndian) == lf)
                    end += width;
            }
            _DecodeLine(line, buffer, start, true);
            if (held > end)
                UngetData(buffer + end, held - end);
            if (keepEndOfLine)
                line.AppendUniChar(endOfLine != nullptr ? static_cast<UniChar>(*endOfLine) : kCR);
            break;
        }
        // A read that gives nothing counts as the end even without an error, so the loop cannot
        // spin.
        const bool atEnd = fLastError == VE_STREAM_EOF || n == 0;
        const size_t used = _DecodeLine(line, buffer, held, atEnd);
        carry = held - used;
        std::memmove(buffer, buffer + used, carry);
        if (atEnd) {
            if (keepEndOfLine)
                line.AppendUniChar(kCR);
            break;
        }
    }
    // A last line without a terminator is still a line, so its EOF is cleared. The caller sees
    // VE_STREAM_EOF only from a call that found no data at all, which makes it the signal to stop.
    if (fLastError == VE_STREAM_EOF && readSome)
        fLastError = VE_OK;
    return fLastError;
}

VError VStream::GetTTRLine(VArrayString& fields)
{
    fields.Clear();
    VString line;
    const VError result = GetTextLine(line, false, nullptr);
    if (result != VE_OK && result != VE_STREAM_EOF)
        return result;
    const UniChar* units = line.GetCPointer();
    const int32 length = line.GetLength();
    int32 start = 0;
    for (int32 i = 0; i <= length; ++i) {
        // The pass with i == length closes the last field, so there is always one more field than
        // tabs: "a", tab, tab, "b" gives "a", "" and "b", and an empty line gives one empty field.
        if (i == length || units[i] == kTab) {
            VString field;
            field.AppendUniChars(units + start, i - start);
            fields.AppendString(field);
            start = i + 1;
        }
    }
    return result;
}

// Converts the whole text before writing any of it, so a failed conversion leaves the stream's
// data unchanged. Line ends are rewritten in a copy, except in mode eCRM_NATIVE, which leaves them
// as they are.
VError VStream::PutText(const VString& text)
{
    if (fLastError != VE_OK)
        return fLastError;
    if (!fWriting)
        return _Fail(VE_STREAM_CANNOT_WRITE);
    VFromUnicodeConverter* converter = _RetainFromUnicode();
    // OpenWriting lets a stream without a usable converter open for raw bytes; text is refused
    // here.
    if (!converter->IsValid())
        return _Fail(VE_STREAM_NO_TEXT_CONVERTER);
    VString lines(text);
    if (fCarriageReturnMode != eCRM_NATIVE)
        lines.ConvertCarriageReturns(fCarriageReturnMode);
    VMemoryBuffer<> bytes;
    // Writing nothing for text that did not convert would pass for success.
    if (!converter->ConvertToBuffer(lines.GetCPointer(), lines.GetLength(), bytes, 0))
        return _Fail(VE_STREAM_TEXT_CONVERSION_FAILURE);
    return _Write(bytes.GetDataPtr(), static_cast<size_t>(bytes.GetDataSize()));
}

VError VStream::PutPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const VError error = PutVPrintf(format, arguments);
    va_end(arguments);
    return error;
}

VError VStream::PutVPrintf(const char* format, va_list arguments)
{
    // Formatted as a string first, so the result gets the same line-end and character-set
    // conversion as other text.
    VString text;
    text.VPrintf(format, arguments);
    return PutText(text);
}

// ---------------------------------------------------------------------------
// Defaults of the concrete streams' operations

VError VStream::DoOpenReading()
{
    return VE_OK;
}

VError VStream::DoOpenWriting()
{
    return VE_OK;
}

VError VStream::DoCloseReading()
{
    return VE_OK;
}

VError VStream::DoCloseWriting(bool /*setSize*/)
{
    return VE_OK;
}

VError VStream::DoUngetData(const void* /*data*/, size_t /*size*/)
{
    // Enough when the bytes stay in place, as in VPtrStream, where the lowered position makes them
    // readable again. A source that cannot go back has to override this and keep the bytes.
    return VE_OK;
}

VError VStream::DoSetPos(int64 /*position*/)
{
    // Accepts any position; the caller then stores it in fPos, which is all a stream needs if its
    // hooks work at GetPos().
    return VE_OK;
}

VError VStream::DoFlush()
{
    return VE_OK;
}

}  // namespace vemo
