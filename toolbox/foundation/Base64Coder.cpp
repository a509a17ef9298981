#include "toolbox/foundation/Base64Coder.h"

#include <limits>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

constexpr Base64Coder::InverseTable MakeInverse(const char (&alphabet)[65])
{
    Base64Coder::InverseTable table{};
    for (auto& entry : table)
        entry = Base64Coder::kNotInAlphabet;
    for (uint8 value = 0; value < 64; ++value)
        table[static_cast<uint8>(alphabet[value])] = value;
    return table;
}

// Pushes the toolbox error VE_MEMORY_FULL (out of memory) onto the current task's
// error context: the coder's only failure that reports an error.
void _PushOutOfMemory()
{
    _ThrowError(VE_MEMORY_FULL);
}

constexpr bool IsSkippedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Written as a sum of comparisons, without branches, so that the compiler can
// vectorise it: every standard text is scanned once in full.
size_t CountSkippedSpaces(const char* text, size_t length)
{
    size_t skipped = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        skipped += static_cast<size_t>((c == ' ') + (c == '\t') + (c == '\r') + (c == '\n'));
    }
    return skipped;
}

inline uint8 ValueOf(const Base64Coder::InverseTable& inverse, char c)
{
    return inverse[static_cast<uint8>(c)];
}

}  // namespace

constinit const Base64Coder::InverseTable Base64Coder::sBase64Inverse = MakeInverse(Base64Coder::sBase64Alphabet);
constinit const Base64Coder::InverseTable Base64Coder::sBase64URLInverse = MakeInverse(Base64Coder::sBase64URLAlphabet);

bool Base64Coder::_Encode(const void* data, size_t length, Buffer& out, int32 lineLength, bool urlSafe)
{
    out.Clear();
    if (length == 0)
        return true;
    if (data == nullptr)
        return false;

    constexpr size_t kLargest = std::numeric_limits<size_t>::max();
    const size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    if (groups > kLargest / 4)
        return false;
    size_t size = 4 * groups;
    const bool wrap = !urlSafe && lineLength > 0;
    if (wrap) {
        // One CR LF per full line; when the last line is full, its break is
        // reserved but not written.
        const size_t breaks = groups / static_cast<size_t>(lineLength);
        if (breaks > (kLargest - size) / 2)
            return false;
        size += 2 * breaks;
    }
    if (!out.SetAllocatedSize(size))
        return false;

    const char* alphabet = urlSafe ? sBase64URLAlphabet : sBase64Alphabet;
    const auto* in = static_cast<const uint8*>(data);
    auto* text = static_cast<char*>(out.GetDataPtr());
    size_t written = 0;
    size_t read = 0;
    // Groups left on the current line before a break.
    size_t lineLeft = wrap ? static_cast<size_t>(lineLength) : 0;

    for (size_t group = 1; group < groups; ++group) {
        const uint32 bits = static_cast<uint32>(in[read]) << 16 | static_cast<uint32>(in[read + 1]) << 8 | in[read + 2];
        read += 3;
        text[written] = alphabet[bits >> 18];
        text[written + 1] = alphabet[(bits >> 12) & 0x3F];
        text[written + 2] = alphabet[(bits >> 6) & 0x3F];
        text[written + 3] = alphabet[bits & 0x3F];
        written += 4;
        if (wrap && --lineLeft == 0) {
            text[written] = '\r';
            text[written + 1] = '\n';
            written += 2;
            lineLeft = static_cast<size_t>(lineLength);
        }
    }

    // The last group: one to three bytes.
    const size_t rest = length - read;
    uint32 bits = static_cast<uint32>(in[read]) << 16;
    if (rest > 1)
        bits |= static_cast<uint32>(in[read + 1]) << 8;
    if (rest > 2)
        bits |= in[read + 2];
    text[written++] = alphabet[bits >> 18];
    text[written++] = alphabet[(bits >> 12) & 0x3F];
    if (rest > 1)
        text[written++] = alphabet[(bits >> 6) & 0x3F];
    else if (!urlSafe)
        text[written++] = '=';
    if (rest > 2)
        text[written++] = alphabet[bits & 0x3F];
    else if (!urlSafe)
        text[written++] = '=';

    out.SetDataSize(written);
    return true;
}

bool Base64Coder::Decode(const char* text, size_t length, Buffer& out, bool urlSafe, bool keepPartial)
{
    const bool decoded = urlSafe ? _DecodeBase64URL(text, length, out) : _DecodeBase64(text, length, out);
    if (!decoded && !keepPartial)
        out.Clear();
    return decoded;
}

bool Base64Coder::_DecodeQuads(const InverseTable& inverse, const char* text, size_t quadCount, uint8* output,
                               size_t& textPosition, size_t& outputPosition)
{
    for (size_t quad = 0; quad < quadCount; ++quad) {
        uint32 bits = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8 value = ValueOf(inverse, text[textPosition++]);
            if (value == kNotInAlphabet)
                return false;
            bits = bits << 6 | value;
        }
        output[outputPosition] = static_cast<uint8>(bits >> 16);
        output[outputPosition + 1] = static_cast<uint8>(bits >> 8);
        output[outputPosition + 2] = static_cast<uint8>(bits);
        outputPosition += 3;
    }
    return true;
}

bool Base64Coder::_DecodeBase64(const char* text, size_t length, Buffer& out)
{
    // Whatever the outcome, the output's size counts only the bytes decoded
    // by this call.
    out.SetDataSize(0);
    if (length == 0) {
        out.Clear();
        return true;
    }
    if (text == nullptr)
        return false;

    const size_t kept = length - CountSkippedSpaces(text, length);
    Buffer copy;
    if (kept != length && kept != 0) {
        if (!copy.SetAllocatedSize(kept)) {
            _PushOutOfMemory();
            return false;
        }
        auto* bytes = static_cast<char*>(copy.GetDataPtr());
        size_t written = 0;
        for (size_t i = 0; i < length; ++i) {
            if (!IsSkippedSpace(text[i]))
                bytes[written++] = text[i];
        }
        copy.SetDataSize(written);
        text = bytes;
    }
    length = kept;

    if (length % 4 != 0)
        return false;
    if (length == 0) {
        out.Clear();
        return true;
    }
    const size_t quads = length / 4;
    if (!out.SetAllocatedSize(3 * quads + 1))
        return false;

    auto* output = static_cast<uint8*>(out.GetDataPtr());
    size_t textPosition = 0;
    size_t outputPosition = 0;
    bool decoded = _DecodeQuads(sBase64Inverse, text, quads - 1, output, textPosition, outputPosition);
    if (decoded) {
        // The last group: two alphabet characters, then two more, "=" and
        // "=", or one more and "=". The bits that padding leaves unused must
        // be 0, so that every byte string has exactly one text.
        const char* last = text + textPosition;
        const uint8 v0 = ValueOf(sBase64Inverse, last[0]);
        const uint8 v1 = ValueOf(sBase64Inverse, last[1]);
        const uint8 v2 = ValueOf(sBase64Inverse, last[2]);
        const uint8 v3 = ValueOf(sBase64Inverse, last[3]);
        decoded = false;
        if (v0 != kNotInAlphabet && v1 != kNotInAlphabet) {
            if (v2 != kNotInAlphabet && v3 != kNotInAlphabet) {
                output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
                output[outputPosition++] = static_cast<uint8>((v1 & 0x0F) << 4 | v2 >> 2);
                output[outputPosition++] = static_cast<uint8>((v2 & 0x03) << 6 | v3);
                decoded = true;
            } else if (last[2] == '=' && last[3] == '=') {
                if ((v1 & 0x0F) == 0) {
                    output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
                    decoded = true;
                }
            } else if (v2 != kNotInAlphabet && last[3] == '=') {
                if ((v2 & 0x03) == 0) {
                    output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
                    output[outputPosition++] = static_cast<uint8>((v1 & 0x0F) << 4 | v2 >> 2);
                    decoded = true;
                }
            }
        }
    }
    out.SetDataSize(outputPosition);
    return decoded;
}

bool Base64Coder::_DecodeBase64URL(const char* text, size_t length, Buffer& out)
{
    out.SetDataSize(0);
    if (length == 0) {
        out.Clear();
        return true;
    }
    if (text == nullptr)
        return false;

    const size_t quads = length / 4;
    if (!out.SetAllocatedSize(3 * quads + 4))
        return false;

    auto* output = static_cast<uint8*>(out.GetDataPtr());
    size_t textPosition = 0;
    size_t outputPosition = 0;
    bool decoded = _DecodeQuads(sBase64URLInverse, text, quads, output, textPosition, outputPosition);
    if (decoded) {
        // The unpadded last group: two or three characters whose unused bits
        // are 0; a single character cannot hold a byte.
        const char* last = text + textPosition;
        switch (length % 4) {
            case 0: break;
            case 1: decoded = false; break;
            case 2: {
                const uint8 v0 = ValueOf(sBase64URLInverse, last[0]);
                const uint8 v1 = ValueOf(sBase64URLInverse, last[1]);
                decoded = v0 != kNotInAlphabet && v1 != kNotInAlphabet && (v1 & 0x0F) == 0;
                if (decoded)
                    output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
                break;
            }
            default: {
                const uint8 v0 = ValueOf(sBase64URLInverse, last[0]);
                const uint8 v1 = ValueOf(sBase64URLInverse, last[1]);
                const uint8 v2 = ValueOf(sBase64URLInverse, last[2]);
                decoded = v0 != kNotInAlphabet && v1 != kNotInAlphabet && v2 != kNotInAlphabet && (v2 & 0x03) == 0;
                if (decoded) {
                    output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
                    output[outputPosition++] = static_cast<uint8>((v1 & 0x0F) << 4 | v2 >> 2);
                }
                break;
            }
        }
    }
    out.SetDataSize(outputPosition);
    return decoded;
}

void Base64Coder::_EncodeHexa(const void* bytes, size_t length, char* out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* in = static_cast<const uint8*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
}

void Base64Coder::DO_EncodeChecksumBase64(const void* bytes, size_t length, VString& out)
{
    out.Clear();
    Buffer encoded;
    if (!_Encode(bytes, length, encoded, 0, false))
        return;
    out.FromBlock(encoded.GetDataPtr(), static_cast<size_t>(encoded.GetDataSize()), VTC_UTF_8);
}

void Base64Coder::DO_EncodeChecksumHexa(const void* bytes, size_t length, VString& out)
{
    out.Clear();
    // Two digits a byte must fit a string's 32-bit length.
    if (length == 0 || length > static_cast<size_t>(VString::kMaxInt32 / 2))
        return;
    const auto digits = static_cast<int32>(2 * length);
    UniChar* units = out.GetCPointerForWrite(digits);
    if (units == nullptr) {
        out.Clear();
        return;
    }
    // In chunks through a small byte buffer.
    const auto* in = static_cast<const uint8*>(bytes);
    char chunk[256];
    for (size_t done = 0; done < length;) {
        const size_t n = length - done < sizeof(chunk) / 2 ? length - done : sizeof(chunk) / 2;
        _EncodeHexa(in + done, n, chunk);
        for (size_t i = 0; i < 2 * n; ++i)
            units[2 * done + i] = static_cast<unsigned char>(chunk[i]);
        done += n;
    }
    out.Validate(digits);
}

}  // namespace vemo
