#pragma once
// A path as the key of a cache of files. Paths compare code unit by code
// unit, as this machine's volumes compare names, unless the path lies on a
// volume that says it ignores case (FAT, exFAT, NTFS, SMB, a case-folding
// folder): there they compare as the toolbox compares texts without case,
// case and diacritics ignored. The two kinds never match each other, so a
// lookup tries the exact key first, then the folded one (FindFilePath).

#include "toolbox/foundation/VString.h"

namespace vemo {

class VFilePath;

struct FilePathKey {
    VString fText;
    bool fIgnoresCase = false;
};

struct FilePathKeyLess {
    bool operator()(const FilePathKey& a, const FilePathKey& b) const;
};

// Whether the folder of the path (a folder path itself) lies where names are
// compared without case; false when it cannot be examined.
bool FolderOfPathIgnoresCase(const VFilePath& path);

// The key of a path's text (its native or POSIX text, as the cache chooses).
inline FilePathKey MakeFilePathKey(const VString& text, const VFilePath& path)
{
    return FilePathKey{text, FolderOfPathIgnoresCase(path)};
}

// The entry of the text in a map keyed by FilePathKey: the exact one, else
// one of a volume that ignores case.
template <class Map>
auto FindFilePath(Map& map, const VString& text)
{
    auto found = map.find(FilePathKey{text, false});
    if (found == map.end())
        found = map.find(FilePathKey{text, true});
    return found;
}

}  // namespace vemo
