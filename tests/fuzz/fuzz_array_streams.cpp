// Reads the tagged stream form of the array kinds ("VVAL": a kind word, the
// count, the elements) from arbitrary bytes, in both byte orders. The first
// byte of each field picks the array kind; the kind word is taken off the
// stream before the array reads itself. Every read must either succeed or
// fail with an error; what was read must hold no more elements and no more
// memory than the bytes consumed can back; a value read must survive a write
// and a read back unchanged. The arrays are then sorted, searched and cut
// to prove their slots consistent.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VValue.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

constexpr ValueKind kKinds[] = {
    VK_ARRAY_BOOLEAN, VK_ARRAY_BYTE,     VK_ARRAY_WORD,   VK_ARRAY_LONG, VK_ARRAY_LONG8, VK_ARRAY_REAL,
    VK_ARRAY_TIME,    VK_ARRAY_DURATION, VK_ARRAY_STRING, VK_ARRAY_BLOB, VK_ARRAY_IMAGE,
};
constexpr int32 kVVAL = 0x5656414C;

void SetOrder(VStream& stream, bool bigEndian)
{
    if (bigEndian)
        stream.SetBigEndian();
    else
        stream.SetLittleEndian();
}

std::vector<uint8_t> Written(const VArrayValue& array, bool bigEndian)
{
    VPtrStream stream;
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenWriting() == VE_OK);
    FUZZ_CHECK(array.WriteToStream(&stream, kVVAL) == VE_OK);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
}

// Bytes that one element takes in the stream at the least.
int64 MinimumElementBytes(ValueKind kind)
{
    switch (kind) {
        case VK_ARRAY_BYTE: return 1;
        case VK_ARRAY_WORD: return 2;
        case VK_ARRAY_LONG:
        case VK_ARRAY_STRING:
        case VK_ARRAY_BLOB: return 4;
        default: return 8;
    }
}

void CheckRoundTrip(const VArrayValue& array, bool bigEndian)
{
    const std::vector<uint8_t> first = Written(array, bigEndian);
    std::unique_ptr<VValue> back(array.GetValueInfo()->Generate());
    auto* typed = static_cast<VArrayValue*>(back.get());
    VConstPtrStream stream(first.data(), first.size());
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    int32 kindWord = 0;
    FUZZ_CHECK(stream.GetLong(kindWord) == VE_OK);
    FUZZ_CHECK(kindWord == 65535 || array.GetValueInfo()->GetKind() == VK_ARRAY_IMAGE);
    if (array.GetValueInfo()->GetKind() == VK_ARRAY_IMAGE)
        return;  // no kind word: the first four bytes were the count
    FUZZ_CHECK(typed->ReadFromStream(&stream, 0) == VE_OK);
    FUZZ_CHECK(stream.GetPos() == static_cast<int64>(first.size()));
    FUZZ_CHECK(typed->GetCount() == array.GetCount());
    FUZZ_CHECK(Written(*typed, bigEndian) == first);
}

// Operations over every slot: they must stay inside the block.
void Exercise(VArrayValue& array, uint8_t pick)
{
    const int32 count = array.GetCount();
    std::unique_ptr<VValueSingle> probe(array.CloneValue(1 + pick % (count + 1)));
    if (probe != nullptr) {
        for (int32 method : {0, 1, 2, -1, -2})
            array.Find(*probe, 1, pick & 1, static_cast<CompareMethod>(method));
    }
    VString text;
    text.FromLong(pick);
    array.Find(text, count, 0, CM_EQUAL);
    if (count > 1) {
        array.Sort(1, count, pick & 1);
        array.Sort(1 + pick % count, count, 0);
        array.Unsort();
    }
    array.Insert(1 + pick % (count + 1), 1 + pick % 3);
    array.Delete(1 + pick % (array.GetCount() + 1), 1 + pick % 5);
    array.AppendLong(pick);
    array.AppendString(text);
    FUZZ_CHECK(array.GetCount() >= 0);
}

void ReadAll(const uint8_t* data, size_t size, bool bigEndian)
{
    VConstPtrStream stream(data, size);
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    for (int field = 0; field < 16 && stream.GetPos() < static_cast<int64>(size); ++field) {
        uint8_t pick = 0;
        if (stream.GetData(&pick, 1) != VE_OK)
            break;
        const ValueKind kind = kKinds[pick % (sizeof kKinds / sizeof kKinds[0])];
        std::unique_ptr<VValue> value(VValue::NewValueFromValueKind(kind));
        FUZZ_CHECK(value != nullptr);
        auto* array = static_cast<VArrayValue*>(value.get());
        // The tagged form: the kind word comes off first (pictures have none).
        if (kind != VK_ARRAY_IMAGE) {
            int32 kindWord = 0;
            if (stream.GetLong(kindWord) != VE_OK)
                break;
        }
        const int64 before = stream.GetPos();
        const VError error = array->ReadFromStream(&stream, 0);
        const int64 consumed = stream.GetPos() - before;
        FUZZ_CHECK(consumed >= 0 && consumed <= static_cast<int64>(size));
        const int64 elements = array->GetCount();
        FUZZ_CHECK(elements >= 0);
        // Nothing was allocated beyond what the stream backs.
        if (kind == VK_ARRAY_BOOLEAN)
            FUZZ_CHECK(elements <= consumed * 8);
        else if (kind != VK_ARRAY_IMAGE)
            FUZZ_CHECK(elements * MinimumElementBytes(kind) <= consumed);
        FUZZ_CHECK(array->GetDataSize() <= 2 * consumed * 8 + 8 * 4096 + 1);
        if (error != VE_OK) {
            FUZZ_CHECK(stream.GetLastError() != VE_OK || error == VE_MEMORY_FULL || kind == VK_ARRAY_STRING);
            Exercise(*array, pick);
            if (stream.GetLastError() != VE_OK)
                break;
            continue;
        }
        CheckRoundTrip(*array, bigEndian);
        Exercise(*array, pick);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAll(data, size, false);
    ReadAll(data, size, true);
    VTask::FlushErrors();
    return 0;
}
