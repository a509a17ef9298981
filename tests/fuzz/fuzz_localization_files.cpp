// Reads arbitrary bytes as a "strings" file and as an XLIFF file into a
// localization manager. Both reads succeed (the content is always there),
// whatever the bytes hold; a parse error only goes to the error context.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VXMLParser.h"

namespace {

using namespace vemo;

VLocalizationManager* gManager = nullptr;

void ReadOnce(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // An input's errors end here: kept, they would pile up on the main task
    // for the whole run.
    StErrorContextInstaller dropped(false, true);
    StErrorContextInstaller errors(true, true);
    test::MemoryFile strings("/fuzz/Localizable.strings", bytes);
    FUZZ_CHECK(gManager->LoadFile(&strings, false) == VE_OK);
    test::MemoryFile xliff("/fuzz/Localizable.xlf", bytes);
    FUZZ_CHECK(gManager->AnalyzeXLIFFFile(&xliff, true) == VE_OK);
    std::vector<VString> texts;
    gManager->LocalizeGroupOfStringsWithAStrSharpID(1, texts);
    gManager->ClearLocalizations();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are kept by the calling task once a process object exists: its
    // start-up makes the task manager with this thread as the main task.
    // It lasts for the whole run.
    static VProcess* process = new VProcess();
    process->Init(0);
    VXMLParser::Init();
    gManager = new VLocalizationManager(3084);
    // What the library and the toolbox make once per process is made here,
    // so that the leak checks of the inputs do not see it.
    const char* warmUp[] = {
        ("<xliff><file target-language=\"fr-CA\"><body><group id=\"1\" restype=\"x\"><trans-unit id=\"1\" "
         "resname=\"a\"><source>s</source><target>t<g>u</g></target></trans-unit></group></body></file></xliff>"),
        "\"a\" = \"b\";\n/* c */\n", "<r"};
    for (const char* text : warmUp)
        ReadOnce(reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadOnce(data, size);
    return 0;
}

// The first parses make caches of xerces-c that outlive an input, so
// libFuzzer runs full leak checks; those list the two blocks the process
// memory manager makes before main, and the manager that lives for the run.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vemo::VCppMemMgr::VCppMemMgr\n"
           "leak:vemo::VCppMemMgr::_ChooseAllocator\n"
           "leak:LLVMFuzzerInitialize\n";
}
