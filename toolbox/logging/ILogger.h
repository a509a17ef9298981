#pragma once
// The logger interface: the process logger (VLogger) takes log entries, value
// bags named by the keys below, filters them by level and hands them to its
// listeners. Two helpers turn an error object and a failed assertion into
// entries.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VTypes.h"
#include "toolbox/values/StBagKey.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

class VErrorBase;
class VString;
class VValueBag;
class ILogListener;

// Levels of log entries. Level n is enabled when bit n of a logger's mask is
// set.
enum EMessageLevel : int32 {
    EML_Dump = 0,
    EML_Trace = 1,
    EML_Assert = 2,
    EML_Debug = 3,
    EML_Information = 4,
    EML_Warning = 5,
    EML_Error = 6,
    EML_Fatal = 7,
};

// The attribute keys of log entries, in their order of definition.
namespace ILoggerBagKeys {
inline const StBagKeyNoDefault<VString, VString> message("message");
inline const StBagKeyWithDefault<EMessageLevel, VLong> level("level", EML_Information);
inline const StBagKeyNoDefault<VString, VString> source("source");
inline const StBagKeyNoDefault<VString, VString> task_name("task_name");
inline const StBagKeyNoDefault<VString, VString> file_name("file_name");
inline const StBagKeyNoDefault<VString, VString> stack_crawl("stack_crawl");
inline const StBagKeyNoDefault<int32, VLong> line_number("line_number");
inline const StBagKeyNoDefault<uint32, VLong> component_signature("component_signature");
inline const StBagKeyNoDefault<int32, VLong> elapsed_milliseconds("elapsed_milliseconds");
inline const StBagKeyNoDefault<int32, VLong> count_bytes_sent("count_bytes_sent");
inline const StBagKeyNoDefault<int32, VLong> count_bytes_received("count_bytes_received");
inline const StBagKeyNoDefault<VUUID, VUUID> base_context_uuid("base_context_uuid");
inline const StBagKeyNoDefault<uint64, VLong8> error_code("error_code");
inline const StBagKeyNoDefault<int32, VLong> count_bytes_asked("count_bytes_asked");
inline const StBagKeyNoDefault<int64, VLong8> socket("socket");
inline const StBagKeyNoDefault<bool, VBoolean> is_blocking("is_blocking");
inline const StBagKeyNoDefault<bool, VBoolean> is_ssl("is_ssl");
inline const StBagKeyNoDefault<bool, VBoolean> is_select_io("is_select_io");
inline const StBagKeyNoDefault<VString, VString> payload("payload");
inline const StBagKeyNoDefault<int32, VLong> ms_timeout("ms_timeout");
inline const StBagKeyNoDefault<int32, VLong> ms_spent("ms_spent");
inline const StBagKeyNoDefault<int32, VLong> dump_offset("dump_offset");
inline const StBagKeyNoDefault<VString, VString> dump_buffer("dump_buffer");
inline const StBagKeyNoDefault<VString, VString> local_addr("local_addr");
inline const StBagKeyNoDefault<VString, VString> peer_addr("peer_addr");
inline const StBagKeyNoDefault<int32, VLong> local_port("local_port");
inline const StBagKeyNoDefault<int32, VLong> peer_port("peer_port");
inline const StBagKeyNoDefault<int32, VLong> task_id("task_id");
inline const StBagKeyNoDefault<bool, VBoolean> exchange_id("exchange_id");
inline const StBagKeyNoDefault<int64, VLong8> debug_context("debug_context");
inline const StBagKeyNoDefault<VString, VString> jobId("jobId");
inline const StBagKeyNoDefault<int32, VLong> jobState("jobState");
inline const StBagKeyNoDefault<VString, VString> pipe("pipe");
inline const StBagKeyNoDefault<VString, VString> user_id("user_id");
inline const StBagKeyNoDefault<VString, VString> stream_id("stream_id");
inline const StBagKeyNoDefault<VString, VString> system_username("system_username");
inline const StBagKeyNoDefault<VString, VString> hostname("hostname");
}  // namespace ILoggerBagKeys

class ILogger : public IRefCountable {
public:
    virtual void Start() = 0;
    virtual bool Stop() = 0;
    virtual bool IsStarted() const = 0;
    virtual bool ShouldLog(EMessageLevel level) const = 0;
    // Keeps the entry (one reference of its own) when its level is enabled;
    // null is ignored.
    virtual void LogBag(const VValueBag* entry) = 0;
    // An entry of the message; an empty source stands for the process's log
    // source identifier.
    virtual void LogMessage(EMessageLevel level, const VString& message, const VString& source) = 0;
    // Hands the pending entries to the listeners.
    virtual void Flush() = 0;
    // Each sets (true) or clears (false) the level's bit and answers its
    // previous state.
    virtual bool WithTrace(bool enable) = 0;
    virtual bool WithDump(bool enable) = 0;
    virtual bool WithDebug(bool enable) = 0;
    virtual bool WithWarning(bool enable) = 0;
    virtual bool WithError(bool enable) = 0;
    virtual bool WithFatal(bool enable) = 0;
    virtual bool WithAssert(bool enable) = 0;
    virtual bool WithInfo(bool enable) = 0;
    virtual bool AddLogListener(ILogListener* listener) = 0;
    virtual bool RemoveLogListener(ILogListener* listener) = 0;

    // An error entry for the error object when the error level is enabled.
    void LogErrorIfNecessary(VErrorBase* error);
    // An assert entry (file name, line, message and a short stack crawl) when
    // the assert level is enabled.
    void LogAssertIfNecessary(const char* message, const char* filePath, int line);

    // The next value of the process-wide sequence number; the first is 1.
    static uint64 GetSequenceNumber();

    // The form of a stack-crawl dump stored in entries: one piece per line,
    // trimmed, without argument lists, "vemo::", "non-virtual thunk to " and
    // a trailing " const", joined with " <- ".
    static void CleanStackCrawl(const VString& dump, VString& out);
};

}  // namespace vemo
