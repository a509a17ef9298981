// Reads the 'VBAG' stream form of a bag from arbitrary bytes, in both byte
// orders. A read either succeeds, or fails leaving the stream in error or
// reporting malformed data; a bag read survives its text forms, a write and a
// read back that give the same bag and the same bytes again. The old form is
// read from the same bytes.

#include <cstdint>
#include <string>

#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using namespace vemo;

void SetOrder(VStream& stream, bool bigEndian)
{
    if (bigEndian)
        stream.SetBigEndian();
    else
        stream.SetLittleEndian();
}

std::string Write(const VValueBag& bag, bool bigEndian)
{
    VPtrStream stream;
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenWriting() == VE_OK);
    FUZZ_CHECK(bag.WriteToStream(&stream, 0) == VE_OK);
    stream.CloseWriting();
    return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

VError Read(const void* data, size_t size, bool bigEndian, VValueBag& bag)
{
    VConstPtrStream stream(data, size);
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    const VError error = bag.ReadFromStream(&stream, 0);
    FUZZ_CHECK(stream.GetPos() >= 0 && stream.GetPos() <= static_cast<int64>(size));
    if (error != VE_OK)
        FUZZ_CHECK(stream.GetLastError() != VE_OK || error == VE_STREAM_BAD_SIGNATURE ||
                   error == VE_STREAM_BAD_VERSION || error == VE_MEMORY_FULL);
    return error;
}

void ReadOne(const uint8_t* data, size_t size, bool bigEndian)
{
    VValueBag* bag = new VValueBag();
    if (Read(data, size, bigEndian, *bag) == VE_OK) {
        VString text;
        FUZZ_CHECK(bag->GetJSONString(text, 8) == VE_OK);
        VString xml;
        bag->DumpXML(xml, "bag", true);

        const std::string bytes = Write(*bag, bigEndian);
        VValueBag* back = new VValueBag();
        FUZZ_CHECK(Read(bytes.data(), bytes.size(), bigEndian, *back) == VE_OK);
        VString backText;
        FUZZ_CHECK(back->GetJSONString(backText, 8) == VE_OK);
        FUZZ_CHECK(backText.EqualToStringRaw(text));
        FUZZ_CHECK(Write(*back, bigEndian) == bytes);
        back->Release();
    }
    // A failed read leaves a usable bag.
    bag->SetLong("after", 1);
    bag->Release();

    // The old form reads what it can.
    VValueBag* old = new VValueBag();
    VConstPtrStream stream(data, size);
    SetOrder(stream, bigEndian);
    FUZZ_CHECK(stream.OpenReading() == VE_OK);
    old->_ReadFromStream_v1(&stream);
    VString text;
    FUZZ_CHECK(old->GetJSONString(text, 0) == VE_OK);
    old->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadOne(data, size, false);
    ReadOne(data, size, true);
    VTask::FlushErrors();
    return 0;
}
