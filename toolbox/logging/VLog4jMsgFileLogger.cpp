/*
 * Writes the entries of the process's logger to numbered text files, one line per entry. Start
 * opens a file and registers fListener; the logger then hands batches of bags to Put, which has
 * GetLogInfosFromBag turn each into a source, a level and a message, and Log puts the line
 * together and appends it. fFileLock guards fFile and the listener's line and time buffers, and a
 * null fFile means not started. Stop unregisters the listener before it closes and deletes the
 * file.
 */
#include "toolbox/logging/VLog4jMsgFileLogger.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "toolbox/files/VFile.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/logging/VSplitableLogFile.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

struct VStringHash {
    size_t operator()(const VString& text) const
    {
        return std::hash<std::u16string_view>()(std::u16string_view(
            reinterpret_cast<const char16_t*>(text.GetCPointer()), static_cast<size_t>(text.GetLength())));
    }
};
struct VStringEqual {
    bool operator()(const VString& a, const VString& b) const { return a.EqualToStringRaw(b); }
};
// By the name's bytes as the bag keeps them (UTF-8).
using LabelMap = std::unordered_map<std::string_view, VString>;

// The label of each attribute shown in the list after the message; an empty
// label hides the attribute, a name not here shows as "name=".
const LabelMap& Labels()
{
    // Built on first use and never freed, so that it can still be read while the program's static
    // objects are being destroyed. The keys are views of string literals, which live as long as
    // the program.
    static const LabelMap* sLabels = [] {
        static const char* const kPairs[][2] = {
            {"message", ""},
            {"error_code", ""},
            {"level", ""},
            {"source", ""},
            {"component_signature", ""},
            {"task_id", "task="},
            {"task_name", "taskName="},
            {"socket", "socket="},
            {"local_addr", "localAddr="},
            {"local_port", "localPort="},
            {"peer_addr", "peerAddr="},
            {"peer_port", "peerPort="},
            {"exchange_id", "exchangeEndpointId="},
            {"is_blocking", "blocking="},
            {"is_ssl", "SSL="},
            {"is_select_io", "selectIO="},
            {"ms_timeout", "timeout="},
            {"count_bytes_asked", "asked="},
            {"count_bytes_sent", "sent="},
            {"count_bytes_received", "received="},
            {"ms_spent", "executionTime="},
            {"dump_offset", "offset="},
            {"dump_buffer", "data="},
            {"file_name", "fileName="},
            {"line_number", "lineNumber="},
            {"stack_crawl", "stackCrawl="},
            {"user_id", "UUID="},
        };
        auto* map = new LabelMap();
        for (const auto& pair : kPairs)
            map->emplace(std::string_view(pair[0]), VString(pair[1]));
        return map;
    }();
    return *sLabels;
}

}  // namespace

VLog4jMsgFileLogger::VLog4jMsgFileLogger(VFolder* folder, const VString& name) : fName(name), fListener(this)
{
    fFolder.Set(folder);
    fStartTime.Clear();
}

VLog4jMsgFileLogger::~VLog4jMsgFileLogger()
{
    // The listener is a member that points back to this object, so it must be unregistered before
    // the members go away.
    Stop();
    fFolder.Clear();
}

void VLog4jMsgFileLogger::Start()
{
    if (!fFolder || fName.IsEmpty())
        return;
    // Looks for the first number without a file and takes the one before it: with files 1 to 3,
    // next stops at 4 and number 3 is opened; with none, number 1. The search stops at the first
    // gap, so files 1 and 3 alone lead to number 1.
    int32 next = 1;
    for (;; ++next) {
        VString name;
        BuildLogFileName(fName, next, name);
        VRefPtr<VFile> file(new VFile(*fFolder, name, FPS_POSIX));
        if (!file->Exists())
            break;
    }
    Start(next >= 2 ? next - 1 : 1);
}

void VLog4jMsgFileLogger::Start(int32 number)
{
    StLocker<VCriticalSection> lock(fFileLock);
    // A second start leaves the open file as it is, whatever the number asked for.
    if (fFile != nullptr || !fFolder || fName.IsEmpty())
        return;
    auto* file = new VSplitableLogFile(fFolder.Get(), fName, number, false);
    // Start answers nothing, so a caller learns of the failure from IsStarted, which stays false,
    // and from GetLastWriteError, which gives the error kept here.
    if (!file->Open(false, false)) {
        fLastWriteError = file->GetLastError();
        delete file;
        return;
    }
    fFile = file;
    fLastWriteError = VE_OK;
    VTime::Now(fStartTime);
    if (VProcess* process = VProcess::Get(); process != nullptr && process->GetLogger() != nullptr)
        process->GetLogger()->AddLogListener(&fListener);
}

void VLog4jMsgFileLogger::Stop()
{
    if (!IsStarted())
        return;
    // Unregistered outside the file lock: the logger's task may be inside
    // Put, holding the listener lock and waiting for the file lock, so
    // taking the listener lock under the file lock could deadlock. The
    // removal first hands the pending entries to the file.
    if (VProcess* process = VProcess::Get(); process != nullptr && process->GetLogger() != nullptr)
        process->GetLogger()->RemoveLogListener(&fListener);
    StLocker<VCriticalSection> lock(fFileLock);
    // Tested again because the lock was free since IsStarted: another task may have finished its
    // own Stop in the meantime.
    if (fFile == nullptr)
        return;
    fFile->Close();
    // Read after Close, so that an error met while closing counts too, and kept here because the
    // file object is deleted next; GetLastWriteError can still give it afterwards.
    if (fLastWriteError == VE_OK)
        fLastWriteError = fFile->GetLastError();
    delete fFile;
    fFile = nullptr;
    fStartTime.Clear();
}

bool VLog4jMsgFileLogger::IsStarted() const
{
    StLocker<VCriticalSection> lock(fFileLock);
    return fFile != nullptr;
}

VError VLog4jMsgFileLogger::Flush()
{
    StLocker<VCriticalSection> lock(fFileLock);
    if (fFile == nullptr)
        return VE_OK;
    fFile->Flush();
    return fFile->GetLastError();
}

VError VLog4jMsgFileLogger::GetLastWriteError() const
{
    StLocker<VCriticalSection> lock(fFileLock);
    // An error of the open file comes first; otherwise the answer is what a failed Start or the
    // last Stop left.
    if (fFile != nullptr && fFile->GetLastError() != VE_OK)
        return fFile->GetLastError();
    return fLastWriteError;
}

bool VLog4jMsgFileLogger::_ShouldLog(EMessageLevel level) const
{
    // Bit n of the mask stands for level n: a mask of 0x60 has bits 5 and 6 set and lets through
    // WARN and ERROR. The "& 31" keeps the shift below the width of the type, as a larger shift
    // would be undefined.
    return (fLevelMask & (1u << (static_cast<uint32>(level) & 31))) != 0;
}

bool VLog4jMsgFileLogger::ShouldLog(EMessageLevel level) const
{
    return IsStarted() && _ShouldLog(level);
}

const char* VLog4jMsgFileLogger::GetMessageLevelName(EMessageLevel level)
{
    // Indexed by the level's value, so the order must follow the values of EMessageLevel. A level
    // outside 0 to 7 is written as "INFO".
    static const char* const kNames[] = {"DUMP", "TRACE", "ASSERT", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    return level >= 0 && level <= 7 ? kNames[level] : "INFO";
}

void VLog4jMsgFileLogger::GetLogFolderPath(VFilePath& out) const
{
    out = fFolder ? fFolder->GetPath() : VFilePath();
}

void VLog4jMsgFileLogger::SetLogMaxNumberToKeep(int32 count)
{
    StLocker<VCriticalSection> lock(fFileLock);
    // The count is kept by the file object only: it has no effect before Start, and must be set
    // again after each Start, which makes a new object.
    if (fFile != nullptr)
        fFile->SetMaxLogsToKeep(count);
}

int32 VLog4jMsgFileLogger::GetLogMaxNumberToKeep() const
{
    StLocker<VCriticalSection> lock(fFileLock);
    return fFile != nullptr ? fFile->GetMaxLogsToKeep() : 0;
}

void VLog4jMsgFileLogger::BuildLogFileName(const VString& name, int32 number, VString& out)
{
    VSplitableLogFile::BuildLogFileName(name, number, out);
}

// Leaves the source and the message empty, with the information level, when the entry is null.
// Otherwise the message is "[code] text (label=value, ...)", where the code part is left out when
// it is 0 and the parentheses are written even when there is nothing to list.
void VLog4jMsgFileLogger::GetLogInfosFromBag(const VValueBag* entry, VString& source, EMessageLevel& level,
                                             VString& message)
{
    source.Clear();
    message.Clear();
    level = EML_Information;
    if (entry == nullptr)
        return;
    level = ILoggerBagKeys::level.Get(*entry);
    if (!ILoggerBagKeys::source.Get(*entry, source)) {
        VProcess* process = VProcess::Get();
        source = process != nullptr ? process->GetLogSourceIdentifier() : VProcess::GetDefaultLogSourceIdentifier();
    }
    uint64 code = 0;
    ILoggerBagKeys::error_code.Get(*entry, code);
    uint32 signature = 0;
    // Without a signature of its own, the entry uses the upper half of the error code:
    // 0x7465737400000005 gives the signature 0x74657374, added to the source after a dot, and the
    // message begins with "[5] ".
    if (!ILoggerBagKeys::component_signature.Get(*entry, signature))
        signature = static_cast<uint32>(code >> 32);
    if (signature != 0) {
        if (!source.IsEmpty())
            source.AppendUniChar('.');
        source.AppendOsType(signature);
    }
    if (code != 0) {
        message.AppendUniChar('[');
        // The lower half is shown as a signed number, so 0xFFFFFFFF reads "-1".
        message.AppendLong(static_cast<int32>(static_cast<uint32>(code & 0xFFFFFFFFu)));
        message.AppendCString("] ");
    }
    VString text;
    ILoggerBagKeys::message.Get(*entry, text);
    message.AppendString(text);

    const LabelMap& labels = Labels();
    message.AppendCString(" (");
    bool first = true;
    // The attributes in order, read in place: a hidden one costs a look at
    // its name's bytes only.
    const VPackedDictionary_with_backstore& attributes = entry->GetAttributes();
    const size_t count = attributes.GetCount();
    VString shown;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name(attributes.GetKeyBytesAt(i), attributes.GetKeyLengthAt(i));
        const auto found = labels.find(name);
        if (found != labels.end() && found->second.IsEmpty())
            continue;
        const VValueSingle* value = attributes.GetValueObjectAt(i);
        if (value == nullptr)
            continue;
        value->GetString(shown);
        // FindUniChar answers 0 when there is no match. Line feeds in a value become " ; ", so
        // that they do not break the list over several lines of the log.
        if (shown.FindUniChar('\n') != 0)
            shown.Exchange(VString("\n"), VString(" ; "));
        if (!first)
            message.AppendCString(", ");
        // Cleared only once an attribute is really shown, so hidden or null ones leave no stray
        // comma.
        first = false;
        if (found != labels.end()) {
            message.AppendString(found->second);
        } else {
            VString text;
            // GetNthAttribute counts from 1, the dictionary from 0. With a task_id of 12 and an
            // unlisted attribute foo of 3, the list reads "(task=12, foo=3)"; the known labels
            // bring their own '='.
            entry->GetNthAttribute(static_cast<int32>(i + 1), &text);
            message.AppendString(text);
            message.AppendUniChar('=');
        }
        message.AppendString(shown);
    }
    message.AppendUniChar(')');
}

void VLog4jMsgFileLogger::VLog4jLogListener::Put(const std::vector<const VValueBag*>& entries)
{
    // Held for the whole batch, so that Stop cannot delete the file between two entries. Log takes
    // the same lock again on the same task, so it must be one that its holder can enter again.
    StLocker<VCriticalSection> lock(fOwner->fFileLock);
    if (fOwner->fFile == nullptr)
        return;
    for (const VValueBag* entry : entries) {
        VString source;
        VString message;
        EMessageLevel level = EML_Information;
        GetLogInfosFromBag(entry, source, level, message);
        Log(source, level, message);
    }
    // One flush for the batch instead of one per line; Log does not flush, so a direct caller has
    // to call Flush itself.
    fOwner->fFile->Flush();
}

void VLog4jMsgFileLogger::VLog4jLogListener::Log(const VString& source, EMessageLevel level, const VString& message)
{
    const std::string sourceText = to_string(source);
    const std::string messageText = to_string(message);
    Log(sourceText.c_str(), messageText.c_str(), level);
}

// Keeps the text of the last second and rewrites only its milliseconds while the second stays the
// same. The text is shared by all calls, so the caller must hold fFileLock and use the result
// before the next call.
const std::string& VLog4jMsgFileLogger::VLog4jLogListener::_TimeText(const VTime& now)
{
    // The zone's offset changes on whole seconds, so that the text of a
    // second holds for each of its milliseconds.
    const int64 milliseconds = now.GetMilliseconds();
    // Negative times get -1, which always formats afresh: the remainder below would be negative
    // and give no valid digits.
    const int64 second = milliseconds >= 0 ? milliseconds / 1000 : -1;
    constexpr size_t kLength = 23;  // "YYYY-MM-DDTHH:MM:SS.mmm"
    if (second < 0 || second != fTextSecond || fTimeText.size() != kLength) {
        VString time;
        now.GetRfc3339String(time, eRfc3339_LocalNoOffset);
        fTimeText = to_string(time);
        // The text is reused only when it has the expected length and a point at index 19;
        // otherwise -1 makes the next call format again.
        fTextSecond = fTimeText.size() == kLength && fTimeText[19] == '.' ? second : -1;
        return fTimeText;
    }
    int32 part = static_cast<int32>(milliseconds % 1000);
    // Fills indexes 22, 21 and 20 from the last digit back, zeros included: 45 milliseconds become
    // "045".
    for (size_t i = kLength; i > kLength - 3; --i) {
        fTimeText[i - 1] = static_cast<char>('0' + part % 10);
        part /= 10;
    }
    return fTimeText;
}

void VLog4jMsgFileLogger::VLog4jLogListener::Log(const char* source, const char* message, EMessageLevel level)
{
    StLocker<VCriticalSection> lock(fOwner->fFileLock);
    // Tested under the lock, so the file cannot be closed between the test and the append.
    if (fOwner->fFile == nullptr || !fOwner->_ShouldLog(level) || fOwner->IsPaused())
        return;
    VTime now;
    VTime::Now(now);
    // "[<sequence> ]<time> [<source>] <level> - <message>", each text up to
    // its first zero byte.
    fLine.clear();
    const uint64 sequence = ILogger::GetSequenceNumber();
    if (sequence != 0) {
        // The largest 64-bit number has 20 digits, so the conversion always fits and its error
        // code need not be read.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, sequence);
        fLine.append(digits, written.ptr);
        fLine.push_back(' ');
    }
    fLine.append(_TimeText(now));
    fLine.append(" [");
    fLine.append(source);
    fLine.append("] ");
    fLine.append(GetMessageLevelName(level));
    fLine.append(" - ");
    fLine.append(message);
    fLine.push_back('\n');
    fOwner->fFile->AppendString(fLine.c_str());
}

}  // namespace vemo
