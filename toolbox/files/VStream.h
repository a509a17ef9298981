#pragma once
// The toolbox's abstract byte stream: open states, position, byte order and
// a sticky error. Once the stream has an error, every later read, write or
// move does nothing and answers it, so callers chain many calls and test the
// error once. Concrete streams implement the Do... operations, which work at
// the position the base class keeps.
//
// Typed numbers are reversed on their way in and out when the swap flag is
// set; raw data (GetData, PutData) never is.

#include <cstdint>

#include "toolbox/foundation/VObject.h"

namespace vemo {

class VStream : public VObject {
public:
    struct UnderlyingData {
        bool fAvailable = false;
        const void* fData = nullptr;
        int64 fSize = 0;
    };

    VStream() = default;
    ~VStream() override = default;
    VStream(const VStream&) = delete;
    VStream& operator=(const VStream&) = delete;

    virtual UnderlyingData GetUnderlyingData() const;

    // The byte order of typed numbers: a new stream uses the machine's.
    void SetNeedSwap(bool swap) { fSwap = swap; }
    void SetBigEndian();
    void SetLittleEndian();
    bool NeedSwap() const { return fSwap; }

    VError SetReadOnly(bool readOnly);
    VError SetWriteOnly(bool writeOnly);

    int64 GetPos() const { return fPos; }
    VError GetLastError() const { return fLastError; }
    bool IsReading() const { return fReading; }
    bool IsWriting() const { return fWriting; }
    int64 GetSize();

    // Opening resets the position to 0 and the error to the open's result.
    VError OpenReading();
    VError OpenWriting();
    VError CloseReading();
    VError CloseWriting(bool setSize = true);

    // Reads up to `size` bytes; a short read leaves VE_STREAM_EOF as the error.
    VError GetData(void* buffer, size_t size, size_t* outRead = nullptr);
    VError GetData(void* buffer, size_t* ioSize);
    VError PutData(const void* data, size_t size);
    VError SetPos(int64 position);
    // Moves the position; before the start gives VE_INVALID_PARAMETER.
    VError SetPosByOffset(int64 offset);
    VError SetSize(int64 size);
    VError Flush();

    VError GetWord(uint16& value);
    VError PutWord(int16 value);
    VError GetLong(int32& value);
    VError PutLong(int32 value);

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
    // Writes the text in UTF-8 (no byte-order mark, no length), line endings
    // as they are, with the checks and errors of PutData.
    VError PutText(const VString& text);

protected:
    virtual VError DoOpenReading();
    virtual VError DoOpenWriting();
    virtual VError DoCloseReading();
    virtual VError DoCloseWriting(bool setSize);
    virtual VError DoPutData(const void* data, size_t size) = 0;
    // Sets *ioSize to the bytes delivered; a read past the end delivers what
    // there was and answers VE_STREAM_EOF.
    virtual VError DoGetData(void* buffer, size_t* ioSize) = 0;
    virtual int64 DoGetSize() = 0;
    virtual VError DoSetSize(int64 size) = 0;
    virtual VError DoSetPos(int64 position);
    virtual VError DoFlush();

private:
    VError _Fail(VError error);
    VError _GetArray(void* values, int32* ioCount, size_t width);
    VError _PutArray(const void* values, int32 count, size_t width);

    int64 fPos = 0;
    bool fReading = false;
    bool fWriting = false;
    bool fReadOnly = false;
    bool fWriteOnly = false;
    bool fSwap = false;
    VError fLastError = VE_OK;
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
