/*
 * Builds, copies and compares dictionary keys whose bytes are either borrowed from the caller or
 * held in a buffer of their own. The text constructors convert into a stack buffer and pass the
 * result to _OwnUTF8, which allocates, terminates and hashes it. Copies go through _CopyFrom,
 * where a non-null fOwned decides between duplicating the bytes and sharing the pointer.
 */
#include "toolbox/values/StPackedDictionaryKey.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "toolbox/foundation/VBuiltInConverters.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

// Room for the longest storable key and its terminator.
constexpr size_t kTextBufferSize = StPackedDictionaryKey::kMaxLength + 1;

}  // namespace

StPackedDictionaryKey::StPackedDictionaryKey(const char* bytes, unsigned long length)
{
    // Only the given bytes are read: the terminator is the key's own.
    _OwnUTF8(length > 0 ? bytes : "", length);
}

StPackedDictionaryKey::StPackedDictionaryKey(const wchar_t* text)
{
    char buffer[kTextBufferSize];
    size_t written = 0;
    if (text != nullptr) {
        const size_t units = std::wcslen(text);
        int32 read = 0;
        VFromUnicodeConverter_UTF8 converter;
        const bool ok =
            converter.ConvertFrom_wchar(text, static_cast<int32>(units), &read, buffer, kMaxLength, &written);
        // A conversion that stops early would leave a shortened key that could match another name,
        // so it counts as empty.
        if (!ok || static_cast<size_t>(read) != units)
            written = 0;
    }
    // For a null or failed text the buffer is uninitialized, but a length of 0 keeps it from being
    // read.
    _OwnUTF8(buffer, written);
}

StPackedDictionaryKey::StPackedDictionaryKey(const VString& text)
{
    char buffer[kTextBufferSize];
    _OwnUTF8(buffer, ConvertToUTF8(text, buffer));
}

size_t StPackedDictionaryKey::ConvertToUTF8(const VString& text, char* buffer)
{
    return ConvertToUTF8(text.GetCPointer(), text.GetLength(), buffer);
}

size_t StPackedDictionaryKey::ConvertToUTF8(const UniChar* source, int32 units, char* buffer)
{
    // Names are mostly ASCII: their bytes are their code units.
    if (units >= 0 && static_cast<size_t>(units) <= kMaxLength) {
        // A non-ASCII unit ends this loop with a prefix in the buffer, and the converter below
        // starts over at its beginning. 256 ASCII units skip the loop and, not fitting in 255
        // bytes, give 0.
        int32 i = 0;
        while (i < units && source[i] < 0x80) {
            buffer[i] = static_cast<char>(source[i]);
            ++i;
        }
        if (i == units)
            return static_cast<size_t>(units);
    }
    size_t written = 0;
    // A high surrogate at the end has no pair to complete: the conversion
    // stops there, which leaves the key empty.
    const UniChar last = units > 0 ? source[units - 1] : 0;
    if (units > 0 && !(last >= 0xD800 && last <= 0xDBFF)) {
        int32 read = 0;
        VFromUnicodeConverter_UTF8 converter;
        const bool ok = converter.Convert(source, units, &read, buffer, kMaxLength, &written);
        if (!ok || read != units)
            written = 0;
    }
    return written;
}

StPackedDictionaryKey& StPackedDictionaryKey::operator=(const StPackedDictionaryKey& other)
{
    // Assigning a key to itself would free the very bytes about to be copied.
    if (this != &other) {
        delete[] fOwned;
        fOwned = nullptr;
        _CopyFrom(other);
    }
    return *this;
}

bool StPackedDictionaryKey::Equals(const char* bytes, size_t length) const noexcept
{
    return length == fLength && (length == 0 || std::memcmp(bytes, fKey, length) == 0);
}

void StPackedDictionaryKey::_CopyFrom(const StPackedDictionaryKey& other)
{
    if (other.fOwned != nullptr) {
        _OwnUTF8(other.fKey, other.fLength);
    } else {
        // Both keys now point at the same bytes, which must outlive them both.
        fKey = other.fKey;
        fLength = other.fLength;
        fOwned = nullptr;
    }
    fHash = other.fHash;
}

void StPackedDictionaryKey::_OwnUTF8(const char* bytes, size_t length)
{
    // An earlier buffer is not freed here, so the caller must have released it or be constructing
    // the key.
    fOwned = new char[length + 1];
    if (length > 0)
        std::memcpy(fOwned, bytes, length);
    fOwned[length] = 0;
    fKey = fOwned;
    fLength = length;
    fHash = GetHashCode(fKey, fLength);
}

}  // namespace vemo
