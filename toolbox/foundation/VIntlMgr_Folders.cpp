// The localization folders of a dialect on folder objects, over the
// lookups by POSIX path (which find names exactly, else ignoring case).

#include <string>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VIntlMgr.h"

namespace vemo {

bool VIntlMgr::GetLocalizationFoldersWithDialect(uint32 dialect, const IFolder* folder,
                                                 std::vector<VRefPtr<IFolder>>& folders)
{
    if (folder != nullptr) {
        VString posix;
        folder->GetPlatformPath(posix, FPS_POSIX);
        std::vector<VString> paths;
        GetLocalizationFoldersWithDialect(dialect, posix, paths);
        for (VString& path : paths) {
            path.AppendUniChar(u'/');
            folders.emplace_back(new VFolder(path, FPS_POSIX));
        }
    }
    return !folders.empty();
}

IFile* VIntlMgr::RetainLocalizationFile(const IFolder* folder, const VString& fileName, uint32 dialect, bool* found)
{
    if (found != nullptr)
        *found = false;
    if (folder == nullptr)
        return nullptr;
    VString posix;
    folder->GetPlatformPath(posix, FPS_POSIX);
    VString file;
    if (!GetLocalizationFileWithDialect(posix, fileName, dialect, file, found))
        return nullptr;
    return new VFile(file, FPS_POSIX);
}

}  // namespace vemo
