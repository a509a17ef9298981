/*
 * Forwards conversions between JSON values and files or folders to four function pointers shared
 * by the whole process. The pointers have no lock, so setting them must not overlap with a
 * conversion on another thread.
 */
#include "toolbox/files/FileJSONHooks.h"

namespace vemo {

namespace {

FileExtractor gFileExtractor = nullptr;
FolderExtractor gFolderExtractor = nullptr;
FileWrapper gFileWrapper = nullptr;
FolderWrapper gFolderWrapper = nullptr;

}  // namespace

// Replaces all four at once: to change one hook, pass the other three again, or null resets them.
void SetFileFolderExtractorAndWrapper(FileExtractor fileExtractor, FolderExtractor folderExtractor,
                                      FileWrapper fileWrapper, FolderWrapper folderWrapper)
{
    gFileExtractor = fileExtractor;
    gFolderExtractor = folderExtractor;
    gFileWrapper = fileWrapper;
    gFolderWrapper = folderWrapper;
}

IFile* ExtractFile(const VJSONValue& value)
{
    return gFileExtractor != nullptr ? gFileExtractor(value) : nullptr;
}

IFolder* ExtractFolder(const VJSONValue& value)
{
    return gFolderExtractor != nullptr ? gFolderExtractor(value) : nullptr;
}

VJSONValue WrapFile(IFile* file)
{
    return gFileWrapper != nullptr ? gFileWrapper(file) : VJSONValue();
}

VJSONValue WrapFolder(IFolder* folder)
{
    return gFolderWrapper != nullptr ? gFolderWrapper(folder) : VJSONValue();
}

}  // namespace vemo
