/*
 * Keeps a list of retained errors, oldest first, with a mark on each that says whether a filter
 * caught it. PushError, PushErrors and LoadFromBag add through _Append, which also raises the
 * failed-for-memory flag; Flush lowers it again. The mark does not hide an error from lookups,
 * bags or JSON. Only _PassingErrors heeds it, and through that the logger and the contexts that
 * take over these errors.
 */
#include "toolbox/foundation/VErrorContext.h"

#include <new>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

ILogger* VErrorContext::GetProcessLogger()
{
    VProcess* process = VProcess::Get();
    return process != nullptr ? process->GetLogger() : nullptr;
}

// The marks are cleared because no filter has judged the errors in this copy: one that was caught
// in the original passes on from here.
VErrorContext::VErrorContext(const VErrorContext& other)
    : VObject(other), IRefCountable(other), fErrors(other.fErrors), fFailedForMemory(other.fFailedForMemory)
{
    for (Entry& entry : fErrors)
        entry.filtered = false;
}

bool VErrorContext::_Append(VErrorBase* error, bool filtered)
{
    try {
        // Growing the vector is the step that can run out of memory. It then leaves the list as it
        // was, so false means that nothing was added and the flag is untouched.
        Entry& entry = fErrors.emplace_back();
        entry.error.Set(error);
        entry.filtered = filtered;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (error->GetError() == VE_MEMORY_FULL)
        fFailedForMemory = true;
    return true;
}

bool VErrorContext::PushError(VErrorBase* error)
{
    return error != nullptr && _Append(error, false);
}

void VErrorContext::PushErrors(const VErrorContext& other)
{
    // Appending to the vector being walked could reallocate it under the loop, so adding a context
    // to itself does nothing.
    if (&other == this)
        return;
    for (const Entry& entry : other.fErrors)
        _Append(entry.error.Get(), false);
    // The flag can be set while no VE_MEMORY_FULL error is in the list, so copying the errors
    // alone could lose it.
    fFailedForMemory = fFailedForMemory || other.fFailedForMemory;
}

void VErrorContext::Flush()
{
    // Take the errors out first: releasing one may run code that looks here.
    std::vector<Entry> released;
    released.swap(fErrors);
    fFailedForMemory = false;
}

VErrorBase* VErrorContext::GetFirst() const
{
    return fErrors.empty() ? nullptr : fErrors.front().error.Get();
}

VErrorBase* VErrorContext::GetLast() const
{
    return fErrors.empty() ? nullptr : fErrors.back().error.Get();
}

VError VErrorContext::GetLastError() const
{
    return fErrors.empty() ? VE_OK : fErrors.back().error->GetError();
}

VErrorBase* VErrorContext::Find(VError code) const
{
    for (const Entry& entry : fErrors) {
        if (entry.error->GetError() == code)
            return entry.error.Get();
    }
    return nullptr;
}

bool VErrorContext::_FindAny(const VError* codes) const
{
    // The array must end with VE_OK, as FindAny builds it; {VE_STREAM_EOF, VE_OK} leads to one
    // call of Find.
    for (const VError* code = codes; *code != VE_OK; ++code) {
        if (Find(*code) != nullptr)
            return true;
    }
    return false;
}

bool VErrorContext::IsErrorFiltered(VError code) const
{
    for (VError filtered : fFilteredCodes) {
        if (filtered == code)
            return true;
    }
    return false;
}

// The pointers are borrowed from the entries, so a caller that may change the list meanwhile has
// to retain them first, as SendErrorsToLogger does.
std::vector<VErrorBase*> VErrorContext::_PassingErrors() const
{
    std::vector<VErrorBase*> errors;
    errors.reserve(fErrors.size());
    for (const Entry& entry : fErrors) {
        if (!entry.filtered)
            errors.push_back(entry.error.Get());
    }
    return errors;
}

void VErrorContext::SendErrorsToLogger() const
{
    ILogger* logger = GetProcessLogger();
    if (logger == nullptr)
        return;
    // Keep the errors alive and out of reach of what logging pushes.
    std::vector<VRefPtr<VErrorBase>> errors;
    for (VErrorBase* error : _PassingErrors()) {
        VRefPtr<VErrorBase> held;
        held.Set(error);
        errors.push_back(std::move(held));
    }
    StErrorContextInstaller dropEverything(false, true);
    for (const VRefPtr<VErrorBase>& error : errors)
        logger->LogErrorIfNecessary(error.Get());
}

bool VErrorContext::DebugDisplay() const
{
    VString dump;
    for (const Entry& entry : fErrors)
        entry.error->DumpToString(dump);
    return !fErrors.empty();
}

VError VErrorContext::SaveToBag(VValueBag& bag) const
{
    // Filtered errors are saved too, but their mark is not, so LoadFromBag brings them back as
    // passing ones.
    for (const Entry& entry : fErrors) {
        VRefPtr<VValueBag> child(new VValueBag());
        entry.error->SaveToBag(*child);
        bag.AddElement(ErrorBagKeys::error, child.Get());
    }
    return VE_OK;
}

VError VErrorContext::LoadFromBag(const VValueBag& bag)
{
    const VBagArray* errors = bag.GetElements(ErrorBagKeys::error);
    if (errors == nullptr)
        return VE_OK;
    // GetNth counts from 1. Errors appended before a failure stay, so a failed load can leave the
    // list partly filled.
    for (int32 i = 1; i <= errors->GetCount(); ++i) {
        VRefPtr<VErrorBase> error(new (std::nothrow) VErrorBase());
        if (!error)
            return VE_MEMORY_FULL;
        const VError result = error->LoadFromBag(*errors->GetNth(i));
        if (result != VE_OK)
            return result;
        if (!_Append(error.Get(), false))
            return VE_MEMORY_FULL;
    }
    return VE_OK;
}

void VErrorContext::SaveToJSONArray(VJSONValue& value) const
{
    if (fErrors.empty()) {
        value.SetUndefined();
        return;
    }
    VRefPtr<VJSONArray> array(new VJSONArray());
    for (const Entry& entry : fErrors) {
        VRefPtr<VJSONObject> object(entry.error->CreateJSONObject());
        array->Push(VJSONValue(object.Get()));
    }
    value.SetArray(array.Get());
}

}  // namespace vemo
