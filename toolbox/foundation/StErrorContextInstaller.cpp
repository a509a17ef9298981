/*
 * Construction pushes an error context on the calling task's stack, or creates a separate one when
 * there is no task context; destruction undoes whichever was done, so nested installers must end
 * in reverse order.
 */
#include "toolbox/foundation/StErrorContextInstaller.h"

#include <new>

#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

void StErrorContextInstaller::_Init(bool keep, bool silent)
{
    fSilent = silent;
    fTaskContext = VTask::GetErrorContext(true);
    if (fTaskContext != nullptr)
        fContext = fTaskContext->PushNewContext(keep, silent);
    else
        fContext = new (std::nothrow) VErrorContext(keep, silent);  // belongs to no stack
}

void StErrorContextInstaller::_InitWithCodes(std::initializer_list<VError> codes)
{
    _Init(true, false);
    fSilent = false;
    if (fContext == nullptr)
        return;
    bool first = true;
    for (VError code : codes) {
        // A 0 counts as a code only in first place; later it ends the list, so {5, 0, 7} filters 5
        // alone.
        if (!first && code == VE_OK)
            break;
        fContext->AddFilteredCode(code);
        first = false;
    }
}

StErrorContextInstaller::~StErrorContextInstaller()
{
    if (fContext == nullptr)
        return;
    // A pushed context is popped before being recycled; a separate one just loses its reference.
    if (fTaskContext != nullptr) {
        fTaskContext->PopContext();
        fTaskContext->RecycleContext(fContext);
    } else {
        fContext->Release();
    }
}

VError StErrorContextInstaller::GetLastError() const
{
    return fContext != nullptr ? fContext->GetLastError() : VE_OK;
}

}  // namespace vemo
