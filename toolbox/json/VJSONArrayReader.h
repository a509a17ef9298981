#pragma once
// Reads the strings and bare words of a flat JSON array as texts, without a
// value graph: from the first "[" to its matching "]", every string or bare
// word is an element (the names and scalars of an object inside count too),
// and an array inside is passed over whole. A text that holds no complete
// array stores vemo 550 and gives no elements.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONArrayReader : public VObject {
public:
    VJSONArrayReader() = default;
    explicit VJSONArrayReader(const VString& text) { FromJSONString(text); }

    // Answers the element count.
    int32 FromJSONString(const VString& text);
    int32 GetCountOfElements(VError* outError = nullptr) const;

    // Into the caller's arrays, which hold the element count; each answers
    // the stored error and writes nothing when there is one or the pointer
    // is null.
    VError ToArrayShort(int16* out) const;
    VError ToArrayLong(int32* out) const;
    VError ToArrayReal(double* out) const;
    VError ToArrayBool(uint8* out) const;  // 1 for "true" (case ignored)
    // Replaces (or, with `append`, extends) the vector when there is no error;
    // without `append` the vector is cleared in any case.
    VError ToArrayString(std::vector<VString>& out, bool append) const;

private:
    VError fError = VE_OK;
    std::vector<VString> fElements;
    int32 fCount = 0;
};

}  // namespace vemo
