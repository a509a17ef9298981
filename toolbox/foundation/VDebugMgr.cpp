/*
 * Turns failed assertions, thrown errors and debug messages into reports on one process-wide
 * object. AssertFailed and ErrorThrown first ask ReportingContext for a usable task context, then
 * hold StReporting while they consult the ignore tables, the assert file, the process logger and
 * the handler, so a report raised by that work is not made again inside itself. The handler's
 * answer feeds back into the ignore tables, a debugger break or an immediate exit. Assert-file
 * output passes through WriteToAssertFile and _OpenAssertFile, which share the cached path, the
 * opened flag and the rotation count. Init must run, or messages be switched on, before reports
 * get through.
 */
#include "toolbox/foundation/VDebugMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Debugger.h"
#include "toolbox/foundation/IDebugMessageHandler.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VMainBundlePath.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/ILogger.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"
#include "toolbox/tasks/VDebugContext.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

// Constant-initialised, so that it can be used by the constructors and
// destructors of other static objects whatever their order.
constinit VDebugMgr VDebugMgr::sInstance;

namespace {

// A bundle path of this length or longer gets no assert file; the same limit sizes the buffer for
// a rotated file's name.
constexpr size_t kLongestPath = 4096;
constexpr uint32 kSkippedFrames = 4;
constexpr uint32 kKeptFrames = 8;

// The calling task's context when a report can be made for it: messages on,
// a task, low-level depth 0 and no report in progress.
VDebugContext* ReportingContext(bool messagesEnabled)
{
    if (!messagesEnabled)
        return nullptr;
    VDebugContext* context = VDebugContext::GetCurrent();
    if (context == nullptr || context->IsLowLevelMode() || context->IsReporting())
        return nullptr;
    return context;
}

// Sets the reporting flag for the life of a report.
class StReporting {
public:
    // The destructor clears the flag instead of restoring an earlier value. That is enough because
    // a guard is made only after IsReporting has been found false, so guards on one context do not
    // nest.
    explicit StReporting(VDebugContext& context) : fContext(context) { fContext.SetReporting(true); }
    ~StReporting() { fContext.SetReporting(false); }
    StReporting(const StReporting&) = delete;
    StReporting& operator=(const StReporting&) = delete;

private:
    VDebugContext& fContext;
};

// The file name and line are joined without a separator: "a.cpp" and 12 give "a.cpp12". A null
// file counts as empty, since building a std::string from a null pointer is not allowed.
std::string AssertKey(const char* file, int line)
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", line);
    return std::string(file != nullptr ? file : "") + number;
}

std::string FormatAssert(const char* condition, const char* file, int line)
{
    // Short texts are formatted once on the stack. The result of snprintf excludes the terminating
    // NUL, so up to 511 characters fit; a result of 600 means the text was cut, and it is
    // formatted again into 601 bytes that are then trimmed to 600.
    char stackText[512];
    const int length = std::snprintf(stackText, sizeof stackText, "Assert Failed: %s, %s, %d\n",
                                     condition != nullptr ? condition : "", file != nullptr ? file : "", line);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof stackText)
        return std::string(stackText, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "Assert Failed: %s, %s, %d\n", condition != nullptr ? condition : "",
                  file != nullptr ? file : "", line);
    text.resize(static_cast<size_t>(length));
    return text;
}

VString FromUTF8(const std::string& text)
{
    return VString(text.data(), text.size(), VTC_UTF_8);
}

// The wrapper is itself a printf format and must hold exactly one %s, which receives the finished
// stamp.
void WriteLocalTime(FILE* file, const char* format, const char* wrapper)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[200];
    // When strftime answers 0 the buffer's contents are unspecified, so the stamp is emptied
    // before it is printed.
    if (std::strftime(stamp, sizeof stamp, format, &local) == 0)
        stamp[0] = 0;
    std::fprintf(file, wrapper, stamp);
}

[[noreturn]] void QuitNow()
{
    // _Exit skips static destructors and atexit handlers and need not flush open streams, so
    // anything that must survive a quit has to be written and closed beforehand, as
    // WriteToAssertFile does.
    std::_Exit(VDebugMgr::kQuitExitStatus);
}

}  // namespace

VDebugMgr::~VDebugMgr()
{
    // The handler and the path go first through DeInit. The ignore tables are freed only here, so
    // they outlast a DeInit followed by another Init.
    DeInit();
    delete fIgnoredAsserts;
    fIgnoredAsserts = nullptr;
    delete fIgnoredErrors;
    fIgnoredErrors = nullptr;
}

bool VDebugMgr::Init()
{
    fMessagesEnabled = true;
    return true;
}

void VDebugMgr::DeInit()
{
    SetDebugMessageHandler(nullptr);
    fMessagesEnabled = false;
    fAssertFileLogging = false;
    _FreeAssertFilePath();
}

void VDebugMgr::SetDebugMessageHandler(IDebugMessageHandler* handler)
{
    if (handler == fHandler)
        return;
    // The new handler is retained and stored before the old one is released, so code run by that
    // release already finds the new handler in place.
    if (handler != nullptr)
        handler->Retain();
    IDebugMessageHandler* previous = fHandler;
    fHandler = handler;
    if (previous != nullptr)
        previous->Release();
}

bool VDebugMgr::SetBreakOnAssert(bool on)
{
    return std::exchange(fBreakOnAssert, on);
}

bool VDebugMgr::SetBreakOnDebugMsg(bool on)
{
    return std::exchange(fBreakOnDebugMsg, on);
}

bool VDebugMgr::SetMessagesEnabled(bool on)
{
    return std::exchange(fMessagesEnabled, on);
}

bool VDebugMgr::SetLogInDebugger(bool on)
{
    return std::exchange(fLogInDebugger, on);
}

bool VDebugMgr::SetAssertFileLogging(bool on)
{
    return std::exchange(fAssertFileLogging, on);
}

void VDebugMgr::StartLowLevelMode()
{
    // The context keeps a depth, not a switch, so each start needs its own stop on the same task.
    if (VDebugContext* context = VDebugContext::GetCurrent())
        context->StartLowLevelMode();
}

void VDebugMgr::StopLowLevelMode()
{
    if (VDebugContext* context = VDebugContext::GetCurrent())
        context->StopLowLevelMode();
}

bool VDebugMgr::AssertFailed(const char* condition, const char* file, int line)
{
    // With messages off nothing is printed or recorded, yet the caller is still told to break if
    // that flag is set.
    if (!fMessagesEnabled)
        return fBreakOnAssert;
    const std::string text = FormatAssert(condition, file, line);
    // This comes before the context check, so the text is also printed outside a task, in
    // low-level mode and during another report, and even for an assertion that is being ignored.
    if (fLogInDebugger)
        std::fputs(text.c_str(), stderr);
    VDebugContext* context = ReportingContext(fMessagesEnabled);
    if (context == nullptr)
        return fBreakOnAssert;

    // From here to every return the task counts as reporting. An assertion that fails in the
    // logger or the handler gets no context and ends at the check above.
    StReporting reporting(*context);
    const std::string key = AssertKey(file, line);
    // An ignored assertion answers false even when fBreakOnAssert is on.
    if (fIgnoreAllAsserts || (fIgnoredAsserts != nullptr && std::find(fIgnoredAsserts->begin(), fIgnoredAsserts->end(),
                                                                      key) != fIgnoredAsserts->end()))
        return false;
    if (fAssertFileLogging)
        WriteToAssertFile(FromUTF8(text), true, true);
    if (ILogger* logger = VErrorContext::GetProcessLogger())
        logger->LogAssertIfNecessary(condition, file, line);
    if (fHandler == nullptr)
        return fBreakOnAssert;
    // Once a handler is installed its answer decides alone, and fBreakOnAssert is no longer
    // consulted.
    switch (fHandler->AssertFailed(*context, condition, file, line)) {
        case kDebugBreak: return true;
        case kDebugQuit: QuitNow();
        case kDebugIgnore:
            if (fIgnoredAsserts == nullptr)
                fIgnoredAsserts = new std::vector<std::string>();
            // No duplicate can enter, because a key already in the list returned before the
            // handler was asked.
            fIgnoredAsserts->push_back(key);
            return false;
        case kDebugIgnoreAll: fIgnoreAllAsserts = true; return false;
        default: return false;
    }
}

void VDebugMgr::ErrorThrown(VErrorBase* error)
{
    if (error == nullptr)
        return;
    VDebugContext* context = ReportingContext(fMessagesEnabled);
    if (context == nullptr)
        return;
    bool breakAfter = false;
    {
        // This inner block ends the reporting state before the debugger break below; the early
        // return for ignored errors clears it too.
        StReporting reporting(*context);
        const VError code = error->GetError();
        // Ignoring goes by error code, wherever the error arose, and is tested before any output,
        // so an ignored error reaches neither the file, the logger nor the error stream.
        if (fIgnoreAllErrors || (fIgnoredErrors != nullptr && fIgnoredErrors->count(code) != 0))
            return;
        VString text("Error: ");
        VString dump;
        error->DumpToString(dump);
        text.AppendString(dump);
        text.AppendUniChar('\n');
        if (fAssertFileLogging)
            WriteToAssertFile(text, true, true);
        if (ILogger* logger = VErrorContext::GetProcessLogger())
            logger->LogErrorIfNecessary(error);
        if (fLogInDebugger)
            std::fputs(to_string(text).c_str(), stderr);
        if (fHandler != nullptr) {
            switch (fHandler->ErrorThrown(*context, error)) {
                case kDebugBreak: breakAfter = true; break;
                case kDebugQuit: QuitNow();
                case kDebugIgnore:
                    if (fIgnoredErrors == nullptr)
                        fIgnoredErrors = new std::set<VError>();
                    fIgnoredErrors->insert(code);
                    break;
                case kDebugIgnoreAll: fIgnoreAllErrors = true; break;
                default: break;
            }
        }
    }
    // The handler's wish to break is only remembered above and carried out here, so the task does
    // not stop in the debugger with its reporting flag still set.
    if (breakAfter && context->UserInteractionAllowed())
        platform::TrapIntoDebugger();
}

void VDebugMgr::DebugMsg(const char* format, va_list arguments)
{
    if (!fMessagesEnabled || format == nullptr)
        return;
    VDebugContext* context = VDebugContext::GetCurrent();
    if (context == nullptr)
        return;
    // The first vsnprintf only measures, and it uses up the list it is given. The copy takes that
    // pass so that the caller's arguments are still unread for the second one.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    // In low-level mode the text stays a plain std::string and goes straight to the error stream,
    // bypassing VString, the assert file and the logger.
    if (context->IsLowLevelMode()) {
        if (fLogInDebugger)
            std::fputs(text.c_str(), stderr);
        if (fBreakOnDebugMsg && context->UserInteractionAllowed())
            platform::TrapIntoDebugger();
        return;
    }
    DebugMsg(FromUTF8(text));
}

void VDebugMgr::DebugMsg(const VString& text)
{
    VDebugContext* context = fMessagesEnabled ? VDebugContext::GetCurrent() : nullptr;
    if (context != nullptr && !context->IsReporting()) {
        // Unlike the other reports this one does not use ReportingContext, because a message in
        // low-level mode is still printed; only the file and the logger are left out.
        StReporting reporting(*context);
        if (!context->IsLowLevelMode()) {
            if (fAssertFileLogging)
                WriteToAssertFile(text, true, true);
            ILogger* logger = VErrorContext::GetProcessLogger();
            if (logger != nullptr && logger->ShouldLog(EML_Debug)) {
                VString message(text);
                const int32 length = message.GetLength();
                // Character positions start at 1, so GetUniChar(length) is the last character. One
                // closing newline is dropped for the logger: "done\n" has length 5 and is cut to
                // 4.
                if (length > 0 && message.GetUniChar(length) == '\n')
                    message.Truncate(length - 1);
                auto* bag = new VValueBag();
                ILoggerBagKeys::message.Set(*bag, message);
                ILoggerBagKeys::level.Set(*bag, EML_Debug);
                logger->LogBag(bag);
                // Drops the reference that came with new, once the logger has had the bag.
                bag->Release();
            }
        }
        if (fLogInDebugger)
            std::fputs(to_string(text).c_str(), stderr);
    }
    // The reporting guard has already ended here, and the check is also reached when the message
    // itself was not reported.
    if (fBreakOnDebugMsg) {
        VDebugContext* current = VDebugContext::GetCurrent();
        if (current != nullptr && current->UserInteractionAllowed())
            platform::TrapIntoDebugger();
    }
}

void VDebugMgr::WriteToAssertFile(const VString& text, bool withTimeStamp, bool withStackCrawl)
{
    // fAssertFileLogging is not tested here; the reporting methods test it before they call.
    const std::string bytes = to_string(text);
    FILE* file = _OpenAssertFile(withTimeStamp, withStackCrawl);
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void VDebugMgr::_FreeAssertFilePath()
{
    std::free(fAssertFilePath);
    fAssertFilePath = nullptr;
}

const char* VDebugMgr::_GetAssertFilePath()
{
    // The path is worked out once and kept until DeInit. An empty stored path counts as none and
    // is worked out again. The result belongs to the manager and must not be freed by the caller.
    if (fAssertFilePath != nullptr) {
        if (fAssertFilePath[0] != 0)
            return fAssertFilePath;
        _FreeAssertFilePath();
    }
    const std::string bundle = MainBundlePath();
    if (bundle.empty() || bundle.size() >= kLongestPath)
        return nullptr;
    // The path is kept as ASCII: a bundle path with other characters has no
    // assert file.
    if (std::any_of(bundle.begin(), bundle.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return nullptr;
    const std::string path = PathWithoutExtension(bundle) + "_asserts.txt";
    // strdup allocates with malloc, which is why _FreeAssertFilePath uses free and not delete.
    fAssertFilePath = ::strdup(path.c_str());
    return fAssertFilePath;
}

FILE* VDebugMgr::_OpenAssertFile(bool withTimeStamp, bool withStackCrawl)
{
    const char* path = _GetAssertFilePath();
    if (path == nullptr)
        return nullptr;
    FILE* file = nullptr;
    if (!fAssertFileOpened) {
        // Set before the open is tried, so if that open fails, later entries append instead of
        // replacing the file.
        fAssertFileOpened = true;
        file = std::fopen(path, "w");
        if (file == nullptr)
            return nullptr;
        WriteLocalTime(file, "%A, %B %d, %Y %I:%M:%S %p", "Ostra log file opened on %s\n\n");
    } else {
        file = std::fopen(path, "a");
        if (file == nullptr)
            return nullptr;
        // The position right after opening for append is not guaranteed to be the end, so the seek
        // is needed for ftell to give the file's size.
        std::fseek(file, 0, SEEK_END);
        if (std::ftell(file) > kAssertFileLimit) {
            std::fclose(file);
            char rotated[kLongestPath + 16];
            // The old count names the rotated file and the new count plus one goes into the
            // header: the first rotation renames the file to "..._asserts.txt0", raises the count
            // to 1 and writes "2 nth log opened on".
            std::snprintf(rotated, sizeof rotated, "%s%d", path, fRotationCount);
            std::rename(path, rotated);
            ++fRotationCount;
            file = std::fopen(path, "w");
            if (file == nullptr)
                return nullptr;
            char header[64];
            // The doubled percent sign leaves a %s in the header, which WriteLocalTime then fills
            // with the stamp.
            std::snprintf(header, sizeof header, "%d nth log opened on %%s\n\n", fRotationCount + 1);
            WriteLocalTime(file, "%A, %B %d, %Y %I:%M:%S %p", header);
        }
    }
    // Either branch puts a blank line before the entry; with neither a stamp nor a stack the text
    // follows the previous entry directly.
    if (withTimeStamp) {
        std::fputs("\n", file);
        WriteLocalTime(file, "%m/%d/%y, %X", "%s\n");
    } else if (withStackCrawl) {
        std::fputs("\n", file);
    }
    if (withStackCrawl) {
        XMacStackCrawl crawl;
        crawl.LoadFrames(kSkippedFrames, kKeptFrames);
        crawl.Dump(file);
    }
    return file;
}

void VDebugMgr::Break()
{
    VDebugContext* context = VDebugContext::GetCurrent();
    if (context != nullptr && context->UserInteractionAllowed())
        platform::TrapIntoDebugger();
}

void VDebugMgr::Abort()
{
    QuitNow();
}

void VDebugMgr::fprintf_console(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf_console(format, arguments);
    va_end(arguments);
}

void VDebugMgr::vfprintf_console(const char* format, va_list arguments)
{
    // Writes whatever the manager's flags say; a null format prints nothing.
    if (format != nullptr)
        std::vfprintf(stderr, format, arguments);
}

bool VDebugMgr::_GetDebuggerType(VDebuggerType* type)
{
    if (type != nullptr)
        *type = 2;
    return true;
}

}  // namespace vemo
