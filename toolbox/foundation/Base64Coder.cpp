#include "toolbox/foundation/Base64Coder.h"

#include <algorithm>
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

constexpr bool IsSkippedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Written as sums of comparisons, without branches, into byte-sized counts
// of at most 255 characters, so that the compiler can vectorise it; run only
// over a text in which a space was met.
size_t CountSkippedSpaces(const char* text, size_t length)
{
    size_t skipped = 0;
    while (length > 0) {
        const size_t chunk = length < 255 ? length : 255;
        uint8 count = 0;
        for (size_t i = 0; i < chunk; ++i) {
            const auto c = static_cast<uint8>(text[i]);
            const uint8 space = c == ' ';
            const uint8 tab = c == '\t';
            const uint8 cr = c == '\r';
            const uint8 lf = c == '\n';
            count = static_cast<uint8>(count + space + tab + cr + lf);
        }
        skipped += count;
        text += chunk;
        length -= chunk;
    }
    return skipped;
}

// Whether a space comes in the first characters, where the first line break
// of a text in lines lies.
bool SpacesAhead(const char* text, size_t length)
{
    constexpr size_t kAhead = 256;
    return CountSkippedSpaces(text, length < kAhead ? length : kAhead) != 0;
}

inline uint8 ValueOf(const Base64Coder::InverseTable& inverse, char c)
{
    return inverse[static_cast<uint8>(c)];
}

// The value of each character already shifted to its place in a group's 24
// bits, one table for each of the four places, so that a group decodes with
// four loads and three ORs. A character outside the alphabet sets bit 24 in
// every place, which one test of the group's bits finds.
struct GroupTables {
    uint32 place[4][256];
};

constexpr uint32 kOutsideAlphabet = 1u << 24;

constexpr GroupTables MakeGroupTables(const Base64Coder::InverseTable& inverse)
{
    GroupTables tables{};
    for (size_t c = 0; c < 256; ++c) {
        const uint8 value = inverse[c];
        for (int place = 0; place < 4; ++place) {
            tables.place[place][c] = value == Base64Coder::kNotInAlphabet
                                         ? kOutsideAlphabet
                                         : static_cast<uint32>(value) << (6 * (3 - place));
        }
    }
    return tables;
}

// The 24 bits of the group at `text`, with kOutsideAlphabet set when one of
// its characters is not in the alphabet.
inline uint32 GroupBits(const GroupTables& tables, const char* text)
{
    return tables.place[0][static_cast<uint8>(text[0])] | tables.place[1][static_cast<uint8>(text[1])] |
           tables.place[2][static_cast<uint8>(text[2])] | tables.place[3][static_cast<uint8>(text[3])];
}

inline void WriteGroup(uint32 bits, uint8* output)
{
    output[0] = static_cast<uint8>(bits >> 16);
    output[1] = static_cast<uint8>(bits >> 8);
    output[2] = static_cast<uint8>(bits);
}

// Decodes up to `count` groups of four characters; answers how many were
// whole before the first that holds a character outside the alphabet.
size_t DecodeGroups(const GroupTables& tables, const char* text, size_t count, uint8* output)
{
    size_t group = 0;
    // Two groups a turn: their loads do not wait on each other.
    for (; group + 2 <= count; group += 2) {
        const uint32 first = GroupBits(tables, text + 4 * group);
        const uint32 second = GroupBits(tables, text + 4 * group + 4);
        if (((first | second) & kOutsideAlphabet) != 0)
            break;
        WriteGroup(first, output + 3 * group);
        WriteGroup(second, output + 3 * group + 3);
    }
    for (; group < count; ++group) {
        const uint32 bits = GroupBits(tables, text + 4 * group);
        if ((bits & kOutsideAlphabet) != 0)
            break;
        WriteGroup(bits, output + 3 * group);
    }
    return group;
}

// The last group of the standard form: two alphabet characters, then two
// more, "=" and "=", or one more and "=". The bits that padding leaves
// unused must be 0, so that every byte string has exactly one text.
bool DecodeLastGroup(const char* last, uint8* output, size_t& outputPosition)
{
    const Base64Coder::InverseTable& inverse = Base64Coder::sBase64Inverse;
    const uint8 v0 = ValueOf(inverse, last[0]);
    const uint8 v1 = ValueOf(inverse, last[1]);
    const uint8 v2 = ValueOf(inverse, last[2]);
    const uint8 v3 = ValueOf(inverse, last[3]);
    if (v0 == Base64Coder::kNotInAlphabet || v1 == Base64Coder::kNotInAlphabet)
        return false;
    if (v2 != Base64Coder::kNotInAlphabet && v3 != Base64Coder::kNotInAlphabet) {
        output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
        output[outputPosition++] = static_cast<uint8>((v1 & 0x0F) << 4 | v2 >> 2);
        output[outputPosition++] = static_cast<uint8>((v2 & 0x03) << 6 | v3);
        return true;
    }
    if (last[2] == '=' && last[3] == '=') {
        if ((v1 & 0x0F) != 0)
            return false;
        output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
        return true;
    }
    if (v2 != Base64Coder::kNotInAlphabet && last[3] == '=') {
        if ((v2 & 0x03) != 0)
            return false;
        output[outputPosition++] = static_cast<uint8>(v0 << 2 | v1 >> 4);
        output[outputPosition++] = static_cast<uint8>((v1 & 0x0F) << 4 | v2 >> 2);
        return true;
    }
    return false;
}

}  // namespace

constinit const Base64Coder::InverseTable Base64Coder::sBase64Inverse = MakeInverse(Base64Coder::sBase64Alphabet);
constinit const Base64Coder::InverseTable Base64Coder::sBase64URLInverse = MakeInverse(Base64Coder::sBase64URLAlphabet);

namespace {

// Made from the alphabets, as the inverse tables are (a constant
// expression may not read those).
constinit const GroupTables sGroupTables = MakeGroupTables(MakeInverse(Base64Coder::sBase64Alphabet));
constinit const GroupTables sURLGroupTables = MakeGroupTables(MakeInverse(Base64Coder::sBase64URLAlphabet));

}  // namespace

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
    const GroupTables* tables = &inverse == &sBase64Inverse      ? &sGroupTables
                                : &inverse == &sBase64URLInverse ? &sURLGroupTables
                                                                 : nullptr;
    for (size_t quad = 0; quad < quadCount; ++quad) {
        if (tables != nullptr) {
            const uint32 bits = GroupBits(*tables, text + textPosition);
            if ((bits & kOutsideAlphabet) == 0) {
                WriteGroup(bits, output + outputPosition);
                textPosition += 4;
                outputPosition += 3;
                continue;
            }
        }
        // One character at a time: the position must end just past the
        // first one outside the alphabet.
        uint32 bits = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8 value = ValueOf(inverse, text[textPosition++]);
            if (value == kNotInAlphabet)
                return false;
            bits = bits << 6 | value;
        }
        WriteGroup(bits, output + outputPosition);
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

    // Text without spaces, the common case, decodes in one pass straight
    // from the caller's characters. Spaces are dealt with only once met (a
    // text in lines meets them in its first line, before the output is
    // sized).
    const uint64 previousCapacity = out.GetAllocatedSize();
    size_t textPosition = 0;
    size_t outputPosition = 0;
    bool allocated = false;
    if (length % 4 == 0 && !SpacesAhead(text, length)) {
        const size_t groups = length / 4;
        if (!out.SetAllocatedSize(3 * groups + 1))
            return false;
        allocated = true;
        auto* output = static_cast<uint8*>(out.GetDataPtr());
        const size_t whole = DecodeGroups(sGroupTables, text, groups - 1, output);
        textPosition = 4 * whole;
        outputPosition = 3 * whole;
        const char* last = text + textPosition;
        if (whole == groups - 1 && !IsSkippedSpace(last[0]) && !IsSkippedSpace(last[1]) &&
            !IsSkippedSpace(last[2]) && !IsSkippedSpace(last[3])) {
            const bool decoded = DecodeLastGroup(last, output, outputPosition);
            out.SetDataSize(outputPosition);
            return decoded;
        }
    }

    // A space, a character outside the alphabet, or a length that only
    // spaces can make whole: the text is read as if its spaces, tabs, CRs
    // and LFs were not there. Everything before textPosition was whole
    // groups without spaces.
    const size_t kept = length - CountSkippedSpaces(text + textPosition, length - textPosition);
    if (kept % 4 != 0) {
        if (allocated)
            out.SetAllocatedSize(previousCapacity);
        out.SetDataSize(0);
        return false;
    }
    if (kept == 0) {
        out.Clear();
        return true;
    }
    const size_t groups = kept / 4;
    if (!out.SetAllocatedSize(3 * groups + 1)) {
        out.SetDataSize(0);
        return false;
    }
    auto* output = static_cast<uint8*>(out.GetDataPtr());
    // Gathers the next four characters that are not spaces; false at the
    // first one outside the alphabet (unless `last`, whose padding the last
    // group's own rule judges).
    char group[4];
    auto gather = [&](bool last) {
        for (char& c : group) {
            while (IsSkippedSpace(text[textPosition]))
                ++textPosition;
            c = text[textPosition++];
            if (!last && ValueOf(sBase64Inverse, c) == kNotInAlphabet)
                return false;
        }
        return true;
    };
    size_t done = outputPosition / 3;
    while (done + 1 < groups) {
        // Line breaks fall between groups: the run of whole groups up to the
        // next space decodes as in text without spaces.
        while (IsSkippedSpace(text[textPosition]))
            ++textPosition;
        const size_t room = std::min(groups - 1 - done, (length - textPosition) / 4);
        const size_t whole = DecodeGroups(sGroupTables, text + textPosition, room, output + outputPosition);
        textPosition += 4 * whole;
        outputPosition += 3 * whole;
        done += whole;
        if (whole != 0 && (whole == room || IsSkippedSpace(text[textPosition])))
            continue;
        // A group with a space inside, or a character outside the alphabet.
        if (!gather(false)) {
            out.SetDataSize(outputPosition);
            return false;
        }
        WriteGroup(GroupBits(sGroupTables, group), output + outputPosition);
        outputPosition += 3;
        ++done;
    }
    gather(true);
    const bool decoded = DecodeLastGroup(group, output, outputPosition);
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
    const size_t whole = DecodeGroups(sURLGroupTables, text, quads, output);
    size_t outputPosition = 3 * whole;
    bool decoded = whole == quads;
    if (decoded) {
        // The unpadded last group: two or three characters whose unused bits
        // are 0; a single character cannot hold a byte.
        const char* last = text + 4 * quads;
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
