#pragma once
// An open file, as VFile::Open hands it out: reads and writes name their
// offset from the start of the file or from the descriptor's own position.
// Every platform failure becomes a file error on the file (vemo 213 to 219);
// deleting the descriptor closes the file.

#include <cstddef>

#include "toolbox/files/mac/XMacFileDesc.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VFile;

// How a file is opened.
enum class FileAccess : int32 {
    Read = 0,               // read only, no lock
    ReadWrite = 1,          // read and write, exclusive advisory lock taken without waiting
    ReadWriteShared = 2,    // read and write, shared advisory lock taken without waiting
    ReadWriteElseRead = 3,  // as ReadWrite when the file can be opened so, else as Read
};

// Option bits of opening, creation, copy and move.
inline constexpr uint32 kFileOptionResourceFork = 0x01;
inline constexpr uint32 kFileOptionCreate = 0x02;
inline constexpr uint32 kFileOptionReplace = 0x04;
inline constexpr uint32 kFileOptionReadAhead = 0x08;
inline constexpr uint32 kFileOptionNoCache = 0x20;  // 0x40 as well
inline constexpr uint32 kFileOptionFollowLinks = 0x80;

// Attribute bits of files and folders.
inline constexpr uint32 kFileAttributeLocked = 1;
inline constexpr uint32 kFileAttributeHidden = 2;

class VFileDesc : public VObject {
public:
    // Retains the file when given; the position starts at 0.
    VFileDesc(const VFile* file, int32 descriptor, FileAccess access);
    VFileDesc(const VFileDesc&) = delete;
    VFileDesc& operator=(const VFileDesc&) = delete;
    // Releases the file and closes the descriptor.
    ~VFileDesc() override;

    FileAccess GetMode() const { return fAccess; }
    const VFile* GetParentVFile() const { return fFile; }
    // The POSIX descriptor, for the platform layer.
    int32 GetDescriptor() const { return fImpl.GetDescriptor(); }
    // 0 on failure (the error is pushed).
    int64 GetSize() const;
    [[nodiscard]] VError SetSize(int64 size) const;
    // At `offset` from the start. A read that meets the end of the file
    // answers vemo 200 with the bytes that were there.
    [[nodiscard]] VError GetData(void* buffer, size_t count, int64 offset, size_t* outCount = nullptr) const;
    [[nodiscard]] VError PutData(const void* data, size_t count, int64 offset, size_t* outCount = nullptr) const;
    // At the position plus `offset`; the position advances by the bytes
    // moved. The end of the file answers vemo 200 and pushes nothing.
    [[nodiscard]] VError GetDataAtPos(void* buffer, size_t count, int64 offset = 0, size_t* outCount = nullptr) const;
    [[nodiscard]] VError PutDataAtPos(const void* data, size_t count, int64 offset = 0, size_t* outCount = nullptr) const;
    int64 GetPos() const;
    [[nodiscard]] VError SetPos(int64 offset, bool fromStart) const;
    [[nodiscard]] VError Flush() const;

private:
    // The platform-error rule with the file's path.
    VError _Fail(VError result, VError defaultCode) const;
    VError _FailTransfer(VError result, VError defaultCode, size_t count, int64 offset) const;

    FileAccess fAccess;
    const VFile* fFile;
    mutable XMacFileDesc fImpl;
};

}  // namespace vemo
