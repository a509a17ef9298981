/*
 * Hands out array elements or object property names one by one. The constructor settles the
 * source: a native iterator from the object's implementation, a copied list of names, or an index
 * range in the array. NextValue asks those sources in that order and moves a cursor on.
 */
#include "toolbox/json/VJSONIter.h"

#include <algorithm>

#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONUser.h"

namespace vemo {

VJSONIter::VJSONIter(const VJSONObject* object, int32 start, int32 end, bool flag)
{
    if (object == nullptr)
        return;
    fContainer = VJSONValue(const_cast<VJSONObject*>(object));
    if (const IJSONObject* implementation = object->GetImplementation()) {
        fNative = implementation->IJSON_MakeIterator(object, static_cast<uint64>(start), static_cast<uint64>(end), flag);
        if (fNative != nullptr)
            return;
    }
    // The names are copied here, so properties added or removed later do not change the walk.
    for (VJSONPropertyConstOrderedIterator it(object, 0); it.IsValid(); ++it)
        fNames.push_back(it.GetName());
}

VJSONIter::VJSONIter(const VJSONArray* array, int32 start, int32 end, bool toEnd)
{
    if (array == nullptr)
        return;
    fContainer = VJSONValue(const_cast<VJSONArray*>(array));
    const int64 count = static_cast<int64>(array->GetCount());
    int64 first = start;
    // With 5 elements a start of -2 becomes 3, and -9 becomes 0.
    if (first < 0)
        first = std::max<int64>(count + first, 0);
    int64 last = end;
    if (toEnd) {
        last = count;
    } else {
        if (last < 0)
            last = count + last;
        last = std::min(last, count);
    }
    fIndex = static_cast<int32>(std::min<int64>(first, INT32_MAX));
    // An end before the front stays negative, which makes an empty walk: 3 elements and end -5
    // give -2.
    fEnd = static_cast<int32>(std::clamp<int64>(last, INT32_MIN, INT32_MAX));
}

VJSONIter::~VJSONIter()
{
    if (fNative != nullptr)
        fNative->Release();
}

bool VJSONIter::NextValue(VJSONValue& out)
{
    out.SetUndefined();
    if (fNative != nullptr)
        return fNative->Next(out);
    if (const VJSONArray* array = fContainer.GetArray()) {
        VJSONUser user(array, false);  // a shared array does not change under the read
        // The count is read again at each step, since the array may have shrunk since
        // construction.
        if (fIndex < fEnd && static_cast<size_t>(fIndex) < array->GetCount()) {
            out = array->GetAt(static_cast<size_t>(fIndex));
            ++fIndex;
            return true;
        }
        return false;
    }
    if (fCursor < fNames.size()) {
        out = VJSONValue(fNames[fCursor]);
        ++fCursor;
        return true;
    }
    return false;
}

}  // namespace vemo
