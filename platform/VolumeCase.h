#pragma once
// Whether a folder lies where names are compared without case: a volume of a
// case-insensitive kind (FAT, exFAT, NTFS, HFS+, CIFS) or an ext4/f2fs folder
// with case folding turned on. Linux volumes are case-sensitive otherwise.

namespace vemo::platform {

// False when the path cannot be examined.
bool FolderIgnoresCase(const char* posixPath);

}  // namespace vemo::platform
