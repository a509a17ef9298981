/*
 * Looks up, stores and removes parsed values by the path's POSIX text; both methods search with
 * FindFilePath, and only storing builds a full key from text and path.
 */
#include "toolbox/json/VJSONFileCache.h"

#include "toolbox/files/VFilePath.h"

namespace vemo {

VJSONValue VJSONFileCache::GetValue(const VFilePath& path) const
{
    VString key;
    path.GetPosixPath(key);
    const auto found = FindFilePath(fValues, key);
    if (found == fValues.end())
        return VJSONValue(JSON_undefined);
    return found->second;
}

void VJSONFileCache::SetValue(const VFilePath& path, const VJSONValue& value)
{
    VString key;
    path.GetPosixPath(key);
    if (value.IsUndefined()) {
        if (const auto found = FindFilePath(fValues, key); found != fValues.end())
            fValues.erase(found);
    } else {
        // A second value for the same file replaces the first.
        fValues.insert_or_assign(MakeFilePathKey(key, path), value);
    }
}

}  // namespace vemo
