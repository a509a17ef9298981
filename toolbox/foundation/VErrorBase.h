#pragma once
// Error codes and the error object that failing code pushes onto the calling
// task's error context.
//
// A VError holds a four-character component signature in its high 32 bits
// (first character in the most significant byte) and a signed error number in
// its low 32 bits; 0 is success. A failing operation returns its code and
// pushes a VErrorBase carrying it; the error keeps its parameters in a JSON
// object, describes itself through localizers registered by signature, and
// saves itself as a bag or a JSON object.

#include <string_view>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"

namespace vemo {

class ILocalizer;
class VJSONObject;
class VValueBag;

// Component signatures.
inline constexpr uint32 kSIGNATURE_VEMO = static_cast<uint32>(MakeOsType("vemo"));    // the toolbox
inline constexpr uint32 kSIGNATURE_POSIX = static_cast<uint32>(MakeOsType("POSX"));   // errno values
inline constexpr uint32 kSIGNATURE_MACH = static_cast<uint32>(MakeOsType("MACH"));    // Mach kernel statuses
inline constexpr uint32 kSIGNATURE_CARBON = static_cast<uint32>(MakeOsType("CARB"));  // OSStatus values
inline constexpr uint32 kSIGNATURE_COCOA = static_cast<uint32>(MakeOsType("COCO"));   // Cocoa error codes
inline constexpr uint32 kSIGNATURE_OSRT = static_cast<uint32>(MakeOsType("OSRT"));    // host runtime
inline constexpr uint32 kSIGNATURE_UPOT = static_cast<uint32>(MakeOsType("UPOT"));    // the updater
inline constexpr uint32 kSIGNATURE_XMLC = static_cast<uint32>(MakeOsType("xmlc"));    // XML parsing
inline constexpr uint32 kSIGNATURE_PW32 = static_cast<uint32>(MakeOsType("PW32"));

constexpr VError MakeVError(uint32 signature, int32 number) noexcept
{
    return (static_cast<VError>(signature) << 32) | static_cast<uint32>(number);
}
constexpr uint32 ErrorSignature(VError error) noexcept
{
    return static_cast<uint32>(error >> 32);
}
constexpr int32 ErrorNumber(VError error) noexcept
{
    return static_cast<int32>(static_cast<uint32>(error));
}

// Toolbox error numbers.
inline constexpr VError VE_UNKNOWN_ERROR = MakeVError(kSIGNATURE_VEMO, 1);
inline constexpr VError VE_UNIMPLEMENTED = MakeVError(kSIGNATURE_VEMO, 2);
inline constexpr VError VE_INVALID_PARAMETER = MakeVError(kSIGNATURE_VEMO, 3);
// The process's start-up (its Init) failed; a program then exits 1.
inline constexpr VError VE_PROCESS_INIT_FAILED = MakeVError(kSIGNATURE_VEMO, 4);
inline constexpr VError VE_ACCESS_DENIED = MakeVError(kSIGNATURE_VEMO, 5);
inline constexpr VError VE_USER_ABORT = MakeVError(kSIGNATURE_VEMO, 6);
inline constexpr VError VE_MEMORY_FULL = MakeVError(kSIGNATURE_VEMO, 100);
inline constexpr VError VE_STRING_ALLOC_FAILED = MakeVError(kSIGNATURE_VEMO, 107);
inline constexpr VError VE_STREAM_EOF = MakeVError(kSIGNATURE_VEMO, 200);
inline constexpr VError VE_STREAM_NOT_OPENED = MakeVError(kSIGNATURE_VEMO, 201);
inline constexpr VError VE_STREAM_ALREADY_OPENED = MakeVError(kSIGNATURE_VEMO, 202);
inline constexpr VError VE_STREAM_CANNOT_READ = MakeVError(kSIGNATURE_VEMO, 203);
inline constexpr VError VE_STREAM_CANNOT_WRITE = MakeVError(kSIGNATURE_VEMO, 204);
inline constexpr VError VE_STREAM_NO_FILE = MakeVError(kSIGNATURE_VEMO, 205);
inline constexpr VError VE_STREAM_USER_ABORTED = MakeVError(kSIGNATURE_VEMO, 206);
inline constexpr VError VE_STREAM_BAD_SIGNATURE = MakeVError(kSIGNATURE_VEMO, 207);
inline constexpr VError VE_STREAM_NO_TEXT_CONVERTER = MakeVError(kSIGNATURE_VEMO, 208);
inline constexpr VError VE_STREAM_TEXT_CONVERSION_FAILURE = MakeVError(kSIGNATURE_VEMO, 210);
inline constexpr VError VE_STREAM_CANNOT_UNGET = MakeVError(kSIGNATURE_VEMO, 211);
inline constexpr VError VE_STREAM_BAD_VERSION = MakeVError(kSIGNATURE_VEMO, 212);
inline constexpr VError VE_CONVERSION_FAILED = MakeVError(kSIGNATURE_VEMO, 300);
inline constexpr VError VE_INTL_MGR_FAILED = MakeVError(kSIGNATURE_VEMO, 305);
inline constexpr VError VE_RESOURCE_NOT_FOUND = MakeVError(kSIGNATURE_VEMO, 401);
// Open files.
inline constexpr VError VE_FILE_CANNOT_GET_POSITION = MakeVError(kSIGNATURE_VEMO, 213);
inline constexpr VError VE_FILE_CANNOT_SET_POSITION = MakeVError(kSIGNATURE_VEMO, 214);
inline constexpr VError VE_FILE_CANNOT_READ = MakeVError(kSIGNATURE_VEMO, 215);
inline constexpr VError VE_FILE_CANNOT_WRITE = MakeVError(kSIGNATURE_VEMO, 216);
inline constexpr VError VE_FILE_CANNOT_FLUSH = MakeVError(kSIGNATURE_VEMO, 217);
inline constexpr VError VE_FILE_CANNOT_GET_SIZE = MakeVError(kSIGNATURE_VEMO, 218);
inline constexpr VError VE_FILE_CANNOT_SET_SIZE = MakeVError(kSIGNATURE_VEMO, 219);
// Files.
inline constexpr VError VE_FILE_NOT_FOUND = MakeVError(kSIGNATURE_VEMO, 600);
inline constexpr VError VE_FILE_CANNOT_RENAME = MakeVError(kSIGNATURE_VEMO, 601);
inline constexpr VError VE_FILE_CANNOT_OPEN = MakeVError(kSIGNATURE_VEMO, 602);
inline constexpr VError VE_FILE_CANNOT_DELETE = MakeVError(kSIGNATURE_VEMO, 604);
inline constexpr VError VE_FILE_CANNOT_COPY = MakeVError(kSIGNATURE_VEMO, 605);
inline constexpr VError VE_FILE_CANNOT_MOVE = MakeVError(kSIGNATURE_VEMO, 606);
inline constexpr VError VE_FILE_CANNOT_CREATE = MakeVError(kSIGNATURE_VEMO, 607);
inline constexpr VError VE_FILE_CANNOT_GET_ATTRIBUTES = MakeVError(kSIGNATURE_VEMO, 608);
inline constexpr VError VE_FILE_CANNOT_SET_ATTRIBUTES = MakeVError(kSIGNATURE_VEMO, 609);
inline constexpr VError VE_FILE_CANNOT_CREATE_ALIAS = MakeVError(kSIGNATURE_VEMO, 610);
inline constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS = MakeVError(kSIGNATURE_VEMO, 611);
inline constexpr VError VE_FILE_CANNOT_REVEAL = MakeVError(kSIGNATURE_VEMO, 612);
inline constexpr VError VE_INVALID_FILE_NAME = MakeVError(kSIGNATURE_VEMO, 614);
inline constexpr VError VE_FILE_ALIAS_NOT_TO_FILE = MakeVError(kSIGNATURE_VEMO, 617);
inline constexpr VError VE_FILE_ALIAS_NOT_TO_FOLDER = MakeVError(kSIGNATURE_VEMO, 618);
// Folders.
inline constexpr VError VE_FOLDER_NOT_FOUND = MakeVError(kSIGNATURE_VEMO, 650);
inline constexpr VError VE_FOLDER_NOT_EMPTY = MakeVError(kSIGNATURE_VEMO, 651);
inline constexpr VError VE_FOLDER_CANNOT_CREATE = MakeVError(kSIGNATURE_VEMO, 652);
inline constexpr VError VE_FOLDER_CANNOT_DELETE = MakeVError(kSIGNATURE_VEMO, 653);
inline constexpr VError VE_FOLDER_CANNOT_GET_ATTRIBUTES = MakeVError(kSIGNATURE_VEMO, 654);
inline constexpr VError VE_FOLDER_CANNOT_SET_ATTRIBUTES = MakeVError(kSIGNATURE_VEMO, 655);
inline constexpr VError VE_FOLDER_CANNOT_REVEAL = MakeVError(kSIGNATURE_VEMO, 656);
inline constexpr VError VE_FOLDER_CANNOT_RENAME = MakeVError(kSIGNATURE_VEMO, 657);
inline constexpr VError VE_FOLDER_CANNOT_COPY_INTO_ITSELF = MakeVError(kSIGNATURE_VEMO, 660);
inline constexpr VError VE_FOLDER_CANNOT_MOVE_TO_TRASH = MakeVError(kSIGNATURE_VEMO, 661);
inline constexpr VError VE_DISK_FULL = MakeVError(kSIGNATURE_VEMO, 658);
// Named file systems.
inline constexpr VError VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING = MakeVError(kSIGNATURE_VEMO, 684);
inline constexpr VError VE_FILE_SYSTEM_QUOTA_EXCEEDED = MakeVError(kSIGNATURE_VEMO, 685);
inline constexpr VError VE_FILE_SYSTEM_INVALID_NAME = MakeVError(kSIGNATURE_VEMO, 686);
inline constexpr VError VE_FILE_SYSTEM_INVALID_DEFINITIONS = MakeVError(kSIGNATURE_VEMO, 687);

// JSON errors.
inline constexpr VError VE_JSON_PARSE_FAILED = MakeVError(kSIGNATURE_VEMO, 550);
inline constexpr VError VE_JSON_INVALID_TOKEN = MakeVError(kSIGNATURE_VEMO, 551);
inline constexpr VError VE_JSON_UNTERMINATED_STRING = MakeVError(kSIGNATURE_VEMO, 552);
inline constexpr VError VE_JSON_EXTRA_COMMA = MakeVError(kSIGNATURE_VEMO, 553);
inline constexpr VError VE_JSON_UNEXPECTED_END = MakeVError(kSIGNATURE_VEMO, 554);
inline constexpr VError VE_JSON_CIRCULAR = MakeVError(kSIGNATURE_VEMO, 900);             // a container within itself
inline constexpr VError VE_JSON_PATH_UNCLOSED_INDEX = MakeVError(kSIGNATURE_VEMO, 901);  // "a[2"
inline constexpr VError VE_JSON_PATH_EMPTY_PART = MakeVError(kSIGNATURE_VEMO, 902);      // "a..b", "a[]"
inline constexpr VError VE_JSON_PATH_INDEX_INTO_SCALAR = MakeVError(kSIGNATURE_VEMO, 903);
inline constexpr VError VE_JSON_PATH_NAME_INTO_SCALAR = MakeVError(kSIGNATURE_VEMO, 904);
inline constexpr VError VE_JSON_OBJECT_REPEATED = MakeVError(kSIGNATURE_VEMO, 916);  // met twice by a writer
inline constexpr VError VE_JSON_SORT_FAILED = MakeVError(kSIGNATURE_VEMO, 917);
inline constexpr VError VE_JSON_INDEX_OUT_OF_RANGE = MakeVError(kSIGNATURE_OSRT, -10713);

// Keys of the bag forms of errors and error contexts.
namespace ErrorBagKeys {
inline constexpr const char* error_code = "error_code";    // attribute, the whole code (64-bit)
inline constexpr const char* task_id = "task_id";          // attribute, 32-bit
inline constexpr const char* task_name = "task_name";      // attribute, text
inline constexpr const char* parameters = "parameters";    // element, the parameters as one bag
inline constexpr const char* error = "error";              // element, one bag per error
inline constexpr const char* error_stack = "error_stack";  // element, for callers
}  // namespace ErrorBagKeys

class VErrorBase : public VObject, public IRefCountable {
public:
    // Every constructor gives the creator the first reference.
    // Code 0, no task, an empty parameter object.
    VErrorBase();
    // The code and the calling task; parameters preset with "errCode" (the
    // number) and "componentSignature" (the four characters).
    explicit VErrorBase(VError code);
    // The code and the calling task; shares the given parameter object (one
    // reference of its own) without presets.
    VErrorBase(VError code, VJSONObject* parameters);
    // Code and task; the parameters are a deep copy.
    VErrorBase(const VErrorBase& other);
    VErrorBase& operator=(const VErrorBase&) = delete;

    // An error built from a JSON description: its "componentSignature" text
    // (else `signature`, stored into it) and its "errCode" number (else -1,
    // stored into it); signature 0 with number 0 gives VE_UNKNOWN_ERROR. The error
    // shares the completed object.
    static VErrorBase* Create(VJSONObject* description, uint32 signature);

    VError GetError() const { return fError; }
    int32 GetTaskID() const { return fTaskID; }
    // The parameter object (borrowed); never null unless a caller handed in null.
    VJSONObject* GetParameters() const { return fParameters; }

    // Parameters: a JSON text or number property, replacing an existing key.
    void SetString(const VString& key, const VString& text);
    void SetLong(const VString& key, int32 value);
    void SetLong8(const VString& key, int64 value);
    // Sets "message", the description that wins over every other source.
    void SetDescription(const VString& text);
    // Stores the current description as "message" unless one is set, so that
    // later texts depend on no localizer or system lookup.
    void FreezeDescription();

    // Texts; each replaces the content of `out`.
    // "Error code: %d (%.4s)" with the number and the signature.
    virtual void GetErrorString(VString& out) const;
    // "message"; else the localizer's template filled from the parameters;
    // else the system's text of a native code; else GetErrorString. Never empty.
    virtual void GetErrorDescription(VString& out) const;
    // "action_description" filled from the parameters, or empty text.
    virtual void GetActionDescription(VString& out) const;
    // "vemobase" for the toolbox's own codes, else "component: 'XXXX'".
    virtual void GetLocation(VString& out) const;
    virtual void GetTaskName(VString& name, int32* taskID) const;
    // One line each: error string, description, location, action (those not
    // empty), then "task %d, name: '%S'" or "task %d".
    virtual void DumpToString(VString& out) const;
    // With the process object, the dump as UTF-16 (at most size / 2 units);
    // without it, the line "Error code: %ld, component: '%.4s', task ID: %d"
    // in 8-bit text.
    CharSet DebugDump(char* buffer, int& size) const override;
    // The stack crawl is not captured: `out` is left unchanged.
    void GetStackCrawl(VString& out) const;
    const XMacStackCrawl& GetStackCrawlRecord() const { return fStackCrawl; }

    // Bag form: the attributes "error_code", "task_id", "task_name" and the
    // parameters as the one child bag of "parameters". Both answer 0.
    VError SaveToBag(VValueBag& bag) const;
    // Absent "error_code" or "task_id" leave the code or the ID; an absent
    // "task_name" clears the name.
    VError LoadFromBag(const VValueBag& bag);
    // A new object for the caller: "errCode", "componentSignature", "message".
    VJSONObject* CreateJSONObject() const;

    // The localizers of the error texts, by signature. The registry does not
    // own them. It has no lock: fill it at start-up, before other tasks run.
    static void RegisterLocalizer(uint32 signature, ILocalizer* localizer);
    static void UnregisterLocalizer(uint32 signature);
    static ILocalizer* GetLocalizer(uint32 signature);
    // True for code 0 (out unchanged); true with the template filled from
    // this error's parameters when the localizer knows the code; otherwise
    // clears `out` and answers false.
    bool CallLocalizer(ILocalizer* localizer, VError code, VString& out) const;

    // Native codes; none pushes an error.
    // 0 gives 0; any other status becomes a "CARB" code, mapped through the
    // native-error table when it is listed there.
    static VError MAC_MapCarbonErrorToVError(int32 status);
    // "POSX" and "CARB" codes listed in the native-error table give their
    // toolbox code, unlisted ones the fallback; "MACH" and "COCO" codes other
    // than 0 give the fallback; VE_UNKNOWN_ERROR gives the fallback; any other code is
    // returned as it is.
    static VError EncodedNativeErrorToVError(VError native, VError fallback);

    static VError Init() { return VE_OK; }
    static void DeInit() {}

    // Whether the process object exists: until it does, _ThrowError pushes
    // nothing and DebugDump writes its short line.
    static bool ProcessExists();

protected:
    ~VErrorBase() override;

    // Fills the "{key}" placeholders of `text` from the parameters; those
    // without a parameter are removed.
    void FormatWithParameters(VString& text) const;

private:
    friend struct VErrorBaseTestAccess;

    // Lets the tests play the time before the process object exists; null in
    // production.
    static bool (*sProcessExistsOverride)();

    void _SetTask();

    VError fError = VE_OK;
    int32 fTaskID = 0;
    VString fTaskName;
    VJSONObject* fParameters = nullptr;  // one reference
    XMacStackCrawl fStackCrawl;
};

// An error whose description is a message given at its creation.
class VErrorUserGenerated : public VErrorBase {
public:
    VErrorUserGenerated(VError code, const VString& message);
    void GetErrorDescription(VString& out) const override;
    void DumpToString(VString& out) const override;

private:
    VString fMessage;
};

// An error received from elsewhere, with the message it came with.
class VErrorImported : public VErrorBase {
public:
    VErrorImported(VError code, const VString& message);
    void GetErrorDescription(VString& out) const override;
    void DumpToString(VString& out) const override;
    // "REST Imported Error".
    void GetLocation(VString& out) const override;

private:
    VString fMessage;
};

// Creates an error with the code and the texts given as the parameters "p1",
// "p2" and "p3" and pushes it onto the calling task's error context
// (VTask::PushError). The failing operation returns the code itself.
void _ThrowError(VError error, const VString* p1 = nullptr, const VString* p2 = nullptr, const VString* p3 = nullptr);

// Takes over the caller's reference. With an outer (native) code other than
// 0, first pushes an error of that code, unless the calling task's error
// context filters the error's own code; then pushes the error, which is then
// the last error.
void _PushRetainedError(VErrorBase* error, VError outer = VE_OK);

// Pushes a VErrorUserGenerated with the text as its message; answers the code.
VError vThrowUserGeneratedError(VError code, const VString& text);

// Holds a new error of the code while the caller adds parameters, and pushes
// it when it ends (with the outer code in front of it, _PushRetainedError).
template <class ErrorType = VErrorBase>
class StThrowError {
public:
    explicit StThrowError(VError code, VError outer = VE_OK) : fError(new ErrorType(code)), fOuter(outer) {}
    ~StThrowError() { _PushRetainedError(fError, fOuter); }
    StThrowError(const StThrowError&) = delete;
    StThrowError& operator=(const StThrowError&) = delete;

    ErrorType* GetError() const { return fError; }
    ErrorType* operator->() const { return fError; }

private:
    ErrorType* fError;
    VError fOuter;
};

}  // namespace vemo
