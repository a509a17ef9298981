#pragma once
// Writes the process logger's entries into the numbered text files of a log
// folder (VSplitableLogFile), one line per entry:
//   "<sequence> <local time> [<source>[.<signature>]] <LEVEL> - [<error>] <message> (<labels>)"
// Its listener is registered with the process logger while a file is open;
// the logger's task hands it each batch of entries.

#include <atomic>
#include <string>

#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/ILogListener.h"
#include "toolbox/logging/ILogger.h"
#include "toolbox/values/VTime.h"

namespace vemo {

class VSplitableLogFile;

class VLog4jMsgFileLogger : public VObject {
public:
    // The listener the process logger hands its batches to; it lives inside
    // its file logger and is never deleted through its count.
    class VLog4jLogListener : public VObject, public ILogListener {
    public:
        explicit VLog4jLogListener(VLog4jMsgFileLogger* owner) : fOwner(owner) {}
        void Put(const std::vector<const VValueBag*>& entries) override;
        void Log(const VString& source, EMessageLevel level, const VString& message);
        void Log(const char* source, const char* message, EMessageLevel level);

    private:
        // The local time text of the instant, "YYYY-MM-DDTHH:MM:SS.mmm": the
        // text of its whole second is made once and kept, the milliseconds
        // written into it.
        const std::string& _TimeText(const VTime& now);

        VLog4jMsgFileLogger* fOwner;
        // Under the owner's file lock: the second of the kept time text, the
        // text, and the line being written.
        int64 fTextSecond = -1;
        std::string fTimeText;
        std::string fLine;
    };

    // The folder is retained when given.
    VLog4jMsgFileLogger(VFolder* folder, const VString& name);
    ~VLog4jMsgFileLogger() override;
    VLog4jMsgFileLogger(const VLog4jMsgFileLogger&) = delete;
    VLog4jMsgFileLogger& operator=(const VLog4jMsgFileLogger&) = delete;

    // Goes on with the newest numbered file of the name (the first when there
    // is none). Nothing without a folder or a name.
    virtual void Start();
    // Opens the file of that number for appending and registers the listener
    // with the process logger; stays stopped when the file cannot be opened.
    void Start(int32 number);
    // Hands the process logger's pending entries to the file, unregisters the
    // listener and closes the file.
    virtual void Stop();
    virtual bool IsStarted() const;

    // Writes the open file's gathered lines; answers the first write error
    // since the file was opened, 0 when none.
    VError Flush();
    // The first open, write or flush error of the current or last file, 0
    // when none.
    VError GetLastWriteError() const;

    void Pause() { fPaused.store(true, std::memory_order_relaxed); }
    void Resume() { fPaused.store(false, std::memory_order_relaxed); }
    bool IsPaused() const { return fPaused.load(std::memory_order_relaxed); }
    bool ShouldLog(EMessageLevel level) const;

    static const char* GetMessageLevelName(EMessageLevel level);
    void GetLogFolderPath(VFilePath& out) const;
    void GetLogName(VString& out) const { out = fName; }
    void SetLogMaxNumberToKeep(int32 count);
    int32 GetLogMaxNumberToKeep() const;
    static void BuildLogFileName(const VString& name, int32 number, VString& out);
    // The source (with ".XXXX" for a component signature), level and message
    // (with "[error] " in front and the label list after) of an entry's line.
    static void GetLogInfosFromBag(const VValueBag* entry, VString& source, EMessageLevel& level, VString& message);

private:
    bool _ShouldLog(EMessageLevel level) const;

    mutable VCriticalSection fFileLock;
    VTime fStartTime;
    VRefPtr<VFolder> fFolder;
    VString fName;
    VSplitableLogFile* fFile = nullptr;  // owned; null while stopped
    std::atomic<bool> fPaused{false};
    uint32 fLevelMask = 0xF0;
    VError fLastWriteError = VE_OK;
    VLog4jLogListener fListener;
};

}  // namespace vemo
