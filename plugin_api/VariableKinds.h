#pragma once
// What the layer knows of the value kinds: which are arrays and how large
// their elements are. Private to the layer.

#include "plugin_api/PluginTypes.h"

namespace pa_detail {

inline bool IsArrayKind(int32_t kind)
{
    switch (kind) {
        case eVK_ArrayOfArray:
        case eVK_ArrayReal:
        case eVK_ArrayInteger:
        case eVK_ArrayLongint:
        case eVK_ArrayDate:
        case eVK_ArrayPicture:
        case eVK_ArrayPointer:
        case eVK_ArrayBoolean:
        case eVK_ArrayBlob:
        case eVK_ArrayTime:
        case eVK_ArrayText:
        case eVK_ArrayObject: return true;
        default: return false;
    }
}

// Bytes of one element; booleans are bits and answer 0 here.
inline int64_t ElementSize(int32_t kind)
{
    switch (kind) {
        case eVK_ArrayOfArray: return 16;
        case eVK_ArrayReal: return 8;
        case eVK_ArrayInteger: return 2;
        case eVK_ArrayLongint: return 4;
        case eVK_ArrayDate: return 6;
        case eVK_ArrayPicture: return 8;
        case eVK_ArrayPointer: return 42;
        case eVK_ArrayBlob: return 12;
        case eVK_ArrayTime: return 4;
        case eVK_ArrayText: return 20;
        case eVK_ArrayObject: return 8;
        default: return 0;
    }
}

// Bytes of the data of an array of count elements (element 0 included),
// computed wide so no count overflows it.
inline int64_t ArrayBytes(int32_t kind, int64_t count)
{
    if (kind == eVK_ArrayBoolean)
        return (count + 8) / 8;
    return (count + 1) * ElementSize(kind);
}

}  // namespace pa_detail
