// Feeds arbitrary code units to the number readers and the XML and JSON
// text-form decoders, and checks the encoders' output decodes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const VString text(data, size & ~size_t{1}, VTC_UTF_16);
    bool overflow = false;
    (void)text.GetRealCheckOverflow(&overflow);
    (void)text.GetLong8();
    (void)text.GetHexLong();
    (void)text.GetBoolean();
    (void)text.GetOsType();

    VString xml(text);
    xml.TranscodeFromXML();
    VString json;
    json.FromJSONString(text, 0);
    VTask::FlushErrors();

    // Encoded text decodes back to the source (XML replaces what it cannot
    // write, so only texts it keeps are compared).
    VString escaped;
    text.GetJSONString(escaped, 0);
    VString back;
    if (back.FromJSONString(escaped, 0) != VE_OK || !back.EqualToStringRaw(text))
        std::abort();
    VString xmlText;
    text.GetXMLString(xmlText, 0);
    VString xmlBack;
    xmlBack.FromXMLString(xmlText);
    VString again;
    xmlBack.GetXMLString(again, 0);
    if (!again.EqualToStringRaw(xmlText))
        std::abort();
    return 0;
}
