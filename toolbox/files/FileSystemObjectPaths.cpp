/*
 * Answers path questions from a VFilePath, its POSIX text and an optional file system. The file
 * system affects the result only where it authorizes the path or its root contains it.
 */
#include "toolbox/files/FileSystemObjectPaths.h"

#include "toolbox/files/VFileSystem.h"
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

VString GetPathWithFileSystem(const VFilePath& path, const char* posixPath, const VFileSystem* fileSystem)
{
    VString relative;
    // With a file system named "data" rooted at "/srv/d/", the path "/srv/d/a/b.txt" becomes
    // "/data/a/b.txt".
    if (fileSystem != nullptr && path.GetRelativePosixPath(fileSystem->GetRoot(), relative)) {
        VString out("/");
        out.AppendString(fileSystem->GetName());
        out.AppendUniChar(u'/');
        out.AppendString(relative);
        return out;
    }
    return VString(posixPath);
}

VFolder* RetainParentFolder(const VFilePath& path, VFileSystem* fileSystem, bool sandboxed)
{
    VFilePath parent;
    if (!path.GetParent(parent))
        return nullptr;
    if (fileSystem != nullptr && fileSystem->IsAuthorized(parent))
        return new VFolder(parent, fileSystem);
    // Must come after the authorization test: a sandboxed caller gets null here instead of a
    // parent folder outside its file system.
    if (sandboxed && fileSystem != nullptr)
        return nullptr;
    return new VFolder(parent);
}

VFileSystem* FileSystemFor(const VFilePath& path, VFileSystem* fileSystem)
{
    return fileSystem != nullptr && fileSystem->IsAuthorized(path) ? fileSystem : nullptr;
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

std::string PosixItemPath(const VFilePath& path)
{
    VString posix;
    path.GetPosixPath(posix);
    std::string text = to_string(posix);
    // The size test keeps the root: "/a/b/" becomes "/a/b", but "/" stays.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace vemo::file_system_object
