// Parses arbitrary bytes as XML into a bag, with and without namespace
// processing. A parse either succeeds or pushes an error; a bag that was
// read is written in the XML stream form and that form must read back.

#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ValueBagXML.h"
#include "toolbox/xml/VXMLBagHandler_UniqueElement.h"
#include "toolbox/xml/VXMLParser.h"

namespace {

using namespace vemo;

void ReadBack(const VValueBag& bag)
{
    VPtrStream out;
    FUZZ_CHECK(out.OpenWriting() == VE_OK);
    FUZZ_CHECK(WriteBagToStreamInXML(bag, &out) == VE_OK);
    out.CloseWriting();
    VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
    FUZZ_CHECK(in.OpenReading() == VE_OK);
    auto* again = new VValueBag();
    FUZZ_CHECK(ReadBagFromStreamInXML(*again, &in) == VE_OK);
    again->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VXMLParser::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const uint32 options : {uint32{0}, uint32{XML_ProcessNamespaces}}) {
        StErrorContextInstaller errors(true, true);
        auto* bag = new VValueBag();
        auto* handler = new VXMLBagHandler_UniqueElement(bag, VString());
        VXMLParser parser;
        const bool parsed = parser.Parse(data, size, handler, options);
        handler->Release();
        FUZZ_CHECK(parsed == (errors.GetLastError() == VE_OK));
        if (parsed)
            ReadBack(*bag);
        bag->Release();
    }
    return 0;
}
