#pragma once
// The toolbox's abstract byte stream: open states, position, byte order, a
// character set for its text, progress reporting and a sticky error. Once
// the stream has an error, every later read, write or move does nothing and
// answers it, so callers chain many calls and test the error once; opening
// again clears it. Concrete streams implement the Do... operations, which
// work at the position the base class keeps and never move it.
//
// Typed numbers are kept little-endian unless the swap flag is set, and are
// reversed on their way in and out when it is; raw data (GetData, PutData),
// text, hexadecimal output and stream copies never are.
//
// Text is UTF-8 unless SetCharSet chooses another set: the system character
// set of Linux. Lines are written with line feeds unless the carriage-return
// mode says otherwise.

#include <concepts>
#include <cstdarg>
#include <cstdint>

#include "toolbox/foundation/VObject.h"

namespace vemo {

enum ECarriageReturnMode : int32;
class VArrayString;
class VFromUnicodeConverter;
class VProgressIndicator;
class VString;
class VToUnicodeConverter;
class VValue;

// The numbers that Put and Get carry: integers of 1, 2, 4 and 8 bytes and
// 8-byte reals.
template <typename T>
concept StreamNumber = (std::integral<T> && !std::same_as<T, bool> && sizeof(T) <= 8) || std::same_as<T, double>;

class VStream : public VObject {
public:
    struct UnderlyingData {
        bool fAvailable = false;
        const void* fData = nullptr;
        int64 fSize = 0;
    };

    VStream();
    // Releases the converters and the progress indicator; a stream that is
    // still open is not closed.
    ~VStream() override;
    VStream(const VStream&) = delete;
    VStream& operator=(const VStream&) = delete;

    virtual UnderlyingData GetUnderlyingData() const;

    // The byte order of typed numbers: a new stream is little-endian.
    void SetNeedSwap(bool swap) { fSwap = swap; }
    void SetBigEndian();
    void SetLittleEndian();
    bool NeedSwap() const { return fSwap; }

    VError SetReadOnly(bool readOnly);
    VError SetWriteOnly(bool writeOnly);

    // Holds one reference to the indicator (null detaches it). Each open
    // begins a session, each close ends it, and every transfer reports the
    // running total of bytes moved; an indicator that answers false stops
    // the stream with vemo 206.
    void SetProgressIndicator(VProgressIndicator* indicator);
    VProgressIndicator* GetProgressIndicator() const { return fProgress; }

    int64 GetPos() const { return fPos; }
    VError GetLastError() const { return fLastError; }
    bool IsReading() const { return fReading; }
    bool IsWriting() const { return fWriting; }
    int64 GetSize();

    // Opening resets the position to 0 and the error to the open's result.
    VError OpenReading();
    // Opens and reads a 32-bit signature: found as it is, the stream goes
    // on; found byte-reversed, the stream reverses its byte order; anything
    // else gives vemo 207 with the position back at 0.
    VError OpenReading(uint32 signature);
    VError OpenWriting();
    VError CloseReading();
    // Flushes first; a failure to flush or to close is the answer.
    VError CloseWriting(bool setSize = true);

    // Reads up to `size` bytes; a short read leaves VE_STREAM_EOF as the error.
    VError GetData(void* buffer, size_t size, size_t* outRead = nullptr);
    VError GetData(void* buffer, size_t* ioSize);
    VError PutData(const void* data, size_t size);
    // Hands the last `size` bytes read back to the stream (the caller passes
    // those bytes); clears a pending end of data.
    VError UngetData(const void* data, size_t size);
    VError SetPos(int64 position);
    // Moves the position; before the start gives VE_INVALID_PARAMETER.
    VError SetPosByOffset(int64 offset);
    VError SetSize(int64 size);
    VError Flush();

    // One number in the stream's byte order.
    template <StreamNumber T>
    VError Put(const T& value)
    {
        if constexpr (sizeof(T) == 1) {
            return PutData(&value, 1);
        } else {
            T copy = value;
            if (fSwap)
                _SwapBytes(&copy, 1, sizeof(T));
            return PutData(&copy, sizeof(T));
        }
    }
    template <StreamNumber T>
    VError Get(T& value)
    {
        const VError error = GetData(&value, sizeof(T));
        if (fSwap)
            _SwapBytes(&value, 1, sizeof(T));
        return error;
    }
    VError GetWord(uint16& value) { return Get(value); }
    VError PutWord(int16 value) { return Put(value); }
    VError GetLong(int32& value) { return Get(value); }
    VError PutLong(int32 value) { return Put(value); }

    // Read up to *ioCount values; *ioCount becomes the number of whole values
    // read (0 when the stream had an error or is not open for reading).
    VError GetWords(int16* values, int32* ioCount);
    VError GetLongs(int32* values, int32* ioCount);
    VError GetLong8s(int64* values, int32* ioCount);
    VError GetReals(double* values, int32* ioCount);
    // Write `count` values; swapped values are written from a copy, the
    // caller's block stays as it is.
    VError PutWords(const int16* values, int32 count);
    VError PutLongs(const int32* values, int32 count);
    VError PutLong8s(const int64* values, int32 count);
    VError PutReals(const double* values, int32 count);

    // A value in its own stream form, after its 16-bit kind when asked.
    VError PutValue(const VValue& value, bool withKind);
    // A value of the kind read first, then read in its stream form; the
    // caller owns it. Null when the kind cannot be read or is not known; a
    // value whose reading failed is still answered (the error tells).
    VValue* GetValue();

    // Each byte as two upper-case hexadecimal digits, one byte each.
    VError PutHexBytes(const char* bytes, size_t count);
    // Opens this stream for reading, copies all of it into `destination`
    // (already open for writing) and closes it again.
    VError PutContentInto(VStream* destination);

    // ---- Text -----------------------------------------------------------
    VError SetCharSet(CharSet charSet);
    CharSet GetCharSet() const { return fCharSet; }
    void SetCarriageReturnMode(ECarriageReturnMode mode) { fCarriageReturnMode = mode; }
    ECarriageReturnMode GetCarriageReturnMode() const { return fCarriageReturnMode; }

    // Chooses the character set from a byte-order mark at the position (the
    // position then lies after it) or from the first bytes (the position is
    // kept); `defaultCharSet` when nothing tells. With `detectUTF8`, unmarked
    // bytes that are valid UTF-8 choose UTF-8.
    VError GuessCharSetFromLeadingBytes(CharSet defaultCharSet, bool detectUTF8, bool* outFoundBOM = nullptr);
    // The byte-order mark of the character set; nothing for sets without one.
    VError WriteBOM();
    // Appends all the remaining text; data that ends inside a character
    // gives vemo 210.
    VError GetText(VString& text);
    // Appends `count` code units, consuming exactly the bytes that encode
    // them. A last character that gives more units than are left is kept
    // whole with `acceptMore`, else left unread with vemo 210.
    VError GetText(VString& text, int32 count, bool acceptMore);
    // Reads one line. Without `endOfLine`, CR, LF and CR LF end a line;
    // with it, only that code unit does. With `keepEndOfLine` the line ends
    // with its terminator (a CR for any of CR, LF and CR LF). Answers vemo
    // 200 only when there was nothing left to read.
    VError GetTextLine(VString& line, bool keepEndOfLine, const uint16* endOfLine = nullptr);
    // One line split at its tabs.
    VError GetTTRLine(VArrayString& fields);
    // The text in the character set and carriage-return mode of the stream,
    // without byte-order mark or length.
    VError PutText(const VString& text);
    // printf-style formats; "%S" takes a VString*.
    VError PutPrintf(const char* format, ...);
    VError PutVPrintf(const char* format, va_list arguments);

protected:
    virtual VError DoOpenReading();
    virtual VError DoOpenWriting();
    virtual VError DoCloseReading();
    virtual VError DoCloseWriting(bool setSize);
    virtual VError DoPutData(const void* data, size_t size) = 0;
    // Sets *ioSize to the bytes delivered; a read past the end delivers what
    // there was and answers VE_STREAM_EOF.
    virtual VError DoGetData(void* buffer, size_t* ioSize) = 0;
    // Called before the position moves back by `size`, once the base class
    // has checked that it can.
    virtual VError DoUngetData(const void* data, size_t size);
    virtual int64 DoGetSize() = 0;
    virtual VError DoSetSize(int64 size) = 0;
    virtual VError DoSetPos(int64 position);
    virtual VError DoFlush();

private:
    static void _SwapBytes(void* values, size_t count, size_t width);

    VError _Fail(VError error);
    // Reports `size` more bytes moved; vemo 206 when the indicator says stop.
    void _Progress(int64 size);
    // DoGetData at the position with the checks, position and progress of
    // GetData, but no pending-error test.
    VError _Read(void* buffer, size_t* ioSize);
    // DoPutData with the checks, position and progress of PutData.
    VError _Write(const void* data, size_t size);
    VError _GetArray(void* values, int32* ioCount, size_t width);
    VError _PutArray(const void* values, int32 count, size_t width);
    VToUnicodeConverter* _RetainToUnicode();
    VFromUnicodeConverter* _RetainFromUnicode();
    void _ReleaseConverters();
    // Appends the decoded bytes to the line; answers the bytes used. With
    // `final`, bytes that do not make a whole character become U+FFFD.
    size_t _DecodeLine(VString& line, const uint8* bytes, size_t size, bool final);
    VError _GetUTF16Text(VString& text, int32 count);

    VProgressIndicator* fProgress = nullptr;  // one reference
    int64 fPos = 0;
    bool fReading = false;
    bool fWriting = false;
    bool fReadOnly = false;
    bool fWriteOnly = false;
    bool fSwap = false;
    VError fLastError = VE_OK;
    CharSet fCharSet;
    ECarriageReturnMode fCarriageReturnMode;
    VToUnicodeConverter* fToUnicode = nullptr;      // one reference
    VFromUnicodeConverter* fFromUnicode = nullptr;  // one reference
    // The bytes of CR and LF in the set, for line reads in 8-bit sets; found
    // on the first such read after the set was chosen, -1 until then.
    int16 fLineCR = -1;
    int16 fLineLF = -1;
    int64 fProgressTotal = 0;
};

// The bytes left to read in a stream that knows its size, or UINT64_MAX
// when it does not: what a reader may trust a count read from it against.
inline uint64 StreamBytesLeft(VStream* stream)
{
    const int64 size = stream->GetSize();
    const int64 pos = stream->GetPos();
    if (size <= 0 || size < pos)
        return size == pos ? 0 : UINT64_MAX;
    return static_cast<uint64>(size - pos);
}

}  // namespace vemo
