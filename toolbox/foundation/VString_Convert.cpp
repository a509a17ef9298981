// VString: byte blocks, C strings and four-character codes.

#include <cstring>
#include <exception>
#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/foundation/VToUnicodeConverter.h"
#include "toolbox/foundation/VUnicodeCodec.h"

namespace vemo {

namespace {

bool IsPlainASCII(const char* text, size_t* length)
{
    bool plain = true;
    size_t i = 0;
    for (; text[i] != 0; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0)
            plain = false;
    }
    *length = i;
    return plain;
}

}  // namespace

bool VString::_AppendDecoded(const void* bytes, size_t size, CharSet charSet, size_t* used)
{
    *used = 0;
    if (!VUnicodeCodec::IsSupported(charSet)) {
        // Every other set goes through its converter, which reports a set
        // that nothing converts and a conversion that fails (vemo 300).
        VRefPtr<VToUnicodeConverter> converter(VTextConverters::Get()->RetainToUnicodeConverter(charSet));
        if (!converter->IsValid()) {
            const VString text("no converter for this character set");
            _ThrowError(VE_CONVERSION_FAILED, &text);
            return false;
        }
        return converter->ConvertString(bytes, size, used, *this);
    }
    // The UTF forms decode here directly: the whole block is the text, so a
    // character cut by its end becomes U+FFFD.
    if (size == 0)
        return true;
    const size_t room = VUnicodeCodec::MaxDecodedUnits(size, charSet);
    const int64 capacity = static_cast<int64>(fLength) + static_cast<int64>(room);
    if (room > static_cast<size_t>(kMaxInt32) || capacity > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    if (!_MakeWritable(static_cast<int32>(capacity), true))
        return false;
    size_t written = 0;
    *used = VUnicodeCodec::Decode(bytes, size, charSet, fString + fLength, &written);
    _SetText(fLength + static_cast<int32>(written));
    _Changed();
    return true;
}

size_t VString::FromBlock(const void* bytes, size_t size, CharSet charSet)
{
    if (charSet == VTC_UTF_16) {
        const size_t units = size / sizeof(UniChar);
        if (units > static_cast<size_t>(kMaxInt32)) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        if (!_MakeWritable(static_cast<int32>(units), false))
            return 0;
        if (units > 0)
            std::memmove(fString, bytes, units * sizeof(UniChar));
        _SetText(static_cast<int32>(units));
        _Changed();
        return size;
    }
    _Clear();
    size_t used = 0;
    _AppendDecoded(bytes, size, charSet, &used);
    _Changed();
    return used;
}

size_t VString::AppendBlock(const void* bytes, size_t size, CharSet charSet)
{
    if (charSet == VTC_UTF_16) {
        const size_t units = size / sizeof(UniChar);
        if (units > static_cast<size_t>(kMaxInt32)) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        const int32 before = fLength;
        const int64 newLength = static_cast<int64>(before) + static_cast<int64>(units);
        if (newLength > kMaxInt32) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return 0;
        }
        if (!_MakeWritable(static_cast<int32>(newLength), true))
            return 0;
        if (units > 0)
            std::memcpy(fString + before, bytes, units * sizeof(UniChar));
        _SetText(before + static_cast<int32>(units));
        _Changed();
        return size;
    }
    size_t used = 0;
    _AppendDecoded(bytes, size, charSet, &used);
    return used;
}

size_t VString::ToBlock(void* buffer, size_t size, CharSet charSet, bool terminate, bool lengthPrefix) const
{
    VRefPtr<VFromUnicodeConverter> converter;
    if (!VUnicodeCodec::IsSupported(charSet)) {
        converter.Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(charSet));
        if (!converter->IsValid()) {
            const VString text("no converter for this character set");
            _ThrowError(VE_CONVERSION_FAILED, &text);
            return 0;
        }
    }
    // UTF-16 in the machine's order takes a 16-bit prefix and terminator,
    // every other set a one-byte prefix and terminator.
    const size_t unit = charSet == VTC_UTF_16 ? 2 : 1;
    const size_t overhead = (terminate ? unit : 0) + (lengthPrefix ? unit : 0);
    if (size < overhead || buffer == nullptr)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned char* text = bytes + (lengthPrefix ? unit : 0);
    size_t written = 0;
    if (converter) {
        int32 read = 0;
        if (!converter->Convert(fString, fLength, &read, text, size - overhead, &written))
            written = 0;
    } else {
        written = VUnicodeCodec::Encode(fString, static_cast<size_t>(fLength), charSet, text, size - overhead, nullptr);
    }
    if (terminate)
        std::memset(text + written, 0, unit);
    if (lengthPrefix) {
        if (charSet == VTC_UTF_16) {
            const size_t units = written / 2;
            const uint16 prefix = written >= 131072 ? 0 : static_cast<uint16>(units);
            std::memcpy(bytes, &prefix, sizeof(prefix));
            if (prefix == 0)
                written = 0;
        } else {
            bytes[0] = written >= 256 ? 0 : static_cast<unsigned char>(written);
            if (bytes[0] == 0)
                written = 0;
        }
    }
    return written;
}

void VString::FromCString(const char* text)
{
    if (text == nullptr) {
        Clear();
        return;
    }
    size_t length = 0;
    if (!IsPlainASCII(text, &length)) {
        FromBlock(text, length, VTC_UTF_8);
        return;
    }
    if (length > static_cast<size_t>(kMaxInt32)) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return;
    }
    if (!_MakeWritable(static_cast<int32>(length), false))
        return;
    for (size_t i = 0; i < length; ++i)
        fString[i] = static_cast<unsigned char>(text[i]);
    _SetText(static_cast<int32>(length));
    _Changed();
}

VString& VString::AppendCString(const char* text)
{
    if (text == nullptr)
        return *this;
    size_t length = 0;
    if (!IsPlainASCII(text, &length)) {
        size_t used = 0;
        _AppendDecoded(text, length, VTC_UTF_8, &used);
        return *this;
    }
    const int64 newLength = static_cast<int64>(fLength) + static_cast<int64>(length);
    if (newLength > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return *this;
    }
    if (!_MakeWritable(static_cast<int32>(newLength), true))
        return *this;
    for (size_t i = 0; i < length; ++i)
        fString[fLength + static_cast<int32>(i)] = static_cast<unsigned char>(text[i]);
    _SetText(static_cast<int32>(newLength));
    _Changed();
    return *this;
}

void VString::FromOsType(uint32 code)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                                    static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    FromBlock(bytes, sizeof(bytes), VTC_UTF_8);
}

VString& VString::AppendOsType(uint32 code)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                                    static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    AppendBlock(bytes, sizeof(bytes), VTC_UTF_8);
    return *this;
}

std::string to_string(const VString& text)
{
    try {
        // One pass into room for the longest form (3 bytes per code unit).
        const auto units = static_cast<size_t>(text.GetLength());
        std::string result(units * 3, '\0');
        result.resize(VUnicodeCodec::Encode(text.GetCPointer(), units, VTC_UTF_8, result.data(), result.size(), nullptr));
        return result;
    } catch (...) {
        return std::string();
    }
}

}  // namespace vemo
