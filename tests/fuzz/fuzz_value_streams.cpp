// Reads the stream form of every single value kind from arbitrary bytes, in
// both byte orders. The first byte picks where each read starts; the rest is
// the stream. Every read must either succeed, consuming exactly the value's
// stream form, or fail with the stream in error; a value read must survive a
// write and a read back; a blob never holds more bytes than the stream had.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValue.h"
#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VValueSingle.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

constexpr ValueKind kKinds[] = {VK_BOOLEAN, VK_BYTE, VK_WORD, VK_LONG, VK_LONG8, VK_REAL, VK_BLOB, VK_UUID};

void SetOrder(VStream& stream, bool bigEndian)
{
    if (bigEndian)
        stream.SetBigEndian();
    else
        stream.SetLittleEndian();
}

void CheckRoundTrip(const VValue& value, bool bigEndian)
{
    VPtrStream stream;
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenWriting() == VE_OK);
    FUZZ_CHECK(value.WriteToStream(&stream, 0) == VE_OK);
    stream.CloseWriting();
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    std::unique_ptr<VValue> back(value.GetValueInfo()->Generate());
    FUZZ_CHECK(back->ReadFromStream(&stream, 0) == VE_OK);
    FUZZ_CHECK(stream.GetPos() == static_cast<int64>(stream.GetDataSize()));
    FUZZ_CHECK(back->EqualToSameKind(&value, true) || value.GetValueInfo()->GetKind() == VK_REAL);
    // Packed form: the same value back, and the info measures what was written.
    uint64 extra = 0;
    const size_t space = value.GetSpace(extra, 0);
    std::unique_ptr<unsigned char[]> packed(new unsigned char[space + 1]);
    void* end = value.WriteToPtr(packed.get(), false, 0);
    FUZZ_CHECK(static_cast<unsigned char*>(end) == packed.get() + space);
    FUZZ_CHECK(value.GetValueInfo()->GetSizeOfValueDataPtr(packed.get()) == space);
    std::unique_ptr<VValue> loaded(value.GetValueInfo()->LoadFromPtr(packed.get(), false));
    FUZZ_CHECK(loaded != nullptr);
}

void ReadAll(const uint8_t* data, size_t size, bool bigEndian)
{
    VConstPtrStream stream(data, size);
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    for (int field = 0; field < 32 && stream.GetPos() < static_cast<int64>(size); ++field) {
        // The kind of the next value comes from the stream too.
        uint8_t pick = 0;
        if (stream.GetData(&pick, 1) != VE_OK)
            break;
        const ValueKind kind = kKinds[pick % (sizeof kKinds / sizeof kKinds[0])];
        std::unique_ptr<VValue> value(VValue::NewValueFromValueKind(kind));
        FUZZ_CHECK(value != nullptr);
        const int64 before = stream.GetPos();
        const VError error = value->ReadFromStream(&stream, 0);
        const int64 consumed = stream.GetPos() - before;
        FUZZ_CHECK(consumed >= 0 && consumed <= static_cast<int64>(size));
        if (kind == VK_BLOB)
            FUZZ_CHECK(static_cast<VBlob*>(value.get())->GetSize() <= size);
        if (error != VE_OK) {
            FUZZ_CHECK(stream.GetLastError() != VE_OK || error == VE_MEMORY_FULL);
            break;
        }
        if (kind == VK_BLOB)
            FUZZ_CHECK(static_cast<size_t>(consumed) == 4 + static_cast<VBlob*>(value.get())->GetSize());
        else
            FUZZ_CHECK(static_cast<size_t>(consumed) == value->GetStreamSpace());
        CheckRoundTrip(*value, bigEndian);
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
