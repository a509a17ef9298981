#include "toolbox/logging/VSplitableLogFile.h"

#include <cstdio>
#include <vector>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

int32 VSplitableLogFile::sDefaultMaxLogsToKeep = 50;

namespace {

// Gathered text is written once this much has gathered, whatever the batch.
constexpr size_t kWriteThreshold = 64 * 1024;

}  // namespace

VSplitableLogFile::VSplitableLogFile(VFolder* folder, const VString& baseName, int32 number, bool binary)
    : fBaseName(baseName), fNumber(number), fMaxLogsToKeep(sDefaultMaxLogsToKeep), fBinary(binary)
{
    fFolder.Set(folder);
}

VSplitableLogFile::~VSplitableLogFile()
{
    Close();
}

void VSplitableLogFile::BuildLogFileName(const VString& name, int32 number, VString& out)
{
    BuildLogFileNameWithExt(name, number, VString(), out);
}

void VSplitableLogFile::BuildLogFileNameWithExt(const VString& name, int32 number, const VString& extension,
                                                VString& out)
{
    out = name;
    out.AppendUniChar('_');
    out.AppendLong(number);
    out.AppendString(extension.IsEmpty() ? VString(".txt") : extension);
}

void VSplitableLogFile::GetCurrentFileName(VString& out) const
{
    BuildLogFileNameWithExt(fBaseName, fNumber, fExtension, out);
}

void VSplitableLogFile::GetFolderPath(VFilePath& out) const
{
    out = fFolder ? fFolder->GetPath() : VFilePath();
}

bool VSplitableLogFile::_FileExists(int32 number) const
{
    if (!fFolder)
        return false;
    VString name;
    BuildLogFileNameWithExt(fBaseName, number, fExtension, name);
    VRefPtr<VFile> file(new VFile(*fFolder, name, FPS_POSIX));
    return file->Exists();
}

void VSplitableLogFile::_Fail(VError error)
{
    if (error != VE_OK && fLastError == VE_OK)
        fLastError = error;
}

bool VSplitableLogFile::Open(bool truncate, bool findFree)
{
    if (fFile == nullptr) {
        if (!fFolder) {
            fJustOpened = true;
            _Fail(VE_FILE_CANNOT_OPEN);
            return false;
        }
        if (findFree) {
            while (_FileExists(fNumber))
                ++fNumber;
        }
        {
            // A folder that cannot be made shows in the open below.
            StErrorContextInstaller silent(false, true);
            fFolder->CreateRecursive();
        }
        VString name;
        GetCurrentFileName(name);
        VRefPtr<VFile> file(new VFile(*fFolder, name, FPS_POSIX));
        // Made when missing; an existing file is appended to and emptied only
        // when asked, so a file that cannot be opened is never lost.
        const uint32 options = kFileOptionCreate | (truncate ? kFileOptionReplace : 0);
        VFileDesc* desc = nullptr;
        const VError result = file->Open(FileAccess::ReadWriteShared, &desc, options);
        if (result != VE_OK || desc == nullptr) {
            delete desc;
            fJustOpened = true;
            _Fail(result != VE_OK ? result : VE_FILE_CANNOT_OPEN);
            return false;
        }
        fFile = desc;
        fWritten = fFile->GetSize();
        fPending.clear();
    }
    if (!fHeader.IsEmpty())
        AppendString(fHeader);
    fJustOpened = true;
    return true;
}

bool VSplitableLogFile::Open(int32 number, bool truncate)
{
    fNumber = number;
    return Open(truncate, false);
}

VError VSplitableLogFile::_WritePending()
{
    if (fFile == nullptr || fPending.empty())
        return VE_OK;
    size_t done = 0;
    const VError result = fFile->PutData(fPending.data(), fPending.size(), fWritten, &done);
    fWritten += static_cast<int64>(done);
    // Text that could not be written is dropped: the failure is kept and
    // answered, and memory stays bounded while the disk refuses.
    fPending.clear();
    if (result == VE_OK && done == 0)
        return VE_STREAM_CANNOT_WRITE;
    return result;
}

VError VSplitableLogFile::Flush()
{
    if (fFile == nullptr)
        return VE_OK;
    // The text goes to the system, as a stream's flush does; the disk sync
    // waits for the close.
    const VError result = _WritePending();
    _Fail(result);
    return result;
}

void VSplitableLogFile::Close()
{
    if (fFile == nullptr)
        return;
    if (!fFooter.IsEmpty()) {
        const std::string footer = to_string(fFooter);
        _Append(footer.data(), footer.size());
    }
    _Fail(_WritePending());
    // Errors the system reports only when the data reaches the disk show
    // here.
    _Fail(fFile->Flush());
    delete fFile;
    fFile = nullptr;
}

void VSplitableLogFile::SetLogNumber(int32 number, bool truncate)
{
    fNumber = number;
    if (fFile != nullptr) {
        Close();
        Open(truncate, false);
    }
}

int32 VSplitableLogFile::CheckLogSize()
{
    if (fFile == nullptr || fWritten + static_cast<int64>(fPending.size()) <= kSplitSize)
        return 0;
    Close();
    // The next number without a file: after a restart that went on from an
    // older number no newer file is overwritten.
    ++fNumber;
    while (_FileExists(fNumber))
        ++fNumber;
    if (fMaxLogsToKeep > 0 && fNumber - fMaxLogsToKeep >= 1 && fFolder) {
        VString name;
        BuildLogFileNameWithExt(fBaseName, fNumber - fMaxLogsToKeep, fExtension, name);
        VRefPtr<VFile> oldest(new VFile(*fFolder, name, FPS_POSIX));
        StErrorContextInstaller silent(false, true);
        // Best effort: a file that cannot be removed only stays beyond the
        // count, and the log goes on in the new file.
        if (oldest->Exists())
            (void)oldest->Delete();
    }
    Open(true, false);
    return fNumber;
}

void VSplitableLogFile::CheckEndOfLine()
{
    if (fJustOpened) {
        fJustOpened = false;
    } else if (!fEntrySeparator.IsEmpty()) {
        const std::string separator = to_string(fEntrySeparator);
        _Append(separator.data(), separator.size());
    }
}

void VSplitableLogFile::_Append(const char* bytes, size_t size)
{
    fPending.append(bytes, size);
    if (fPending.size() >= kWriteThreshold)
        _Fail(_WritePending());
}

void VSplitableLogFile::AppendFormattedString(const char* format, ...)
{
    CheckLogSize();
    if (fFile == nullptr || format == nullptr)
        return;
    CheckEndOfLine();
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        _Append(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, copy);
        _Append(large.data(), static_cast<size_t>(length));
    }
    va_end(copy);
}

void VSplitableLogFile::AppendString(const char* text)
{
    CheckLogSize();
    if (fFile == nullptr || text == nullptr)
        return;
    CheckEndOfLine();
    _Append(text, std::char_traits<char>::length(text));
}

void VSplitableLogFile::AppendString(const VString& text)
{
    CheckLogSize();
    if (fFile == nullptr)
        return;
    CheckEndOfLine();
    const std::string bytes = to_string(text);
    _Append(bytes.data(), bytes.size());
}

}  // namespace vemo
