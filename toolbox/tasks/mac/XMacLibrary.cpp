/*
 * Opens a bundle folder or a single code file and answers questions about what was opened. Load
 * first drops the previous library; for a folder it then repairs a framework's flattened links,
 * finds the executable and opens it, while a plain file is opened directly. A failed Load leaves
 * the handle, the bundle flag and both stored paths as empty as Unload does. RetainExecutableFile
 * and RetainFolder give an answer only while a bundle is loaded.
 */
#include "toolbox/tasks/mac/XMacLibrary.h"

#include <vector>

#include "platform/Bundle.h"
#include "platform/CodeLibraries.h"
#include "platform/FileContent.h"
#include "platform/Files.h"
#include "toolbox/files/FileSystemObjectPaths.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

namespace {

constexpr VError kLinkFileTooShort = MakeVError(kSIGNATURE_VEMO, 617);
constexpr VError kCannotLoadCode = MakeVError(kSIGNATURE_VEMO, 1010);
// A symbolic link a copy turned into a file holds a short text; a file
// larger than this is real content, never a link to repair.
constexpr int64 kLargestLinkFile = 4096;

VString FromUTF8(const std::string& text)
{
    VString result;
    result.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return result;
}

// A path ending in '/' would give an empty name, so callers pass the folder without it:
// "/a/Foo.framework" gives "Foo.framework".
std::string NameOf(const std::string& posix)
{
    const size_t slash = posix.find_last_of('/');
    return slash == std::string::npos ? posix : posix.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void PushCannotLoad(const VFilePath& path, const std::string& reason)
{
    VFileError* error = new VFileError(path, kCannotLoadCode);
    if (!reason.empty())
        error->SetString(VString("reason"), FromUTF8(reason));
    _PushRetainedError(error);
}

// The executable of a bundle folder: Contents/MacOS/<CFBundleExecutable>,
// or for a framework the file of its own name at its top.
std::string BundleExecutable(const std::string& folder)
{
    if (const auto path = platform::BundleExecutablePath(folder))
        return *path;
    std::string name = NameOf(folder);
    // Cuts the last extension: "Foo.framework" gives "Foo", looked up as Foo.framework/Foo. A dot
    // in first place is kept, so the cut never empties the name.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    const std::string own = folder + "/" + name;
    platform::ItemStatus status;
    if (!name.empty() && platform::ReadItemStatus(own.c_str(), true, status) == 0 && status.regularFile)
        return own;
    return std::string();
}

// Whether the bundle keeps the Contents layout (an application or plug-in)
// rather than a framework's.
bool HasContents(const std::string& folder)
{
    platform::ItemStatus status;
    const std::string contents = folder + "/Contents";
    return platform::ReadItemStatus(contents.c_str(), true, status) == 0 && status.folder;
}

// Null when the path is not valid; otherwise the caller owns the new object. Whether the folder
// exists is not tested here.
VFolder* NewFolder(const std::string& posix)
{
    VFilePath path(FromUTF8(posix + "/"), FPS_POSIX);
    return path.IsValid() ? new VFolder(path) : nullptr;
}

}  // namespace

void XMacLibrary::_RepairFrameworkLinks(const std::string& folder)
{
    std::string name = NameOf(folder);
    // The folder's name must end in ".framework", as Load checks before calling; a shorter name
    // would make this unsigned size wrap.
    name.resize(name.size() - std::string(".framework").size());
    // The order matters: in the usual layout Resources and the main file point through
    // Versions/Current, so their targets exist only once that link is whole. For the same reason a
    // step that fails ends the loop.
    for (const std::string& relative : {std::string("Versions/Current"), std::string("Resources"), name}) {
        if (relative.empty())
            break;
        const std::string path = folder + "/" + relative;
        platform::ItemStatus status;
        if (platform::ReadItemStatus(path.c_str(), false, status) != 0)
            break;
        if (status.symbolicLink)
            continue;
        // Only a small plain file can be a link a copy flattened; a folder or
        // a real file is never replaced.
        if (!status.regularFile || status.size > kLargestLinkFile)
            break;
        VFile* file = new VFile(VFilePath(FromUTF8(path), FPS_POSIX));
        VString content;
        const VError read = file->GetContentAsString(content, VTC_UTF_8, eCRM_NATIVE);
        file->Release();
        if (read != VE_OK)
            break;
        std::string text = to_string(content);
        std::string target;
        if (text.rfind("XSym", 0) == 0) {
            std::vector<std::string> lines;
            size_t start = 0;
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
            if (start < text.size())
                lines.push_back(text.substr(start));
            // The target is the fourth line, so at least four are needed; further lines are
            // ignored.
            if (lines.size() < 4) {
                _ThrowError(kLinkFileTooShort);
                break;
            }
            target = lines[3];
        } else {
            target = text;
        }
        // The text must name something beside the file, else this file is
        // real content and stays as it is.
        const std::string parent = path.substr(0, path.find_last_of('/'));
        // A relative target is resolved from the link's own folder: "A" in
        // Foo.framework/Versions/Current is looked for as Foo.framework/Versions/A.
        if (target.empty() || target.find('\0') != std::string::npos || target.find('\n') != std::string::npos ||
            !platform::PathExists(target.front() == '/' ? target : parent + "/" + target))
            break;
        if (const int error = platform::ReplaceWithSymbolicLink(target.c_str(), path.c_str())) {
            _ThrowError(MakeVError(kSIGNATURE_POSIX, error));
            break;
        }
    }
}

bool XMacLibrary::Load(const VFilePath& path)
{
    Unload();
    const std::string posix = file_system_object::PosixItemPath(path);
    platform::ItemStatus status;
    if (posix.empty() || platform::ReadItemStatus(posix.c_str(), true, status) != 0)
        return false;
    if (status.folder) {
        if (EndsWith(NameOf(posix), ".framework"))
            _RepairFrameworkLinks(posix);
        fIsBundle = true;
        fBundleFolder = posix;
        fExecutablePath = BundleExecutable(posix);
        // The flag and paths are set before this call because it reads them; they are undone below
        // if no handle results.
        _dlopen_RTLD_GLOBAL(path);
        // Loading the bundle's executable is that same open here.
        if (fHandle == nullptr) {
            // A failed open has already pushed its error with the loader's reason; only a missing
            // executable, where nothing was tried, is reported here.
            if (fExecutablePath.empty())
                PushCannotLoad(path, std::string());
            fIsBundle = false;
            fBundleFolder.clear();
            fExecutablePath.clear();
        }
        return fIsBundle;
    }
    if (status.regularFile) {
        // The loader needs only read permission here: the file's permission
        // bits are left as they are.
        std::string reason;
        fHandle = platform::OpenCodeLibrary(posix, reason);
        if (fHandle == nullptr)
            PushCannotLoad(path, reason);
        return fHandle != nullptr;
    }
    return false;
}

void XMacLibrary::_dlopen_RTLD_GLOBAL(const VFilePath& path)
{
    if (fExecutablePath.empty())
        return;
    if (EndsWith(fBundleFolder, ".framework")) {
        platform::ItemStatus status;
        // A framework's executable must be readable and executable by its owner (0500): mode 0644
        // has only 0400 of these and becomes 0744. The result of the change is not checked; the
        // open that follows decides.
        if (platform::ReadItemStatus(fExecutablePath.c_str(), true, status) == 0 && (status.permissions & 0500) != 0500)
            platform::SetPermissions(fExecutablePath.c_str(), status.permissions | 0500, true);
    }
    std::string reason;
    fHandle = platform::OpenCodeLibrary(fExecutablePath, reason);
    if (fHandle == nullptr)
        PushCannotLoad(path, reason);
}

// Also runs when nothing is loaded, from Load and the destructor. Symbols obtained from
// GetProcAddress must not be used afterwards, since their code may be gone.
void XMacLibrary::Unload()
{
    platform::CloseCodeLibrary(fHandle);
    fHandle = nullptr;
    fIsBundle = false;
    fBundleFolder.clear();
    fExecutablePath.clear();
}

void* XMacLibrary::GetProcAddress(const VString& name) const
{
    return platform::FindCodeSymbol(fHandle, to_string(name));
}

// The path argument is unused: the answer comes from what Load stored. Null for a plain library;
// otherwise the caller owns the new object.
VFile* XMacLibrary::RetainExecutableFile(const VFilePath&) const
{
    if (!fIsBundle || fExecutablePath.empty())
        return nullptr;
    VFilePath path(FromUTF8(fExecutablePath), FPS_POSIX);
    return path.IsValid() ? new VFile(path) : nullptr;
}

VFolder* XMacLibrary::RetainFolder(const VFilePath& path, BundleFolderKind kind) const
{
    if (!fIsBundle)
        return nullptr;
    const std::string folder = file_system_object::PosixItemPath(path);
    // An application's folders lie under Contents, a framework's at its top: /a/X.app gives
    // /a/X.app/Contents/Resources, /a/Y.framework gives /a/Y.framework/Resources.
    const std::string base = HasContents(folder) ? folder + "/Contents" : folder;
    switch (kind) {
        case kBF_BUNDLE_FOLDER: return new VFolder(path);
        case kBF_EXECUTABLE_FOLDER:
            if (fExecutablePath.empty())
                return nullptr;
            return NewFolder(fExecutablePath.substr(0, fExecutablePath.find_last_of('/')));
        case kBF_RESOURCES_FOLDER: return NewFolder(base + "/Resources");
        case kBF_PLUGINS_FOLDER: return NewFolder(base + "/PlugIns");
        case kBF_PRIVATE_FRAMEWORKS_FOLDER: return NewFolder(base + "/Frameworks");
        case kBF_PRIVATE_SUPPORT_FOLDER: return NewFolder(base);
    }
    return nullptr;
}

}  // namespace vemo
