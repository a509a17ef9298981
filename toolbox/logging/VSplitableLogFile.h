#pragma once
// A log file split into numbered files of a folder: base name + "_" + number
// + ".txt". A file that holds more than 10 MiB is closed before the next
// text and the text goes to the next number; the oldest files beyond the
// maximum kept are deleted.
//
// Text is gathered in memory and written through the open file's descriptor
// on Flush (and whenever a good amount has gathered), so a batch of log
// lines costs one write. Write failures are kept and answered, never
// dropped in silence.

#include <cstdarg>
#include <string>

#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFileDesc;

class VSplitableLogFile : public VObject {
public:
    // A file holding more than this many bytes is split before the next text.
    static constexpr int64 kSplitSize = 10 * 1024 * 1024;
    // The maximum of files kept of a new log file; 0 or less keeps all.
    static int32 sDefaultMaxLogsToKeep;

    // Closed; the folder is retained.
    VSplitableLogFile(VFolder* folder, const VString& baseName, int32 number, bool binary);
    ~VSplitableLogFile() override;
    VSplitableLogFile(const VSplitableLogFile&) = delete;
    VSplitableLogFile& operator=(const VSplitableLogFile&) = delete;

    // Opens the file of the current number: emptied with `truncate`, else
    // appended to (made when missing). With `findFree` the first number from
    // the current one without a file is taken. An existing file that cannot
    // be opened is left as it is and the open fails.
    bool Open(bool truncate, bool findFree);
    bool Open(int32 number, bool truncate);
    // Writes what is gathered and the footer, syncs the file to the disk,
    // then closes.
    void Close();
    // Hands what is gathered to the system; a write error is answered and
    // the first one kept (GetLastError).
    VError Flush();
    bool IsOpen() const { return fFile != nullptr; }
    void SetLogNumber(int32 number, bool truncate);
    int32 GetLogNumber() const { return fNumber; }
    // Splits when the file holds more than kSplitSize bytes; the new number,
    // else 0.
    int32 CheckLogSize();
    void CheckEndOfLine();
    void AppendFormattedString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendString(const char* text);
    void AppendString(const VString& text);

    void GetCurrentFileName(VString& out) const;
    void GetFolderPath(VFilePath& out) const;
    int32 GetMaxLogsToKeep() const { return fMaxLogsToKeep; }
    void SetMaxLogsToKeep(int32 count) { fMaxLogsToKeep = count; }
    // The character set of the text written (UTF-8), and whether the file
    // was asked for in binary mode (the same on this platform).
    CharSet GetCharSet() const { return fCharSet; }
    bool IsBinary() const { return fBinary; }
    // The first write, flush or open error since the file was made, 0 when
    // none.
    VError GetLastError() const { return fLastError; }

    static void BuildLogFileName(const VString& name, int32 number, VString& out);
    static void BuildLogFileNameWithExt(const VString& name, int32 number, const VString& extension, VString& out);

private:
    void _Append(const char* bytes, size_t size);
    VError _WritePending();
    void _Fail(VError error);
    bool _FileExists(int32 number) const;

    VFileDesc* fFile = nullptr;  // owned; null while closed
    VRefPtr<VFolder> fFolder;
    VString fBaseName;
    int32 fNumber;
    int32 fMaxLogsToKeep;
    CharSet fCharSet = VTC_UTF_8;
    VString fHeader;
    VString fFooter;
    VString fExtension;
    VString fEntrySeparator;
    bool fJustOpened = false;
    bool fBinary;
    std::string fPending;  // bytes not written yet
    int64 fWritten = 0;    // bytes in the file
    VError fLastError = VE_OK;
};

}  // namespace vemo
