/*
 * Implements IFile over one string, which SetContent replaces and GetContent, GetSize and
 * Content() read back. The path serves only the questions about names. Existence, deletion, times
 * and writability get fixed answers that neither consult nor change the string.
 */
#pragma once
// A file that is not a VFile: its content lives in memory, under a path that
// is never touched. Reading may be made to fail.

#include <string>

#include "toolbox/files/VFilePath.h"

#include "toolbox/files/IFile.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemoryBuffer.h"

namespace vemo::test {

class MemoryFile : public IFile {
public:
    MemoryFile(std::string path, std::string content, bool readable = true)
        : fPath(VString(path.data(), path.size(), VTC_UTF_8), FPS_POSIX), fContent(std::move(content)),
          fReadable(readable)
    {
    }
    VFilePath GetPath() const override { return fPath; }
    VFileSystem* GetFileSystem() const override { return nullptr; }
    void GetPlatformPath(VString& out, FilePathStyle style) const override
    {
        // Only FPS_POSIX is converted; another style gets the path text as fPath holds it.
        if (style == FPS_POSIX)
            fPath.GetPosixPath(out);
        else
            out = fPath.GetPath();
    }
    VString GetPathWithFileSystem() const override
    {
        VString posix;
        fPath.GetPosixPath(posix);
        return posix;
    }
    IFolder* RetainParentFolder(bool) const override { return nullptr; }
    bool Exists() const override { return true; }
    VError GetTimeAttributes(VTime*, VTime*, VTime*) const override { return VE_OK; }
    VError GetContent(VMemoryBuffer<>& out) const override
    {
        // Refuses before `out` is touched, so the caller's buffer keeps what it had. GetSize and
        // Content() ignore this flag.
        if (!fReadable)
            return VE_FILE_CANNOT_READ;
        out.Clear();
        return out.AddData(fContent.data(), fContent.size()) ? VE_OK : VE_MEMORY_FULL;
    }
    VError GetData(void*, size_t, size_t*) const override { return VE_UNIMPLEMENTED; }
    VError SetContent(const void* data, size_t size) const override
    {
        // Copies by length, so zero bytes survive: "a\0b" with size 3 stays three bytes.
        fContent.assign(static_cast<const char*>(data), size);
        return VE_OK;
    }
    VError AppendContent(const void*, size_t) const override { return VE_UNIMPLEMENTED; }
    VError Delete() const override { return VE_OK; }
    bool IsWritable() const override { return true; }
    // Counts bytes, not characters: "é" in UTF-8 gives 2. `out` must not be null.
    VError GetSize(int64* out) const override
    {
        *out = static_cast<int64>(fContent.size());
        return VE_OK;
    }
    const std::string& Content() const { return fContent; }

private:
    VFilePath fPath;
    // Mutable because SetContent is const yet replaces the bytes.
    mutable std::string fContent;
    bool fReadable;
};

}  // namespace vemo::test
