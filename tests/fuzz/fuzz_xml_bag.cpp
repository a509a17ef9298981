// Parses arbitrary bytes as XML into a bag, with and without namespace
// processing. A parse either succeeds or pushes an error; a bag that was
// read is written in the XML stream form and that form must read back.

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VProcess.h"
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

void ParseOnce(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are kept by the calling task once a process object exists: its
    // start-up makes the task manager with this thread as the main task.
    // It lasts for the whole run.
    static VProcess* process = new VProcess();
    process->Init(0);
    VXMLParser::Init();
    // What the library and the toolbox make once per process (transcoders,
    // the thread's error contexts) is made here, so that the leak checks
    // of the inputs do not see it.
    const char* warmUp[] = {"<!DOCTYPE r [<!ENTITY e \"v\"><!ATTLIST r d CDATA \"x\">]><r a=\"1\">&e;<c/></r>",
                            "<x:r xmlns:x=\"urn:x\"><?pi d?></x:r>", "<r>\xC3\x28</r>", "<r"};
    for (const char* text : warmUp)
        ParseOnce(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseOnce(data, size);
    return 0;
}

namespace {

void ParseOnce(const uint8_t* data, size_t size)
{
    // An input's errors end here: kept, they would pile up on the main task
    // for the whole run.
    StErrorContextInstaller dropped(false, true);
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
}

}  // namespace

// The first parses make caches of xerces-c that outlive an input, so
// libFuzzer runs full leak checks; those list the two blocks the process
// memory manager makes before main, which stay until the process ends.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vemo::VCppMemMgr::VCppMemMgr\n"
           "leak:vemo::VCppMemMgr::_ChooseAllocator\n";
}
