#include "toolbox/foundation/VErrorBase.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

VErrorBase::VErrorBase(VError error) : fError(error) {}

VErrorBase::~VErrorBase()
{
    for (VString* text : fParameters)
        delete text;
}

const VString* VErrorBase::GetParameter(int32 index) const
{
    return index >= 1 && index <= 3 ? fParameters[index - 1] : nullptr;
}

void VErrorBase::SetParameter(int32 index, const VString& text)
{
    if (index < 1 || index > 3)
        return;
    VString*& slot = fParameters[index - 1];
    if (slot == nullptr)
        slot = new VString(text);
    else
        slot->FromString(text);
}

void _ThrowError(VError error, const VString* p1, const VString* p2, const VString* p3)
{
    auto* object = new VErrorBase(error);
    const VString* texts[3] = {p1, p2, p3};
    for (int32 i = 0; i < 3; ++i) {
        if (texts[i] != nullptr)
            object->SetParameter(i + 1, *texts[i]);
    }
    VTask::PushRetainedError(object);
}

}  // namespace vemo
