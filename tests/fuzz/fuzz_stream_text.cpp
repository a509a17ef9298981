// Reads text and values from arbitrary bytes through the stream, in every
// character set of the table. The first byte picks the set (the Unicode
// forms are read every time too), the second the options of the line reads
// (kept terminators, a terminator of the caller's, the byte order); the rest
// is the stream.
//
// Every read must move forward or end the data, never read past it, and
// leave well-formed text; a line must come back the same after a write and a
// read in UTF-16; values read until the stream says no more.

#include <cstdint>
#include <memory>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VValue.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

void CheckWellFormed(const VString& text)
{
    FUZZ_CHECK(text.GetLength() >= 0);
    FUZZ_CHECK(text.GetLength() <= text.GetCapacity());
    FUZZ_CHECK(text.GetCPointer()[text.GetLength()] == 0);
}

// The sets of the character-set table, each once.
const std::vector<CharSet>& AllSets()
{
    static const std::vector<CharSet> sets = [] {
        std::vector<CharSet> found;
        for (const VCharSetNameEntry* row = VTextConverters::GetCharSetTable(); row->fName != nullptr; ++row) {
            if (found.empty() || found.back() != row->fCharSet)
                found.push_back(row->fCharSet);
        }
        return found;
    }();
    return sets;
}

// A line survives being written in UTF-16 and read again (UTF-16 keeps
// every code unit as it is).
void CheckLineRoundTrip(const VString& line, bool keep, const uint16* terminator)
{
    VPtrStream stream;
    stream.SetCharSet(VTC_UTF_16);
    stream.SetCarriageReturnMode(eCRM_NATIVE);
    FUZZ_CHECK(stream.OpenWriting() == VE_OK);
    FUZZ_CHECK(stream.PutText(line) == VE_OK);
    stream.CloseWriting();
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    VString back;
    const VError error = stream.GetTextLine(back, keep, terminator);
    FUZZ_CHECK(error == VE_OK || (error == VE_STREAM_EOF && line.IsEmpty()));
    // A kept end of line comes back as a CR; one added at the end of the
    // data is added once more.
    if (!keep)
        FUZZ_CHECK(back.EqualToStringRaw(line));
}

void ReadLines(const uint8_t* data, size_t size, CharSet charSet, uint8 options)
{
    const bool keep = (options & 1) != 0;
    const uint16 given = (options & 2) != 0 ? static_cast<uint16>(options >> 4 | '0') : 0;
    const uint16* terminator = (options & 2) != 0 ? &given : nullptr;
    VConstPtrStream stream(data, size);
    stream.SetCharSet(charSet);
    if ((options & 4) != 0)
        stream.SetBigEndian();
    if (stream.OpenReading() != VE_OK)
        return;  // a set that nothing converts
    VString line;
    for (size_t calls = 0;; ++calls) {
        FUZZ_CHECK(calls <= size + 1);
        const int64 before = stream.GetPos();
        const VError error = stream.GetTextLine(line, keep, terminator);
        CheckWellFormed(line);
        FUZZ_CHECK(stream.GetPos() <= static_cast<int64>(size));
        if (error != VE_OK) {
            FUZZ_CHECK(error == VE_STREAM_EOF);
            FUZZ_CHECK(before == static_cast<int64>(size) || stream.GetPos() == static_cast<int64>(size));
            break;
        }
        FUZZ_CHECK(stream.GetPos() > before);
        // No more than two code units a byte, and the kept terminator.
        FUZZ_CHECK(line.GetLength() <= 2 * (stream.GetPos() - before) + 1);
        // UTF-7 can also spell a CR or LF in base 64; only the plain bytes
        // end its lines.
        if (terminator == nullptr && !keep && charSet != VTC_UTF_7) {
            for (int32 i = 0; i < line.GetLength(); ++i)
                FUZZ_CHECK(line.GetCPointer()[i] != 10 && line.GetCPointer()[i] != 13);
        }
        if (charSet == VTC_UTF_16 || charSet == VTC_UTF_8)
            CheckLineRoundTrip(line, keep, terminator);
    }
    stream.CloseReading();

    // Tab lines read the same data to its end.
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    VArrayString fields;
    for (size_t calls = 0; calls <= size + 1; ++calls) {
        const VError error = stream.GetTTRLine(fields);
        FUZZ_CHECK(fields.GetCount() >= 1);
        if (error != VE_OK)
            break;
    }
    FUZZ_CHECK(stream.GetPos() == static_cast<int64>(size));
    stream.CloseReading();
}

void ReadTexts(const uint8_t* data, size_t size, CharSet charSet, uint8 options)
{
    VConstPtrStream stream(data, size);
    stream.SetCharSet(charSet);
    if (stream.OpenReading() != VE_OK)
        return;
    // Counted texts until the stream stops: each takes at most its count
    // (a few units more when a last character may be kept whole).
    const bool acceptMore = (options & 8) != 0;
    VString text;
    for (size_t calls = 0; calls <= size + 1; ++calls) {
        const int32 count = 1 + static_cast<int32>((calls + options) % 7);
        const int32 length = text.GetLength();
        const int64 before = stream.GetPos();
        const VError error = stream.GetText(text, count, acceptMore);
        CheckWellFormed(text);
        FUZZ_CHECK(text.GetLength() - length <= count + (acceptMore ? 4 : 0));
        FUZZ_CHECK(stream.GetPos() >= before && stream.GetPos() <= static_cast<int64>(size));
        if (error != VE_OK)
            break;
        FUZZ_CHECK(text.GetLength() - length >= count);
    }
    stream.CloseReading();

    // The whole text, after the set is guessed from the leading bytes.
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    bool mark = false;
    if (stream.GuessCharSetFromLeadingBytes(charSet, (options & 16) != 0, &mark) == VE_OK) {
        VString all;
        const VError error = stream.GetText(all);
        CheckWellFormed(all);
        FUZZ_CHECK(error != VE_OK || stream.GetPos() == static_cast<int64>(size));
    }
    stream.CloseReading();
}

void ReadValues(const uint8_t* data, size_t size, bool bigEndian)
{
    VConstPtrStream stream(data, size);
    if (bigEndian)
        stream.SetBigEndian();
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    for (size_t calls = 0; calls <= size; ++calls) {
        const int64 before = stream.GetPos();
        std::unique_ptr<VValue> value(stream.GetValue());
        FUZZ_CHECK(stream.GetPos() <= static_cast<int64>(size));
        if (value == nullptr || stream.GetLastError() != VE_OK)
            break;
        FUZZ_CHECK(stream.GetPos() > before);
    }
    stream.CloseReading();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<CharSet>& sets = AllSets();
    const CharSet chosen = sets[data[0] % sets.size()];
    const uint8 options = data[1];
    data += 2;
    size -= 2;
    for (CharSet charSet : {chosen, VTC_UTF_8, VTC_UTF_16, VTC_UTF_16_BIGENDIAN, VTC_UTF_32_BIGENDIAN}) {
        ReadLines(data, size, charSet, options);
        ReadTexts(data, size, charSet, options);
    }
    ReadValues(data, size, (options & 4) != 0);
    VTask::FlushErrors();
    return 0;
}
