#pragma once
// A JSON reader over a text that fills value bags.
//
// Scalar properties become attributes (strings as VString, true and false as
// VBoolean, whole numbers as VLong8, other numbers as VReal; nulls are left
// out), object properties child elements carrying "____objectunic" = true,
// array properties element lists (object items as child bags, scalar items as
// bags holding the one attribute "____FakeArrayElement"); "__CDATA" becomes
// the text content "<>".
//
// The text is parsed by VJSONValue::ParseFromString; the reader's options are
// kept but no option changes the reading yet.

#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONValue;
class VValueBag;

class VJSONImporter {
public:
    VJSONImporter(const VString& text, uint32 options);
    ~VJSONImporter();
    VJSONImporter(const VJSONImporter&) = delete;
    VJSONImporter& operator=(const VJSONImporter&) = delete;

    // Parses the text, which must be one JSON object, into the bag: the
    // parser's error, vemo 3 for a value that is no object, else 0.
    VError JSONObjectToBag(VValueBag& bag);

    // The same from a parsed value.
    static VError JSONValueToBag(const VJSONValue& value, VValueBag& bag);

private:
    VString fText;
    [[maybe_unused]] uint32 fOptions;  // no option changes the reading yet
};

}  // namespace vemo
