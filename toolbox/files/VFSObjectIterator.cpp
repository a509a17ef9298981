/*
 * Reads one folder through the platform's folder reader and turns each entry into a toolbox path
 * and a POSIX path. The constructor translates the options, works out the root that confines the
 * listing and opens the folder; Next() then pulls entries until one passes its tests. A null
 * fReader stands for the end, whether the folder could not be opened or has run out.
 */
#include "toolbox/files/VFSObjectIterator.h"

#include "platform/FileQueries.h"
#include "platform/FolderTree.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

struct VFSObjectLister::Reader {
    Reader(const char* path, const platform::FolderListing& listing) : fFolder(path, listing) {}

    platform::FolderReader fFolder;
};

VFSObjectLister::VFSObjectLister(const VFolder& folder, uint32 options, bool listsFolders)
    : fListsFolders(listsFolders), fFileSystem(folder.GetFileSystem())
{
    platform::FolderListing listing;
    // At most one of the two kinds is switched on, so the option bit of the other kind has no
    // effect.
    listing.folders = listsFolders && (options & kIterateFolders) != 0;
    listing.files = !listsFolders && (options & kIterateFiles) != 0;
    listing.invisible = (options & kIterateInvisible) != 0;
    listing.resolveLinks = (options & kIterateResolveLinks) != 0;
    if (fFileSystem != nullptr) {
        fRoot = fFileSystem->GetRoot();
        if (char* root = XMacFile::AllocatePosixPathFromFilePath(fRoot)) {
            listing.confinedTo = platform::RealPath(root);
            VMemory::DisposePtr(root);
        }
        // With the final '/', a prefix test cannot take "/a/rootB" for something inside "/a/root".
        if (!listing.confinedTo.empty() && listing.confinedTo.back() != '/')
            listing.confinedTo += '/';
    }
    fReader = std::make_unique<Reader>(folder.GetImpl().GetPosixPath(), listing);
    if (!fReader->fFolder.IsOpen()) {
        fReader.reset();
        return;
    }
    XMacFile::GetFilePathFromPosixPath(fReader->fFolder.RealFolderPath().c_str(), true, fFolderPath);
}

VFSObjectLister::~VFSObjectLister() = default;

bool VFSObjectLister::Next(VFilePath& path, std::string& posixPath)
{
    if (fReader == nullptr)
        return false;
    platform::FolderEntry entry;
    while (fReader->fFolder.Next(entry)) {
        path = VFilePath();
        // A resolved entry may lie in another folder, so its own full path is used; others are the
        // listed folder plus the name.
        if (entry.resolved) {
            XMacFile::GetFilePathFromPosixPath(entry.path.c_str(), entry.folder, path);
        } else {
            VString name(entry.name.c_str());
            // Only the toolbox path gets the composed name; posixPath keeps the spelling the
            // reader gave.
            name.Compose();
            // The final '/' makes this a folder path; without it the kind test below would drop
            // the entry.
            if (entry.folder)
                name.AppendUniChar(u'/');
            path.FromRelativePath(fFolderPath, name, FPS_POSIX);
        }
        if (!(fListsFolders ? path.IsFolder() : path.IsFile()))
            continue;
        // A root whose real path is unknown: confined by the paths.
        if (fFileSystem != nullptr && fReader->fFolder.Listing().confinedTo.empty() && !path.IsChildOf(fRoot))
            continue;
        if (entry.folder)
            entry.path += '/';
        posixPath = std::move(entry.path);
        return true;
    }
    // Lets go of the reader, so later calls stop at the first test.
    fReader.reset();
    return false;
}

}  // namespace vemo
