#pragma once
// Four process-wide hooks through which a host scripting runtime gives files
// and folders a JSON form: extractors from a JSON value to a file or folder,
// and wrappers the other way. The toolbox sets none; set them at start-up,
// before other threads use them.

#include "toolbox/json/VJSONValue.h"

namespace vemo {

class IFile;
class IFolder;

using FileExtractor = IFile* (*)(const VJSONValue&);
using FolderExtractor = IFolder* (*)(const VJSONValue&);
using FileWrapper = VJSONValue (*)(IFile*);
using FolderWrapper = VJSONValue (*)(IFolder*);

// Null restores the default of that hook.
void SetFileFolderExtractorAndWrapper(FileExtractor fileExtractor, FolderExtractor folderExtractor,
                                      FileWrapper fileWrapper, FolderWrapper folderWrapper);
// The hook's answer; null without a hook.
IFile* ExtractFile(const VJSONValue& value);
IFolder* ExtractFolder(const VJSONValue& value);
// The hook's answer; an undefined value without a hook.
VJSONValue WrapFile(IFile* file);
VJSONValue WrapFolder(IFolder* folder);

}  // namespace vemo
