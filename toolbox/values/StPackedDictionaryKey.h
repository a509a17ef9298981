#pragma once
// The key of bag attributes and element names: a byte string (UTF-8 when made
// from text) with its hash computed once. A key made from a C string only
// refers to the caller's bytes; the other constructors copy into a buffer the
// key owns.
//
// Dictionaries store at most 255 key bytes (one length byte each); a longer
// key can be built and looked up (it matches nothing) but is never stored.

#include <cstddef>
#include <string>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VString;

class StPackedDictionaryKey {
public:
    // The longest key a dictionary stores.
    static constexpr size_t kMaxLength = 255;

    // Refers to the text; no copy.
    constexpr StPackedDictionaryKey(const char* text) noexcept  // NOLINT: literals convert
        : fKey(text != nullptr ? text : ""), fLength(text != nullptr ? std::char_traits<char>::length(text) : 0),
          fHash(GetHashCode(fKey, fLength))
    {
    }
    // Copies `length` bytes and ends them with a zero byte of its own.
    StPackedDictionaryKey(const char* bytes, unsigned long length);
    // Refers to `length` bytes of the caller's (no terminator needed).
    struct NoCopy {};
    constexpr StPackedDictionaryKey(const char* bytes, size_t length, NoCopy) noexcept
        : fKey(bytes), fLength(length), fHash(GetHashCode(bytes, length))
    {
    }
    // UTF-8 of 32-bit code points; empty when the UTF-8 form is longer than
    // 255 bytes.
    explicit StPackedDictionaryKey(const wchar_t* text);
    // UTF-8 of the text; empty when the UTF-8 form is longer than 255 bytes.
    explicit StPackedDictionaryKey(const VString& text);
    // The bytes the constructor above would own, written into `buffer`
    // (room for kMaxLength bytes, no terminator); answers their count. Lets a
    // caller that makes many keys keep them in a buffer of its own.
    static size_t ConvertToUTF8(const VString& text, char* buffer);
    // The same for `units` code units that need not be a string.
    static size_t ConvertToUTF8(const UniChar* source, int32 units, char* buffer);
    // An owning key is copied deeply, a referring key as a reference.
    StPackedDictionaryKey(const StPackedDictionaryKey& other) { _CopyFrom(other); }
    StPackedDictionaryKey& operator=(const StPackedDictionaryKey& other);
    constexpr ~StPackedDictionaryKey() { delete[] fOwned; }

    const char* GetKey() const noexcept { return fKey; }
    size_t GetKeyLength() const noexcept { return fLength; }
    uint32 GetHash() const noexcept { return fHash; }
    // False for a key too long for a dictionary's length byte.
    bool IsStorable() const noexcept { return fLength <= kMaxLength; }
    bool Equals(const char* bytes, size_t length) const noexcept;
    bool operator==(const StPackedDictionaryKey& other) const noexcept { return Equals(other.fKey, other.fLength); }

    // 0 for no byte; else, from the length, h = h * 257 + byte over every
    // byte, or over the first 8 and the last 8 bytes of a key of 17 bytes or
    // more.
    static constexpr uint32 GetHashCode(const char* bytes, size_t length) noexcept
    {
        if (length == 0)
            return 0;
        uint32 h = static_cast<uint32>(length);
        if (length <= 16) {
            for (size_t i = 0; i < length; ++i)
                h = h * 257u + static_cast<unsigned char>(bytes[i]);
        } else {
            for (size_t i = 0; i < 8; ++i)
                h = h * 257u + static_cast<unsigned char>(bytes[i]);
            for (size_t i = length - 8; i < length; ++i)
                h = h * 257u + static_cast<unsigned char>(bytes[i]);
        }
        return h;
    }

private:
    void _CopyFrom(const StPackedDictionaryKey& other);
    void _OwnUTF8(const char* bytes, size_t length);

    const char* fKey = "";
    size_t fLength = 0;
    char* fOwned = nullptr;
    uint32 fHash = 0;
};

}  // namespace vemo
