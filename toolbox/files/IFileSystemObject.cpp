/*
 * Answers name questions for files and folders from whatever path GetPath() returns, leaving the
 * parsing to VFilePath.
 */
#include "toolbox/files/IFileSystemObject.h"

#include "toolbox/files/IFolder.h"

namespace vemo {

void IFileSystemObject::GetName(VString& out) const
{
    GetPath().GetName(out);
}

void IFileSystemObject::GetExtension(VString& out) const
{
    GetPath().GetExtension(out);
}

bool IFileSystemObject::MatchExtension(const VString& extension) const
{
    return GetPath().MatchExtension(extension, false);
}

void IFolder::GetNameWithoutExtension(VString& out) const
{
    GetPath().GetFolderName(out, false);
}

bool IFolder::IsSameFolder(const IFolder* other) const
{
    if (other == nullptr)
        return false;
    // Compares path texts, so one folder reached by two paths, say through a link, counts as two.
    return other->GetPath().GetPath().EqualToString(GetPath().GetPath(), false);
}

}  // namespace vemo
