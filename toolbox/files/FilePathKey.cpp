/*
 * Orders cache keys so that exact and case-ignoring paths can share one map, and finds out which
 * kind a path needs.
 */
#include "toolbox/files/FilePathKey.h"

#include "platform/VolumeCase.h"
#include "toolbox/files/VFilePath.h"

namespace vemo {

bool FilePathKeyLess::operator()(const FilePathKey& a, const FilePathKey& b) const
{
    // Separating the kinds first keeps the order consistent, because each comparison rule then
    // applies only within its own group.
    if (a.fIgnoresCase != b.fIgnoresCase)
        return b.fIgnoresCase;  // the exact keys first
    if (a.fIgnoresCase)
        return a.fText.CompareToString(b.fText, false) == CR_SMALLER;
    return a.fText.CompareToStringRaw(b.fText) == CR_SMALLER;
}

bool FolderOfPathIgnoresCase(const VFilePath& path)
{
    VFilePath folder;
    if (path.IsFolder())
        folder = path;
    else if (!path.GetFolder(folder))
        return false;
    VString posix;
    folder.GetPosixPath(posix);
    return platform::FolderIgnoresCase(to_string(posix).c_str());
}

}  // namespace vemo
