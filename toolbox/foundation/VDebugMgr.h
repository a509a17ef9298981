#pragma once
// The process-wide place where failed assertions, thrown errors and debug
// messages are reported. For each report the manager can write an entry to
// the assert file beside the application bundle, hand the report to the
// process logger, print it on the standard error stream, ask an installed
// message handler what to do, and raise a debugger break.
//
// Reports are made on the calling task's thread and only for a toolbox task;
// the manager's flags and tables are set up during start-up and are not
// locked.

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IDebugMessageHandler;
class VErrorBase;
class VString;

using VDebuggerType = int32;

class VDebugMgr {
public:
    // The status with which the quit and abort paths end the process.
    static constexpr int kQuitExitStatus = 1;
    // The assert file is rotated once it has grown beyond this many bytes.
    static constexpr long kAssertFileLimit = 10485760;

    static VDebugMgr* Get() { return &sInstance; }

    // Switches the messages on; true.
    bool Init();
    // Releases the handler, switches messages and assert-file logging off and
    // forgets the assert-file path.
    void DeInit();

    // Keeps a reference to the handler (null allowed) and releases the
    // previous one.
    void SetDebugMessageHandler(IDebugMessageHandler* handler);
    IDebugMessageHandler* GetDebugMessageHandler() const { return fHandler; }

    // Each setter answers the previous value.
    bool SetBreakOnAssert(bool on);
    bool SetBreakOnDebugMsg(bool on);
    bool SetMessagesEnabled(bool on);
    bool SetLogInDebugger(bool on);
    // Reports are also written to the assert file while this is on (off by
    // default).
    bool SetAssertFileLogging(bool on);
    bool GetBreakOnAssert() const { return fBreakOnAssert; }
    bool GetBreakOnDebugMsg() const { return fBreakOnDebugMsg; }
    bool GetMessagesEnabled() const { return fMessagesEnabled; }
    bool GetLogInDebugger() const { return fLogInDebugger; }
    bool GetAssertFileLogging() const { return fAssertFileLogging; }

    // Raise and lower the calling task's low-level depth; nothing outside a
    // task.
    void StartLowLevelMode();
    void StopLowLevelMode();

    // Reports a failed assertion; true asks the caller to break into the
    // debugger.
    bool AssertFailed(const char* condition, const char* file, int line);
    // Reports an error pushed onto a task's error context without silencing.
    void ErrorThrown(VErrorBase* error);
    void DebugMsg(const char* format, va_list arguments);
    void DebugMsg(const VString& text);

    // Writes the text in UTF-8 to the assert file; nothing when the file
    // cannot be opened.
    void WriteToAssertFile(const VString& text, bool withTimeStamp, bool withStackCrawl);
    // The assert file's path: the bundle's path with the extension of its
    // name cut off, then "_asserts.txt"; null when there is none.
    const char* _GetAssertFilePath();
    // Opens the assert file for an entry (replacing it on the first open of
    // the run, rotating it when it has grown too large) and writes the
    // entry's time stamp and call stack; null when it cannot be opened. The
    // caller writes the text and closes the stream.
    FILE* _OpenAssertFile(bool withTimeStamp, bool withStackCrawl);

    // A debugger break for a task whose no-interaction depth is 0. Without a
    // debugger attached the break does nothing.
    void Break();
    // Ends the process at once with kQuitExitStatus.
    [[noreturn]] void Abort();

    // Formatted text on the standard error stream.
    static void fprintf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void vfprintf_console(const char* format, va_list arguments);

    // Stores debugger type 2 when the pointer is not null; true.
    static bool _GetDebuggerType(VDebuggerType* type);

    ~VDebugMgr();

private:
    friend struct VDebugMgrTestAccess;

    constexpr VDebugMgr() = default;
    VDebugMgr(const VDebugMgr&) = delete;
    VDebugMgr& operator=(const VDebugMgr&) = delete;

    void _FreeAssertFilePath();

    static VDebugMgr sInstance;

    bool fMessagesEnabled = false;
    bool fBreakOnAssert = false;
    bool fBreakOnDebugMsg = false;
    bool fLogInDebugger = false;
    bool fAssertFileLogging = false;
    IDebugMessageHandler* fHandler = nullptr;
    // Keys "<file><line>" of the assertions to ignore; made on first need.
    std::vector<std::string>* fIgnoredAsserts = nullptr;
    bool fIgnoreAllAsserts = false;
    // The error codes to ignore; made on first need.
    std::set<VError>* fIgnoredErrors = nullptr;
    bool fIgnoreAllErrors = false;
    char* fAssertFilePath = nullptr;
    bool fAssertFileOpened = false;
    int32 fRotationCount = 0;
};

}  // namespace vemo
