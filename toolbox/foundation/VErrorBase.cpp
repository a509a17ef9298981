/*
 * Builds error objects that join a code, made of a component signature and a signed number, to a
 * JSON object of parameters and the task they arose on. Readable text is looked for in a fixed
 * order: the stored message, a localizer registered for the signature, the system's own text, then
 * a plain line with the code. Errors can be made from JSON, summarised as JSON, and saved to or
 * loaded from value bags. A fixed table turns native codes into toolbox ones. The functions at the
 * end create errors and push them onto the current task, with a per-thread flag that stops
 * _ThrowError from re-entering itself.
 */
#include "toolbox/foundation/VErrorBase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/SystemErrorText.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ILocalizer.h"

namespace vemo {

namespace {

// Parameter keys with a fixed meaning.
constexpr const char* kErrCode = "errCode";
constexpr const char* kComponentSignature = "componentSignature";
// GetErrorDescription looks for this key first, so a text stored under it takes the place of
// localizer and system texts.
constexpr const char* kMessage = "message";
constexpr const char* kActionDescription = "action_description";

// Native codes and the toolbox codes they stand for, searched from the first
// pair; the pair whose toolbox side is VE_UNKNOWN_ERROR ends the table. errno values are
// Linux's own, named by their symbols.
struct NativeError {
    VError native;
    VError toolbox;
};

// This and Posix are constexpr so that the table below can be built from them at compile time.
constexpr VError Carbon(int32 status)
{
    return MakeVError(kSIGNATURE_CARBON, status);
}
constexpr VError Posix(int32 error)
{
    return MakeVError(kSIGNATURE_POSIX, error);
}

constexpr NativeError kNativeErrors[] = {
    {VE_OK, VE_OK},
    {Carbon(-108), VE_MEMORY_FULL},         // out of memory
    {Carbon(-39), VE_STREAM_EOF},           // end of file
    {Carbon(-34), VE_DISK_FULL},            // disk full
    {Carbon(-43), VE_FILE_NOT_FOUND},       // file not found
    {Carbon(-120), VE_FOLDER_NOT_FOUND},    // folder not found
    {Carbon(-45), VE_ACCESS_DENIED},        // file locked
    {Carbon(-46), VE_ACCESS_DENIED},        // volume locked
    {Carbon(-192), VE_RESOURCE_NOT_FOUND},  // resource not found
    {Carbon(-37), VE_INVALID_FILE_NAME},    // bad name
    {Carbon(-54), VE_ACCESS_DENIED},        // permission
    {Carbon(-128), VE_USER_ABORT},          // user cancelled
    {Posix(ENOENT), VE_FILE_NOT_FOUND},
    {Posix(EACCES), VE_ACCESS_DENIED},
    {VE_OK, VE_UNKNOWN_ERROR},  // end of the table
};

// The table's toolbox code for a native code, or null.
const VError* FindNativeError(VError native)
{
    for (const NativeError& entry : kNativeErrors) {
        // The end test comes before the comparison, so the closing row is never matched by its
        // native side. A row mapped to VE_UNKNOWN_ERROR anywhere else would hide all rows after
        // it.
        if (entry.toolbox == VE_UNKNOWN_ERROR)
            break;
        if (entry.native == native)
            return &entry.toolbox;
    }
    return nullptr;
}

std::map<uint32, ILocalizer*>& Localizers()
{
    // Made on first use, so that static initialisers may register.
    static std::map<uint32, ILocalizer*> sLocalizers;
    // The map holds plain pointers and takes no reference, so a localizer must live until it is
    // unregistered or replaced.
    return sLocalizers;
}

// The four signature characters in reading order, NUL-terminated.
void SignatureChars(VError code, char (&chars)[5])
{
    const std::array<char, 5> split = SplitOsType(ErrorSignature(code));
    std::copy(split.begin(), split.end(), chars);
}

void SetUTF8(VString& out, const std::string& text)
{
    out.FromBlock(text.data(), text.size(), VTC_UTF_8);
}

// A JSON number truncated to a signed 32-bit error number: the low 32 bits of
// its integer part (0 for what no 64-bit integer holds).
int32 TruncateToErrorNumber(double number)
{
    // Converting a double outside the 64-bit range to an integer is undefined, so NaN, infinities
    // and magnitudes from 2^63 up are turned away first.
    if (!std::isfinite(number) || std::fabs(number) >= 9223372036854775808.0)
        return 0;
    // The fraction is cut toward zero, then the low 32 bits are read as signed: -1.5 gives -1, and
    // 4294967295 has the low bits 0xFFFFFFFF and also gives -1.
    return static_cast<int32>(static_cast<uint32>(static_cast<uint64>(static_cast<int64>(number))));
}

// The text of a text property, or false.
bool GetTextProperty(const VJSONObject* object, const char* key, VString& out)
{
    // Callers pass fParameters directly, which may be null. On false the output keeps its old
    // text, so a caller that reuses a string has to clear it.
    if (object == nullptr)
        return false;
    const VJSONValue value = object->GetProperty(key);
    if (!value.IsString())
        return false;
    value.GetString(out);
    return true;
}

VJSONValue SignatureText(uint32 signature)
{
    // Four units fit the inline buffer: building an error asks no string
    // block, so it also works when string blocks cannot be had.
    VStr4 text;
    text.FromOsType(signature);
    return VJSONValue(text);
}

// Set while this thread builds and pushes an error, so that a failure inside
// that work (a text that cannot grow when memory runs out) does not raise
// errors about itself without end.
thread_local bool tThrowingError = false;

}  // namespace

bool (*VErrorBase::sProcessExistsOverride)() = nullptr;

bool VErrorBase::ProcessExists()
{
    // While the override is null the real process decides; a function set there replaces that test
    // completely.
    return sProcessExistsOverride != nullptr ? sProcessExistsOverride() : VProcess::Get() != nullptr;
}

// Records no task, unlike the constructors that take a code.
VErrorBase::VErrorBase() : fParameters(new VJSONObject()) {}

VErrorBase::VErrorBase(VError code) : fError(code), fParameters(new VJSONObject())
{
    _SetTask();
    // Signature and number are also stored as parameters, so they are there for texts formatted
    // with the parameters. A double holds every 32-bit integer exactly.
    fParameters->SetProperty(kErrCode, VJSONValue(static_cast<double>(ErrorNumber(code))));
    fParameters->SetProperty(kComponentSignature, SignatureText(ErrorSignature(code)));
}

// Shares the caller's object instead of copying it and adds no keys of its own; Create fills in
// the missing ones beforehand. A null object is accepted, which is why the other methods test
// fParameters.
VErrorBase::VErrorBase(VError code, VJSONObject* parameters) : fError(code), fParameters(parameters)
{
    _SetTask();
    if (fParameters != nullptr)
        fParameters->Retain();
}

// The parameters are cloned, so later changes to one error do not show in the other. The task ID
// and name stay those of the original error, not of the task making the copy.
VErrorBase::VErrorBase(const VErrorBase& other)
    : VObject(other), IRefCountable(other), fError(other.fError), fTaskID(other.fTaskID), fTaskName(other.fTaskName)
{
    VJSONValue copy;
    if (other.fParameters != nullptr) {
        VJSONCloner cloner;
        other.fParameters->Clone(copy, cloner);
    }
    // The clone is held by the local value, so a reference is taken before that value goes away.
    // If there was nothing to clone, a new object keeps the copy's parameters non-null.
    fParameters = copy.GetObject();
    if (fParameters != nullptr)
        fParameters->Retain();
    else
        fParameters = new VJSONObject();
}

VErrorBase::~VErrorBase()
{
    if (fParameters != nullptr)
        fParameters->Release();
}

void VErrorBase::_SetTask()
{
    // Only toolbox tasks have IDs and names.
    if (const VTask* task = VTask::GetCurrent()) {
        fTaskID = task->GetID();
        task->GetName(fTaskName);
    }
}

// A signature in the description wins over the argument. A missing signature or number is written
// back, so the caller's own object changes and is then shared with the new error.
VErrorBase* VErrorBase::Create(VJSONObject* description, uint32 signature)
{
    VRefPtr<VJSONObject> object;
    // A passed object gets an additional reference, while a new one hands over the reference it
    // was created with; either way the pointer releases exactly its own at the end.
    if (description != nullptr)
        object.Set(description);
    else
        object.Adopt(new VJSONObject());

    VString text;
    if (GetTextProperty(object.Get(), kComponentSignature, text)) {
        signature = 0;
        // Positions start at 1 and each character adds its low byte: "ABCD" grows through 0x41,
        // 0x4142 and 0x414243 to 0x41424344.
        for (int32 i = 1; i <= 4; ++i)
            signature = (signature << 8) | (text.GetUniChar(i) & 0xFFu);
    } else {
        object->SetProperty(kComponentSignature, SignatureText(signature));
    }
    // A code that is absent or not a number becomes -1, both in the error and in the object, so
    // the two agree.
    int32 number = -1;
    const VJSONValue code = object->GetProperty(kErrCode);
    if (code.IsNumber())
        number = TruncateToErrorNumber(code.GetNumber());
    else
        object->SetProperty(kErrCode, VJSONValue(-1.0));
    // When both halves are zero the error becomes VE_UNKNOWN_ERROR; a zero number under a real
    // signature is kept.
    const VError error = signature == 0 && number == 0 ? VE_UNKNOWN_ERROR : MakeVError(signature, number);
    return new VErrorBase(error, object.Get());
}

void VErrorBase::SetString(const VString& key, const VString& text)
{
    if (fParameters != nullptr)
        fParameters->SetProperty(key, VJSONValue(text));
}

void VErrorBase::SetLong(const VString& key, int32 value)
{
    if (fParameters != nullptr)
        fParameters->SetProperty(key, VJSONValue(static_cast<double>(value)));
}

void VErrorBase::SetLong8(const VString& key, int64 value)
{
    // The number is stored as a double, which is exact for integers up to 2^53 in magnitude;
    // larger ones may be rounded.
    if (fParameters != nullptr)
        fParameters->SetProperty(key, VJSONValue(static_cast<double>(value)));
}

void VErrorBase::SetDescription(const VString& text)
{
    if (fParameters != nullptr)
        fParameters->SetProperty(kMessage, VJSONValue(text));
}

// Looks the text up now and stores it as the message, so that registering or removing a localizer
// later no longer changes it. A message that is already there is kept.
void VErrorBase::FreezeDescription()
{
    VString text;
    if (fParameters == nullptr || GetTextProperty(fParameters, kMessage, text))
        return;
    GetErrorDescription(text);
    SetDescription(text);
}

void VErrorBase::FormatWithParameters(VString& text) const
{
    text.Format(fParameters, true);
}

void VErrorBase::GetErrorString(VString& out) const
{
    char signature[5];
    SignatureChars(fError, signature);
    char buffer[64];
    // For number -43 and signature "abcd" this gives "Error code: -43 (abcd)". The longest result
    // is well below 64 characters.
    std::snprintf(buffer, sizeof buffer, "Error code: %d (%.4s)", ErrorNumber(fError), signature);
    SetUTF8(out, buffer);
}

void VErrorBase::GetErrorDescription(VString& out) const
{
    if (GetTextProperty(fParameters, kMessage, out))
        return;
    // VE_OK must not get here: CallLocalizer answers true for it without writing, and the caller's
    // old text would pass for the description.
    if (fError != VE_OK && CallLocalizer(GetLocalizer(ErrorSignature(fError)), fError, out))
        return;
    // From here on an empty string means that no text was found, which the last step relies on.
    out.Clear();
    const int32 number = ErrorNumber(fError);
    switch (ErrorSignature(fError)) {
        case kSIGNATURE_MACH: SetUTF8(out, platform::MachErrorText(number)); break;
        case kSIGNATURE_POSIX: SetUTF8(out, platform::PosixErrorText(number)); break;
        case kSIGNATURE_CARBON: {
            // A status the system does not know gets no text here rather than a
            // format filled with missing strings; the error string follows.
            const std::string comment = platform::OSStatusComment(number);
            const std::string name = platform::OSStatusName(number);
            if (!comment.empty() && !name.empty())
                SetUTF8(out, comment + " (" + name + ").");
            break;
        }
        case kSIGNATURE_COCOA: SetUTF8(out, platform::CocoaErrorText(number)); break;
        default: break;
    }
    if (out.IsEmpty())
        GetErrorString(out);
}

void VErrorBase::GetActionDescription(VString& out) const
{
    // DumpToString passes the string that still holds the location line, so without the clear a
    // missing action would repeat that line.
    if (!GetTextProperty(fParameters, kActionDescription, out))
        out.Clear();
    FormatWithParameters(out);
}

void VErrorBase::GetLocation(VString& out) const
{
    if (ErrorSignature(fError) == kSIGNATURE_VEMO) {
        out.FromCString("vemobase");
        return;
    }
    char signature[5];
    SignatureChars(fError, signature);
    out.FromCString("component: '");
    out.AppendBlock(signature, 4, VTC_UTF_8);
    out.AppendUniChar(u'\'');
}

void VErrorBase::GetTaskName(VString& name, int32* taskID) const
{
    // The name and ID recorded with the error are given, whatever task is asking; the ID pointer
    // may be null.
    name.FromString(fTaskName);
    if (taskID != nullptr)
        *taskID = fTaskID;
}

void VErrorBase::DumpToString(VString& out) const
{
    // Joins the code, description, location, action and task lines, leaving out empty ones. The
    // last line always appears, for example "task 7, name: 'main'", without the name part when the
    // task had none.
    GetErrorString(out);
    out.AppendUniChar(u'\n');
    VString line;
    GetErrorDescription(line);
    if (!line.IsEmpty())
        out.AppendString(line).AppendUniChar(u'\n');
    GetLocation(line);
    if (!line.IsEmpty())
        out.AppendString(line).AppendUniChar(u'\n');
    GetActionDescription(line);
    if (!line.IsEmpty())
        out.AppendString(line).AppendUniChar(u'\n');
    out.AppendCString("task ").AppendCString(std::to_string(fTaskID).c_str());
    if (!fTaskName.IsEmpty())
        out.AppendCString(", name: '").AppendString(fTaskName).AppendUniChar(u'\'');
    out.AppendUniChar(u'\n');
}

CharSet VErrorBase::DebugDump(char* buffer, int& size) const
{
    // On entry size is the buffer's room in bytes, on return the bytes written; no NUL is added.
    // The result names the encoding, which differs between the two branches, so callers must use
    // it to read the buffer.
    if (ProcessExists()) {
        VString text;
        DumpToString(text);
        // Only whole UTF-16 units are copied: 7 bytes of room hold 3 units, and size becomes 6. A
        // negative size counts as 0.
        const int32 units = std::min(text.GetLength(), std::max(size, 0) / 2);
        std::memcpy(buffer, text.GetCPointer(), static_cast<size_t>(units) * sizeof(UniChar));
        size = units * static_cast<int>(sizeof(UniChar));
        return VTC_UTF_16;
    }
    char signature[5];
    SignatureChars(fError, signature);
    char line[128];
    const int length = std::snprintf(line, sizeof line, "Error code: %ld, component: '%.4s', task ID: %d",
                                     static_cast<long>(ErrorNumber(fError)), signature, fTaskID);
    // Bounds the copy by the room given, and also turns a negative size or a failed format into 0
    // bytes.
    const int written = std::max(0, std::min(length, size));
    std::memcpy(buffer, line, static_cast<size_t>(written));
    size = written;
    return VTC_UTF_8;
}

void VErrorBase::GetStackCrawl(VString& /*out*/) const {}

VError VErrorBase::SaveToBag(VValueBag& bag) const
{
    bag.SetLong8(ErrorBagKeys::error_code, static_cast<int64>(fError));
    bag.SetLong(ErrorBagKeys::task_id, fTaskID);
    bag.SetString(ErrorBagKeys::task_name, fTaskName);
    VRefPtr<VValueBag> parameters(new VValueBag());
    // Parameters that cannot be turned into a bag are left out, and saving still reports VE_OK.
    if (parameters->FromJSONValue(VJSONValue(fParameters)) == VE_OK)
        bag.ReplaceElement(ErrorBagKeys::parameters, parameters.Get());
    return VE_OK;
}

VError VErrorBase::LoadFromBag(const VValueBag& bag)
{
    int64 code = 0;
    // Without a saved code the present one stays, whereas a missing task name is cleared.
    if (bag.GetLong8(ErrorBagKeys::error_code, code))
        fError = static_cast<VError>(code);
    bag.GetLong(ErrorBagKeys::task_id, fTaskID);
    if (!bag.GetString(ErrorBagKeys::task_name, fTaskName))
        fTaskName.Clear();
    const VBagArray* parameters = bag.GetElements(ErrorBagKeys::parameters);
    if (parameters != nullptr && parameters->GetCount() >= 1) {
        VJSONValue value;
        // Elements are counted from 1, so this is the first one.
        parameters->GetNth(1)->GetJSONValue(value, 0);
        // Anything but an object leaves the parameters as they were.
        if (VJSONObject* object = value.GetObject()) {
            // The object is only borrowed from the local value, so it is retained before the old
            // parameters are released and before that value ends.
            object->Retain();
            if (fParameters != nullptr)
                fParameters->Release();
            fParameters = object;
        }
    }
    return VE_OK;
}

// Carries the number, the signature and the description worked out now, but no other parameters.
// Create can read the result back. The caller owns the returned reference.
VJSONObject* VErrorBase::CreateJSONObject() const
{
    auto* object = new VJSONObject();
    object->SetProperty(kErrCode, VJSONValue(static_cast<double>(ErrorNumber(fError))));
    object->SetProperty(kComponentSignature, SignatureText(ErrorSignature(fError)));
    VString description;
    GetErrorDescription(description);
    object->SetProperty(kMessage, VJSONValue(description));
    return object;
}

void VErrorBase::RegisterLocalizer(uint32 signature, ILocalizer* localizer)
{
    // A second registration for the same signature replaces the first.
    Localizers()[signature] = localizer;
}

void VErrorBase::UnregisterLocalizer(uint32 signature)
{
    Localizers().erase(signature);
}

ILocalizer* VErrorBase::GetLocalizer(uint32 signature)
{
    const auto& localizers = Localizers();
    // Uses find because the index operator would add a null entry for each unknown signature.
    const auto found = localizers.find(signature);
    return found != localizers.end() ? found->second : nullptr;
}

bool VErrorBase::CallLocalizer(ILocalizer* localizer, VError code, VString& out) const
{
    // True here means only that there is nothing to localize; the output is left as it was.
    if (code == VE_OK)
        return true;
    if (localizer != nullptr && localizer->LocalizeErrorMessage(code, out)) {
        FormatWithParameters(out);
        return true;
    }
    // Removes anything a localizer may have written before it declined.
    out.Clear();
    return false;
}

VError VErrorBase::MAC_MapCarbonErrorToVError(int32 status)
{
    if (status == 0)
        return VE_OK;
    const VError native = Carbon(status);
    const VError* mapped = FindNativeError(native);
    // Carbon -43 becomes VE_FILE_NOT_FOUND, while a status missing from the table is returned as
    // the native code, so its number is not lost.
    return mapped != nullptr ? *mapped : native;
}

// Differs from the Carbon mapping in that an unlisted native code gives the fallback. Mach and
// Cocoa have no rows in the table, so their nonzero codes always do. Other codes pass unchanged,
// except VE_UNKNOWN_ERROR, which also yields to the fallback.
VError VErrorBase::EncodedNativeErrorToVError(VError native, VError fallback)
{
    const uint32 signature = ErrorSignature(native);
    if (signature == kSIGNATURE_POSIX || signature == kSIGNATURE_CARBON) {
        const VError* mapped = FindNativeError(native);
        return mapped != nullptr ? *mapped : fallback;
    }
    if ((signature == kSIGNATURE_MACH || signature == kSIGNATURE_COCOA) && ErrorNumber(native) != 0)
        return fallback;
    return native == VE_UNKNOWN_ERROR ? fallback : native;
}

VErrorUserGenerated::VErrorUserGenerated(VError code, const VString& message) : VErrorBase(code), fMessage(message) {}

void VErrorUserGenerated::GetErrorDescription(VString& out) const
{
    // The message is used word for word, without a localizer, system text or parameter formatting.
    out.FromString(fMessage);
}

void VErrorUserGenerated::DumpToString(VString& out) const
{
    // The dump is the message alone, without the code, location and task lines of the base class.
    out.FromString(fMessage);
}

VErrorImported::VErrorImported(VError code, const VString& message) : VErrorBase(code), fMessage(message) {}

void VErrorImported::GetErrorDescription(VString& out) const
{
    out.FromString(fMessage);
}

void VErrorImported::DumpToString(VString& out) const
{
    out.FromString(fMessage);
}

void VErrorImported::GetLocation(VString& out) const
{
    out.FromCString("REST Imported Error");
}

void _ThrowError(VError error, const VString* p1, const VString* p2, const VString* p3)
{
    if (!VErrorBase::ProcessExists() || tThrowingError)
        return;
    // Set before the first allocation and cleared after the push, because creating the object,
    // setting its texts and pushing it can each fail and call back into this function.
    tThrowingError = true;
    auto* object = new VErrorBase(error);
    const VString* texts[3] = {p1, p2, p3};
    const char* keys[3] = {"p1", "p2", "p3"};
    for (int32 i = 0; i < 3; ++i) {
        // Null texts are skipped without moving the others up, so p3 keeps its key even when p2 is
        // absent.
        if (texts[i] != nullptr)
            object->SetString(VStr4(keys[i]), *texts[i]);
    }
    // The push takes over the reference from new, so there is no Release here, unlike the
    // PushError call in vThrowUserGeneratedError.
    VTask::PushRetainedError(object);
    tThrowingError = false;
}

void _PushRetainedError(VErrorBase* error, VError outer)
{
    // The outer code is pushed before the error itself. If the context filters the inner error,
    // the outer one is left out too, so that it does not appear for something meant to stay quiet;
    // the inner error is pushed in either case.
    if (outer != VE_OK) {
        const VErrorTaskContext* context = VTask::GetErrorContext(false);
        const bool filtered = error != nullptr && context != nullptr && context->IsErrorFiltered(error->GetError());
        if (!filtered)
            VTask::PushRetainedError(new VErrorBase(outer));
    }
    VTask::PushRetainedError(error);
}

VError vThrowUserGeneratedError(VError code, const VString& text)
{
    auto* error = new VErrorUserGenerated(code, text);
    VTask::PushError(error);
    // PushError leaves the creator's reference alone, so it is dropped here. The code is returned
    // so that a caller can throw and return in one statement.
    error->Release();
    return code;
}

}  // namespace vemo
