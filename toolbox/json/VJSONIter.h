#pragma once
// Walks the elements of an array, or the property names of an object (as
// string values, in the object's property order), one NextValue at a time.
// The iterator holds a reference to the walked container.
//
// It is a native implementation (IJSONObject) with every operation at its
// default, so a host can hand it around as one; it is reference-counted:
// made with one reference for its creator, gone with the last Release.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONArray;
class VJSONObject;

class VJSONIter : public VObject, public IJSONObject {
public:
    // The values of the native iterator of the object's implementation
    // (IJSON_MakeIterator with start, end and the flag) when it makes one;
    // otherwise the object's property names.
    VJSONIter(const VJSONObject* object, int32 start, int32 end, bool flag);
    // The elements from start to end (excluded): a negative start counts
    // from the end and is then raised to 0; with `toEnd` the end is the
    // element count, otherwise a negative end counts from the end and an
    // end above the count is lowered to it.
    VJSONIter(const VJSONArray* array, int32 start, int32 end, bool toEnd);

    // Sets `out` to undefined, then to the next element or name: false when
    // there is none left.
    bool NextValue(VJSONValue& out);
    VJSONIter(const VJSONIter&) = delete;
    VJSONIter& operator=(const VJSONIter&) = delete;

protected:
    ~VJSONIter() override;

private:
    VJSONValue fContainer;
    std::vector<VString> fNames;
    size_t fCursor = 0;
    int32 fEnd = 0;
    int32 fIndex = 0;
    IJSONNativeIterator* fNative = nullptr;  // one reference, or null
};

}  // namespace vemo
