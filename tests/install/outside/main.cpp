// A program on the installed toolbox: starts the process object, writes back
// the JSON text it reads, and reads a value bag from XML (through xerces-c).
// Prints one line for each, which the install test compares.

#include <cstdio>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/VXMLParser.h"
#include "toolbox/xml/ValueBagXML.h"

int main(int argc, char** argv)
{
    using namespace vemo;
    sProcessCommandLineArgc = argc;
    sProcessCommandLineArgv = argv;
    VProcess process;
    if (!process.Init(0)) {
        std::printf("The toolbox did not start.\n");
        return 1;
    }

    VJSONValue value;
    VString json;
    // Written back with strings and names quoted (0x1).
    if (VJSONImporter::ParseString(VString(R"({"name": "v\u00e9mo", "list": [1, 2.5, true, null]})"), value, 0) != VE_OK ||
        value.Stringify(json, 0x1) != VE_OK) {
        std::printf("The JSON text did not go through.\n");
        return 1;
    }
    std::printf("json %s\n", to_string(json).c_str());

    VXMLParser::Init();
    VRefPtr<VValueBag> bag(new VValueBag());
    int32 size = 0;
    const bool loaded =
        LoadBagFromXML(VString(R"(<bag size="3"/>)"), VString("bag"), *bag, 0) == VE_OK && bag->GetLong("size", size);
    bag.Clear();
    VXMLParser::DeInit();
    if (!loaded) {
        std::printf("The bag did not load.\n");
        return 1;
    }
    std::printf("bag size %d\n", static_cast<int>(size));
    return 0;
}
