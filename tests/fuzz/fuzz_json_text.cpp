// Parses arbitrary text as JSON (leniently, then strictly), writes what was
// read and parses the written text back: it must parse strictly and give a
// value deep-equal to the first, numbers compared at the writer's 14
// significant digits (NaN and infinities come back as null). The bytes are
// read once as UTF-8 and once as UTF-16
// code units, so unpaired surrogates and raw control units get in too.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONWriter.h"
#include "toolbox/values/VReal.h"

namespace {

using namespace vemo;

// Deep equality with numbers compared through their written text.
bool SameValue(const VJSONValue& a, const VJSONValue& b)
{
    // NaN and infinities are written as null.
    if (a.IsNumber() && !std::isfinite(a.GetNumber()))
        return b.IsNull();
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
        case JSON_number: {
            // The same number may be spelt two ways: 7.4888888288889e+14
            // for a value with a fraction, 748888882888890 once it reads
            // back integral. Compare the numbers the texts stand for.
            VString ta, tb;
            VReal::RealToJSONString(a.GetNumber(), ta);
            VReal::RealToJSONString(b.GetNumber(), tb);
            return std::strtod(to_string(ta).c_str(), nullptr) == std::strtod(to_string(tb).c_str(), nullptr);
        }
        case JSON_string: return VString(a.GetInlineString()).EqualToStringRaw(VString(b.GetInlineString()));
        case JSON_array: {
            const VJSONArray* x = a.GetArray();
            const VJSONArray* y = b.GetArray();
            if (x->GetCount() != y->GetCount())
                return false;
            for (size_t i = 0; i < x->GetCount(); ++i) {
                if (!SameValue(x->GetAt(i), y->GetAt(i)))
                    return false;
            }
            return true;
        }
        case JSON_object: {
            const VJSONObject* x = a.GetObject();
            const VJSONObject* y = b.GetObject();
            if (x->GetOwnPropertyCount() != y->GetOwnPropertyCount())
                return false;
            for (VJSONPropertyConstOrderedIterator it(x, 3); it.IsValid(); ++it) {
                if (!y->HasOwnProperty(it.GetName()) || !SameValue(it.GetValue(), y->GetProperty(it.GetName())))
                    return false;
            }
            return true;
        }
        default: return true;
    }
}

void RoundTrip(const VString& text)
{
    for (const uint32 options : {0u, 0x2u, 0x8u | 0xC0u}) {
        VJSONValue value;
        if (VJSONImporter::ParseString(text, value, options) != VE_OK)
            continue;
        if (value.IsUndefined())
            continue;
        VString written;
        VJSONWriter writer(0x1);
        if (writer.StringifyValue(value, written) != VE_OK)
            continue;  // deeper than the writer goes
        if (value.IsDate())
            continue;  // a date's text reads back as a string
        VJSONValue again;
        FUZZ_CHECK(VJSONImporter::ParseString(written, again, 0x3) == VE_OK);
        // Dates inside containers come back as strings: compare without them.
        if ((options & 0xC0) == 0)
            FUZZ_CHECK(SameValue(value, again));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StErrorContextInstaller quiet(false, true);
    RoundTrip(VString(data, size, VTC_UTF_8));
    std::vector<UniChar> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(UniChar));
    RoundTrip(VString(units.data(), static_cast<int32>(units.size())));
    return 0;
}
