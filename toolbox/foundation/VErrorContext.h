#pragma once
// A list of errors, oldest first: what one operation, or one task, has
// pushed. Contexts sit on the calling task's error-context stack
// (VErrorTaskContext) or stand alone.
//
// Besides its errors a context has filtered codes (errors of those codes,
// pushed while it is on the stack, are silenced and dropped when the context
// on top ends), a failed-for-memory flag (set by a VE_MEMORY_FULL error), a silent
// flag (its errors are not reported as they are pushed, and are logged when
// they leave it) and a keep flag (its errors pass to the context below when it
// ends, instead of being dropped).

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class ILogger;
class VJSONValue;
class VValueBag;

class VErrorContext : public VObject, public IRefCountable {
public:
    // No errors, no filtered codes, keep true, silent false.
    VErrorContext() = default;
    VErrorContext(bool keep, bool silent) : fSilent(silent), fKeep(keep) {}
    // The same errors (each retained) and failed-for-memory flag; keep true,
    // silent false, no filtered codes.
    VErrorContext(const VErrorContext& other);
    VErrorContext& operator=(const VErrorContext&) = delete;

    // Appends the error (retained); a VE_MEMORY_FULL error sets the failed-for-memory
    // flag. False for null or when there is no memory for it.
    bool PushError(VErrorBase* error);
    // Appends the errors of the other context (each retained); its
    // failed-for-memory flag is added to this one's.
    void PushErrors(const VErrorContext& other);
    // Releases every error and clears the failed-for-memory flag; the filtered
    // codes and the other flags stay.
    void Flush();

    bool IsEmpty() const { return fErrors.empty(); }
    size_t GetErrorCount() const { return fErrors.size(); }
    // The error at a position from 0, oldest first (borrowed).
    VErrorBase* GetErrorAt(size_t index) const { return fErrors[index].error.Get(); }
    // Oldest and newest error, or null (borrowed).
    VErrorBase* GetFirst() const;
    VErrorBase* GetLast() const;
    // The newest error's code, 0 when empty.
    VError GetLastError() const;
    // The oldest error of the code, or null (borrowed).
    VErrorBase* Find(VError code) const;
    // Whether any error has any of the codes; the list ends at the first 0,
    // so a first code of 0 gives false.
    template <class... Codes>
    bool FindAny(VError code, Codes... more) const
    {
        const VError codes[] = {code, static_cast<VError>(more)..., VE_OK};
        return _FindAny(codes);
    }

    bool IsErrorFiltered(VError code) const;
    void AddFilteredCode(VError code) { fFilteredCodes.push_back(code); }
    const std::vector<VError>& GetFilteredCodes() const { return fFilteredCodes; }

    bool FailedForMemory() const { return fFailedForMemory; }
    bool IsSilent() const { return fSilent; }
    bool IsKeepingErrors() const { return fKeep; }
    void SetSilent(bool silent) { fSilent = silent; }
    void SetKeepingErrors(bool keep) { fKeep = keep; }

    // Hands the errors that are not filtered to the process logger, oldest
    // first, under a context that drops whatever fails while logging. Nothing
    // without a process logger.
    void SendErrorsToLogger() const;
    // Builds the dump text of each error; answers whether there is any.
    bool DebugDisplay() const;

    // Bag form: one child bag per error under "error", oldest first. Saving
    // answers 0; loading appends the errors of the bag and stops at the first
    // that does not load, answering its result.
    VError SaveToBag(VValueBag& bag) const;
    VError LoadFromBag(const VValueBag& bag);
    // Undefined when empty, else an array of the errors' JSON objects.
    void SaveToJSONArray(VJSONValue& value) const;

    // The process logger (VProcess::GetLogger), or null while there is none.
    static ILogger* GetProcessLogger();

private:
    friend class VErrorTaskContext;
    friend struct VErrorContextTestAccess;

    // One error and whether a filter caught it: a caught error stays visible
    // in this context but is dropped when the context ends, instead of
    // passing to the context below.
    struct Entry {
        VRefPtr<VErrorBase> error;
        bool filtered = false;
    };

    ~VErrorContext() override = default;
    bool _FindAny(const VError* codes) const;
    bool _Append(VErrorBase* error, bool filtered);
    // The errors that leave this context when it ends.
    std::vector<VErrorBase*> _PassingErrors() const;

    std::vector<Entry> fErrors;
    std::vector<VError> fFilteredCodes;
    bool fFailedForMemory = false;
    bool fSilent = false;
    bool fKeep = true;
};

}  // namespace vemo
