// Feeds arbitrary bytes to the Base64 decoders and encoder. A decoded text
// must encode back to itself (the standard form once spaces, tabs and line
// ends are dropped), a failure must leave either nothing or the bytes of the
// whole groups before it, and any bytes must make the round trip.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolbox/foundation/Base64Coder.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using vemo::Base64Coder;
using Buffer = Base64Coder::Buffer;

std::string Contents(const Buffer& buffer)
{
    if (buffer.GetDataSize() == 0)
        return {};
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

std::string Encoded(const std::string& bytes, bool urlSafe, int lineLength = 0)
{
    Buffer text;
    FUZZ_CHECK(Base64Coder::_Encode(bytes.data(), bytes.size(), text, lineLength, urlSafe));
    return Contents(text);
}

void CheckDecoding(const char* text, size_t size, bool urlSafe)
{
    // What the decoder reads: the standard form drops spaces, tabs and line ends.
    std::string significant;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (urlSafe || (c != ' ' && c != '\t' && c != '\r' && c != '\n'))
            significant += c;
    }

    Buffer plain;
    Buffer kept;
    const bool decoded = Base64Coder::Decode(text, size, plain, urlSafe, false);
    const bool decodedKeeping = Base64Coder::Decode(text, size, kept, urlSafe, true);
    FUZZ_CHECK(decoded == decodedKeeping);

    if (decoded) {
        const std::string bytes = Contents(plain);
        FUZZ_CHECK(Contents(kept) == bytes);
        FUZZ_CHECK(Encoded(bytes, urlSafe) == significant);
        return;
    }
    FUZZ_CHECK(plain.GetDataSize() == 0);
    FUZZ_CHECK(plain.GetDataPtr() == nullptr);
    const std::string partial = Contents(kept);
    FUZZ_CHECK(partial.size() % 3 == 0);
    const size_t partialText = partial.size() / 3 * 4;
    FUZZ_CHECK(partialText <= significant.size());
    FUZZ_CHECK(Encoded(partial, urlSafe) == significant.substr(0, partialText));
}

void CheckRoundTrip(const std::string& bytes, int lineLength)
{
    for (bool urlSafe : {false, true}) {
        const std::string text = Encoded(bytes, urlSafe, lineLength);
        Buffer decoded;
        FUZZ_CHECK(Base64Coder::Decode(text.data(), text.size(), decoded, urlSafe, false));
        FUZZ_CHECK(Contents(decoded) == bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    CheckDecoding(text, size, false);
    CheckDecoding(text, size, true);

    // The first byte picks a line length from -4 to 27 groups.
    const int lineLength = size == 0 ? 0 : data[0] % 32 - 4;
    CheckRoundTrip(std::string(text, size), lineLength);
    return 0;
}
