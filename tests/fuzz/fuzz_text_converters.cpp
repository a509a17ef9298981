// Feeds arbitrary bytes to the UTF-8 decoder, the UTF-8 detector and the
// character-set guesser. The decoder must read and write within its bounds,
// produce only well-formed UTF-16 that encodes back to well-formed UTF-8,
// agree with the detector on well-formed input, and give the same text when
// the input comes in two pieces.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolbox/foundation/VBuiltInConverters.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/tasks/VTask.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

bool WellFormedUTF16(const UniChar* units, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Decodes all the bytes in calls of at most `room` units, carrying a cut
// character over to the next call.
std::vector<UniChar> DecodeInPieces(VToUnicodeConverter& decoder, const uint8_t* data, size_t size, int32 room,
                                    size_t* unread)
{
    std::vector<UniChar> text;
    std::vector<UniChar> buffer(static_cast<size_t>(room) + 1, 0xBEEF);
    size_t at = 0;
    while (at < size) {
        size_t read = 0;
        int32 written = 0;
        decoder.Convert(data + at, size - at, &read, buffer.data(), room, &written);
        FUZZ_CHECK(read <= size - at);
        FUZZ_CHECK(written >= 0 && written <= room);
        FUZZ_CHECK(buffer[static_cast<size_t>(room)] == 0xBEEF);  // nothing past the room
        text.insert(text.end(), buffer.begin(), buffer.begin() + written);
        if (read == 0)
            break;
        at += read;
    }
    *unread = size - at;
    // Only a character cut by the end stays unread: at most 3 bytes.
    FUZZ_CHECK(*unread <= 3);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VToUnicodeConverter_UTF8 decoder;
    VFromUnicodeConverter_UTF8 encoder;

    size_t unread = 0;
    const std::vector<UniChar> whole = DecodeInPieces(decoder, data, size, static_cast<int32>(size + 1), &unread);
    FUZZ_CHECK(WellFormedUTF16(whole.data(), whole.size()));
    // Small rooms give the same text.
    // (Two units are the least room: a surrogate pair comes whole.)
    for (const int32 room : {2, 3, 7}) {
        size_t unreadSmall = 0;
        FUZZ_CHECK(DecodeInPieces(decoder, data, size, room, &unreadSmall) == whole);
        FUZZ_CHECK(unreadSmall == unread);
    }

    // Well-formed input decodes without loss and encodes back to itself.
    const bool utf8 = VTextConverters::DetectUTF8(data, static_cast<int32>(size));
    std::vector<uint8_t> back(whole.size() * 3 + 4);
    int32 unitsRead = 0;
    size_t bytesWritten = 0;
    encoder.Convert(whole.data(), static_cast<int32>(whole.size()), &unitsRead, back.data(), back.size(),
                    &bytesWritten);
    FUZZ_CHECK(unitsRead == static_cast<int32>(whole.size()));
    FUZZ_CHECK(VTextConverters::DetectUTF8(back.data(), static_cast<int32>(bytesWritten)));
    if (utf8) {
        FUZZ_CHECK(unread == 0);
        FUZZ_CHECK(bytesWritten == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
    }

    // The string's whole-block decoding gives the same text plus, for a cut
    // character at the end, replacement characters.
    VString text;
    text.FromBlock(data, size, VTC_UTF_8);
    FUZZ_CHECK(static_cast<size_t>(text.GetLength()) >= whole.size());
    FUZZ_CHECK(whole.empty() || std::memcmp(text.GetCPointer(), whole.data(), whole.size() * sizeof(UniChar)) == 0);
    FUZZ_CHECK(WellFormedUTF16(text.GetCPointer(), static_cast<size_t>(text.GetLength())));

    // The guesser never reads past the bytes and gives a known guess.
    for (const CharSet current : {VTC_ISO_8859_1, VTC_UTF_16, VTC_UTF_16_BIGENDIAN}) {
        for (const bool tryUTF8 : {false, true}) {
            CharSet charSet = current;
            const bool guessed =
                VTextConverters::GuessCharsetWithNoBom(data, static_cast<int32>(size), &charSet, tryUTF8);
            if (!guessed)
                FUZZ_CHECK(charSet == current);
            else
                FUZZ_CHECK(charSet == VTC_UTF_8 || charSet == VTC_UTF_16 || charSet == VTC_UTF_16_BIGENDIAN);
            if (tryUTF8 && utf8 && size > 0)
                FUZZ_CHECK(guessed && charSet == VTC_UTF_8);
        }
    }
    size_t bom = 0;
    CharSet bomSet = VTC_UNKNOWN;
    if (VTextConverters::ParseBOM(data, size, &bom, &bomSet))
        FUZZ_CHECK(bom >= 2 && bom <= size);
    VTask::FlushErrors();
    return 0;
}
