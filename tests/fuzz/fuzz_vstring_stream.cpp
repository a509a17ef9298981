// Feeds arbitrary bytes to VString::ReadFromStream, in both byte orders, into
// strings with and without inline room, reading field after field until the
// stream fails. Every string read must be well formed, hold no more than the
// stream delivered, and survive a write and a read back; a failed read must
// leave the stream in error. The same bytes also go through the UTF-8 and
// UTF-32 decoders, whose output must encode and decode back to itself.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

constexpr char kSeed[] = "seed";

void CheckWellFormed(const VString& text)
{
    FUZZ_CHECK(text.GetLength() >= 0);
    FUZZ_CHECK(text.GetLength() <= text.GetCapacity());
    FUZZ_CHECK(text.GetCPointer()[text.GetLength()] == 0);
}

void CheckRoundTrip(const VString& text, bool bigEndian)
{
    VPtrStream stream;
    if (bigEndian)
        stream.SetBigEndian();
    FUZZ_CHECK(stream.OpenWriting() == VE_OK);
    FUZZ_CHECK(text.WriteToStream(&stream) == VE_OK);
    stream.CloseWriting();
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    VString back;
    FUZZ_CHECK(back.ReadFromStream(&stream) == VE_OK);
    FUZZ_CHECK(back.EqualToStringRaw(text));
    FUZZ_CHECK(stream.GetPos() == static_cast<int64>(stream.GetDataSize()));
}

void ReadAll(const uint8_t* data, size_t size, bool bigEndian, VString& text)
{
    VConstPtrStream stream(data, size);
    if (bigEndian)
        stream.SetBigEndian();
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    for (int field = 0; field < 64; ++field) {
        const int64 before = stream.GetPos();
        const VError error = text.ReadFromStream(&stream);
        CheckWellFormed(text);
        // Never more text than the bytes that were there (a string that kept
        // its first text holds the seed).
        FUZZ_CHECK(static_cast<int64>(text.GetLength()) * 2 <= static_cast<int64>(size) ||
                   text.EqualToUSASCIICString(kSeed));
        // Room grows with what arrives, not with what the stream claims.
        FUZZ_CHECK(text.GetCapacity() <= 2 * static_cast<int64>(size) + 70000);
        if (error != VE_OK) {
            FUZZ_CHECK(stream.GetLastError() != VE_OK || error == VE_STRING_ALLOC_FAILED);
            break;
        }
        FUZZ_CHECK(stream.GetPos() > before);
        CheckRoundTrip(text, bigEndian);
        if (stream.GetPos() >= static_cast<int64>(size))
            break;
    }
}

void CheckDecoder(const uint8_t* data, size_t size, CharSet charSet)
{
    VString decoded;
    decoded.FromBlock(data, size, charSet);
    CheckWellFormed(decoded);
    const std::string utf8 = to_string(decoded);
    VString again;
    again.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
    // Decoded text has no lone surrogates, so it survives UTF-8.
    FUZZ_CHECK(again.EqualToStringRaw(decoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool bigEndian : {false, true}) {
        VString plain;
        ReadAll(data, size, bigEndian, plain);
        VStr<15> small(kSeed);
        ReadAll(data, size, bigEndian, small);
    }
    CheckDecoder(data, size, VTC_UTF_8);
    CheckDecoder(data, size, VTC_UTF_32_BIGENDIAN);
    VTask::FlushErrors();
    return 0;
}
