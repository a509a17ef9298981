/*
 * Runs a stack of error contexts, bottom first: PushError stores into the top one, then looks down
 * the stack to decide whether the error is silenced. A scope calls PushNewContext, PopContext and
 * then RecycleContext; popping hands the unfiltered errors of a keeping context to the one below.
 * Lookups differ in reach: GetLastError and FailedForMemory read the top alone, while GetLast,
 * GetFirst and Find walk the stack. One emptied context is held in fSpare for the next scope.
 */
#include "toolbox/foundation/VErrorTaskContext.h"

#include <new>
#include <string>

#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

// With the spare made up front, the first PushNewContext has no context to allocate.
VErrorTaskContext::VErrorTaskContext() : fSpare(new VErrorContext()) {}

bool VErrorTaskContext::PushError(VErrorBase* error, bool* silenced)
{
    if (silenced != nullptr)
        *silenced = false;
    if (error == nullptr)
        return false;
    // An error pushed outside any scope still needs a place, so a keeping, non-silent bottom
    // context is made on demand.
    if (fStack.empty()) {
        VErrorContext* bottom = new (std::nothrow) VErrorContext(true, false);
        if (bottom == nullptr)
            return false;
        fStack.emplace_back(bottom);
    }
    VErrorContext& top = *fStack.back();
    if (!top.PushError(error))
        return false;

    // The first context met on the way down that is silent, or that filters
    // the code, decides. A filter silences this one error and marks it to be
    // dropped with the top context; the other errors of that context, pushed
    // before or after it, are kept as usual.
    const VError code = error->GetError();
    // The walk starts at the top context itself. If the middle of three contexts is silent and the
    // bottom one filters the code, the silent one is met first: the error is silenced but not
    // marked, so it still passes down on PopContext.
    for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
        const VErrorContext& context = **it;
        if (context.fSilent) {
            if (silenced != nullptr)
                *silenced = true;
            break;
        }
        if (context.IsErrorFiltered(code)) {
            top.fErrors.back().filtered = true;
            if (silenced != nullptr)
                *silenced = true;
            break;
        }
    }
    return true;
}

VErrorContext* VErrorTaskContext::PushNewContext(bool keep, bool silent)
{
    VRefPtr<VErrorContext> context;
    if (fSpare) {
        context = std::move(fSpare);
        context->fKeep = keep;
        context->fSilent = silent;
        // RecycleContext checks for errors and filtered codes but not for this flag, which an
        // empty context may still carry from a popped one.
        context->fFailedForMemory = false;
    } else {
        VErrorContext* made = new (std::nothrow) VErrorContext(keep, silent);
        if (made == nullptr)
            return nullptr;
        context.Adopt(made);
    }
    try {
        fStack.push_back(context);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The stack holds one reference and the caller gets another, which it gives back through
    // RecycleContext or Release.
    return context.Forget();
}

void VErrorTaskContext::_AppendPassing(const VErrorContext& from, VErrorContext& to)
{
    for (VErrorBase* error : from._PassingErrors())
        to._Append(error, false);
    // A memory failure stays known below even when the popped context had none.
    to.fFailedForMemory = to.fFailedForMemory || from.fFailedForMemory;
}

void VErrorTaskContext::PopContext()
{
    if (fStack.empty())
        return;
    // This reference keeps the context alive after pop_back, while its errors are still being
    // read. With A below and B and a filtered C on top, the result below is A, B.
    VRefPtr<VErrorContext> top = fStack.back();
    if (top->IsEmpty() || !top->fKeep) {
        fStack.pop_back();
        return;
    }
    if (fStack.size() > 1) {
        fStack.pop_back();
        VRefPtr<VErrorContext> below = fStack.back();
        // Errors held back by a silent context are logged when they reach one that is not silent.
        // If the one below is silent too, they wait until that one ends.
        if (top->fSilent && !below->fSilent)
            top->SendErrorsToLogger();
        _AppendPassing(*top, *below);
        return;
    }
    // The bottom context never disappears while it keeps errors: a plain
    // copy of them takes its place.
    VRefPtr<VErrorContext> copy(new VErrorContext());
    _AppendPassing(*top, *copy);
    // The copy is in place before logging starts, so whatever the logger does with this stack
    // meets the new bottom context and not the ended one.
    fStack.back() = copy;
    if (top->fSilent)
        copy->SendErrorsToLogger();
}

// Empties the top context without removing it, so a scope that holds it can go on. With A below
// and B on top, the lower context becomes A, B and the top is empty.
void VErrorTaskContext::MergeAndFlushLastContext(bool logAndSilence)
{
    if (fStack.empty())
        return;
    VRefPtr<VErrorContext> top = fStack.back();
    if (top->IsEmpty())
        return;
    if (top->fKeep) {
        if (logAndSilence)
            top->SendErrorsToLogger();
        if (fStack.size() >= 2) {
            _AppendPassing(*top, *fStack[fStack.size() - 2]);
        } else {
            VRefPtr<VErrorContext> copy(new VErrorContext());
            _AppendPassing(*top, *copy);
            // A lone context has nothing below it to take the errors, so one is slipped in beneath
            // and the top stays where it is.
            fStack.insert(fStack.begin(), copy);
        }
    }
    // For a context that does not keep its errors, this is where they are dropped, unlogged.
    top->Flush();
    top->fSilent = logAndSilence;
}

void VErrorTaskContext::RecycleContext(VErrorContext* context)
{
    if (context == nullptr)
        return;
    // Takes over the caller's reference. A count of 1 means that nobody else, the stack included,
    // still holds the context, so this belongs after PopContext; before it, the count is at least
    // 2 and the context is merely released.
    if (!fSpare && context->IsEmpty() && context->fFilteredCodes.empty() && context->GetRefCount() == 1)
        fSpare.Adopt(context);
    else
        context->Release();
}

void VErrorTaskContext::Flush()
{
    if (!fStack.empty())
        fStack.back()->Flush();
}

VError VErrorTaskContext::GetLastError() const
{
    return fStack.empty() ? VE_OK : fStack.back()->GetLastError();
}

bool VErrorTaskContext::FailedForMemory() const
{
    return !fStack.empty() && fStack.back()->FailedForMemory();
}

VErrorBase* VErrorTaskContext::GetLast() const
{
    // Goes on below an empty top, so this can return an error while GetLastError answers VE_OK.
    for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
        if (VErrorBase* error = (*it)->GetLast())
            return error;
    }
    return nullptr;
}

VErrorBase* VErrorTaskContext::GetFirst() const
{
    for (const auto& context : fStack) {
        if (VErrorBase* error = context->GetFirst())
            return error;
    }
    return nullptr;
}

VErrorBase* VErrorTaskContext::Find(VError code) const
{
    for (const auto& context : fStack) {
        if (VErrorBase* error = context->Find(code))
            return error;
    }
    return nullptr;
}

// Asks about filters alone; unlike the walk in PushError, a silent context does not end the
// search.
bool VErrorTaskContext::IsErrorFiltered(VError code) const
{
    for (const auto& context : fStack) {
        if (context->IsErrorFiltered(code))
            return true;
    }
    return false;
}

void VErrorTaskContext::GetErrors(VErrorContext& out) const
{
    if (fStack.empty())
        return;
    for (const auto& context : fStack) {
        // `out` may itself be on the stack, and appending to it while walking its own list would
        // invalidate the loop.
        if (context.Get() == &out)
            continue;
        for (const VErrorContext::Entry& entry : context->fErrors)
            out._Append(entry.error.Get(), false);
    }
    out.fFailedForMemory = out.fFailedForMemory || fStack.back()->fFailedForMemory;
}

void VErrorTaskContext::PushErrorsFromContext(const VErrorContext* other)
{
    if (other == nullptr)
        return;
    // Hold the errors: pushing may change the other context when it is ours.
    std::vector<VRefPtr<VErrorBase>> errors;
    for (const VErrorContext::Entry& entry : other->fErrors)
        errors.push_back(entry.error);
    // Each error goes through PushError, so the filters and silent contexts of this stack apply to
    // it as to a new one.
    for (const auto& error : errors)
        PushError(error.Get(), nullptr);
}

void VErrorTaskContext::PushErrorsFromBag(const VValueBag& bag)
{
    const VBagArray* errors = bag.GetElements(ErrorBagKeys::error);
    if (errors == nullptr)
        return;
    for (int32 i = 1; i <= errors->GetCount(); ++i) {
        VRefPtr<VErrorBase> error(new VErrorBase());
        if (error->LoadFromBag(*errors->GetNth(i)) != VE_OK)
            return;
        PushError(error.Get(), nullptr);
    }
}

void VErrorTaskContext::InsertFrontErrors(const std::vector<VRefPtr<VErrorBase>>& errors)
{
    if (errors.empty())
        return;
    if (fStack.empty()) {
        VErrorContext* bottom = PushNewContext(true, false);
        if (bottom == nullptr)
            return;
        // Drops the caller's reference from PushNewContext; the stack's own keeps the context
        // alive.
        bottom->Release();
    }
    VErrorContext& bottom = *fStack.front();
    std::vector<VErrorContext::Entry> front;
    for (const auto& error : errors) {
        if (!error)
            continue;
        VErrorContext::Entry& entry = front.emplace_back();
        entry.error = error;
        if (error->GetError() == VE_MEMORY_FULL)
            bottom.fFailedForMemory = true;
    }
    // One insertion in front keeps the given order: A, B put before C gives A, B, C, and GetFirst
    // then finds A. PushError is bypassed, so no filter or silent context is consulted.
    bottom.fErrors.insert(bottom.fErrors.begin(), front.begin(), front.end());
}

void VErrorTaskContext::BuildErrorStack(VValueBag& bag)
{
    const VErrorTaskContext* task = VTask::GetErrorContext(false);
    if (task == nullptr)
        return;
    // A separate context retains the errors while their descriptions are built, whatever happens
    // to the stack meanwhile.
    VRefPtr<VErrorContext> all(new VErrorContext());
    task->GetErrors(*all);
    for (size_t i = 0; i < all->GetErrorCount(); ++i) {
        const VErrorBase* error = all->GetErrorAt(i);
        VRefPtr<VValueBag> child(new VValueBag());
        VString text;
        error->GetErrorDescription(text);
        child->SetString("message", text);
        const std::array<char, 5> chars = SplitOsType(ErrorSignature(error->GetError()));
        // US-ASCII: each byte one code unit.
        text.Clear();
        // Going through uint8 keeps a byte above 0x7F from being sign-extended where char is
        // signed: 0xA9 becomes 0x00A9, not 0xFFA9.
        for (int i = 0; i < 4; ++i)
            text.AppendUniChar(static_cast<UniChar>(static_cast<uint8>(chars[i])));
        child->SetString("componentSignature", text);
        child->SetLong("errCode", ErrorNumber(error->GetError()));
        bag.AddElement("__ERROR", child.Get());
    }
}

}  // namespace vemo
