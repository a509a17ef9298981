#pragma once
// The parsed JSON values of files, by the file's POSIX path. Paths are
// compared exactly, unless the file lies on a volume that ignores case:
// there two paths that differ only in case share one entry (FilePathKey.h).
// Shared by the pointer resolvers of one run and of the documents they
// reach, so each file is parsed at most once per cache.

#include <map>

#include "toolbox/files/FilePathKey.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VFilePath;

class VJSONFileCache : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VJSONFileCache() = default;
    VJSONFileCache(const VJSONFileCache&) = delete;
    VJSONFileCache& operator=(const VJSONFileCache&) = delete;

    // The cached value, or undefined (with a fresh stamp).
    VJSONValue GetValue(const VFilePath& path) const;
    // An undefined value removes the entry.
    void SetValue(const VFilePath& path, const VJSONValue& value);

protected:
    ~VJSONFileCache() override = default;

private:
    std::map<FilePathKey, VJSONValue, FilePathKeyLess> fValues;
};

}  // namespace vemo
