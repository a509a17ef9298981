#include "toolbox/files/FileSystemObjectPaths.h"

#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"

namespace vemo::file_system_object {

void GetPlatformPath(const VFilePath& path, const char* posixPath, VString& out, FilePathStyle style)
{
    if (style == FPS_NATIVE)
        out = path.GetPath();
    else if (style == FPS_POSIX)
        out = VString(posixPath);
    else
        out.Clear();
}

VString GetPathWithFileSystem(const char* posixPath)
{
    return VString(posixPath);
}

VFolder* RetainParentFolder(const VFilePath& path)
{
    VFilePath parent;
    if (!path.GetParent(parent))
        return nullptr;
    return new VFolder(parent);
}

VError GetURL(const VFilePath& path, VString& out, bool encoded)
{
    VURL(path).GetAbsoluteURL(out, encoded);
    return VE_OK;
}

VError GetRelativeURL(const VFilePath& path, const VFolder* base, VString& out, bool encoded)
{
    GetURL(path, out, encoded);
    if (base == nullptr)
        return VE_OK;
    VString prefix;
    base->GetURL(prefix, encoded);
    if (out.BeginsWith(prefix, false))
        out.Remove(1, prefix.GetLength());
    return VE_OK;
}

}  // namespace vemo::file_system_object
