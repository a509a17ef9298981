#include "toolbox/files/VFolder.h"

#include "platform/FileQueries.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VURL.h"
#include "toolbox/files/mac/XMacFile.h"

namespace vemo {

namespace {

VString FromUTF8(const char* bytes)
{
    return VString(bytes);
}

}  // namespace

VFolder::VFolder(const VFilePath& path) : fPath(path)
{
    fImpl.Init(this);
}

VFolder::VFolder(const VFolder& other) : VObject(other), IFolder(other), fPath(other.fPath)
{
    fImpl.Init(this);
}

VFolder::VFolder(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style)
{
    fImpl.Init(this);
}

VFolder::VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style)
{
    const UniChar separator = style == FPS_NATIVE ? u':' : u'/';
    VString text = relativePath;
    if (!text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] != separator)
        text.AppendUniChar(separator);
    fPath.FromRelativePath(parent.fPath, text, style, false);
    fImpl.Init(this);
}

VFolder::VFolder(const char* posixPath, const VFilePath& path) : fImpl(posixPath), fPath(path)
{
    fImpl.Init(this);
}

VFolder::~VFolder() = default;

bool VFolder::Exists() const
{
    return fPath.IsFolder() && fImpl.Exists();
}

void VFolder::GetPlatformPath(VString& out, FilePathStyle style) const
{
    if (style == FPS_NATIVE)
        out = fPath.GetPath();
    else if (style == FPS_POSIX)
        out = FromUTF8(fImpl.GetPosixPath());
    else
        out.Clear();
}

VString VFolder::GetPathWithFileSystem() const
{
    VString posix;
    GetPlatformPath(posix, FPS_POSIX);
    return posix;
}

VFolder* VFolder::RetainParentFolder(bool /*sandboxed*/) const
{
    VFilePath parent;
    if (!fPath.GetParent(parent))
        return nullptr;
    return new VFolder(parent);
}

VError VFolder::GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const
{
    return MakeFileError(fPath, XMacFile::GetTimeAttributes(fImpl.GetPosixPath(), true, modified, created, accessed),
                         VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetURL(VString& out, bool encoded) const
{
    VURL(fPath).GetAbsoluteURL(out, encoded);
    return VE_OK;
}

VError VFolder::GetRelativeURL(const VFolder* base, VString& out, bool encoded) const
{
    GetURL(out, encoded);
    if (base == nullptr)
        return VE_OK;
    VString prefix;
    base->GetURL(prefix, encoded);
    if (out.BeginsWith(prefix, false))
        out.Remove(1, prefix.GetLength());
    return VE_OK;
}

VError VFolder::Create() const
{
    if (fImpl.Exists())
        return VE_OK;
    return MakeFileError(fPath, fImpl.Create(), VE_FOLDER_CANNOT_CREATE);
}

VError VFolder::CreateRecursive() const
{
    if (fImpl.Exists())
        return VE_OK;
    if (VFolder* parent = RetainParentFolder(false)) {
        const VError error = parent->CreateRecursive();
        parent->Release();
        if (error != VE_OK)
            return error;
    }
    return Create();
}

VFolder* VFolder::RetainSystemFolder(ESystemFolderKind kind, bool /*create*/)
{
    if (kind != eFK_Temporary)
        return nullptr;
    const std::string folder = platform::TemporaryFolder();
    VString text;
    text.FromBlock(folder.data(), folder.size(), VTC_UTF_8);
    return new VFolder(text, FPS_POSIX);
}

}  // namespace vemo
