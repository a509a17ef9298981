/*
 * Decodes a block of bytes onto the end of a string by calling the virtual Convert in a loop. The
 * string's buffer is sized from the byte count and enlarged when the bytes left outnumber the room
 * left. A growth failure is pushed as VE_CONVERSION_FAILED.
 */
#include "toolbox/foundation/VToUnicodeConverter.h"

#include <algorithm>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

constexpr int64 kMaxUnits = VString::kMaxInt32;

void ThrowCannotGrow()
{
    const VString text("conversion failed (EnsureSize failed).");
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

}  // namespace

bool VToUnicodeConverter::ConvertString(const void* source, size_t sourceBytes, size_t* bytesRead, VString& text)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (sourceBytes == 0)
        return true;
    const int32 before = text.GetLength();
    // One code unit per source byte is the first estimate.
    if (sourceBytes > static_cast<size_t>(kMaxUnits - before)) {
        ThrowCannotGrow();
        return false;
    }
    UniChar* buffer = text.GetCPointerForWrite(before + static_cast<int32>(sourceBytes));
    if (buffer == nullptr) {
        ThrowCannotGrow();
        return false;
    }
    const auto* bytes = static_cast<const uint8*>(source);
    size_t read = 0;
    int64 produced = 0;
    int64 room = static_cast<int64>(sourceBytes);
    bool ok = true;
    while (read < sourceBytes) {
        size_t callRead = 0;
        int32 callWritten = 0;
        const int32 callRoom = static_cast<int32>(std::min<int64>(room, kMaxUnits));
        // The result counts only when nothing was read, so replaced input, which is read, does not
        // make ConvertString fail.
        const bool result =
            Convert(bytes + read, sourceBytes - read, &callRead, buffer + before + produced, callRoom, &callWritten);
        read += callRead;
        produced += callWritten;
        if (callRead == 0) {
            // Nothing more can be read: a character cut by the end of the
            // input, or a failure that the converter has reported.
            ok = result;
            break;
        }
        room -= callWritten;
        // Keeps at least one unit of room per unread byte. With 10 bytes into an empty text, a
        // call that reads 4 and writes 8 leaves room 2 for 6 bytes, so the capacity becomes 8 + 6
        // + 100 = 114.
        const size_t unread = sourceBytes - read;
        if (unread > 0 && room < static_cast<int64>(unread)) {
            const int64 capacity = before + produced + static_cast<int64>(unread) + 100;
            // The length so far is set before the buffer is requested again; the pointer is then
            // replaced, as the buffer may have moved.
            text.Validate(static_cast<int32>(before + produced));
            buffer = capacity <= kMaxUnits ? text.GetCPointerForWrite(static_cast<int32>(capacity)) : nullptr;
            if (buffer == nullptr) {
                ThrowCannotGrow();
                if (bytesRead != nullptr)
                    *bytesRead = read;
                return false;
            }
            room = static_cast<int64>(unread) + 100;
        }
    }
    text.Validate(static_cast<int32>(before + produced));
    if (bytesRead != nullptr)
        *bytesRead = read;
    return ok;
}

}  // namespace vemo
