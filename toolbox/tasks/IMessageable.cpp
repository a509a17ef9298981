#include "toolbox/tasks/IMessageable.h"

#include "toolbox/tasks/VMessagingContext.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

IMessageable::IMessageable() : fContext(new VMessagingContext(this, VTaskMgr::Get()->GetCurrentTaskID())) {}

IMessageable::~IMessageable()
{
    fContext->ClearTarget();
    fContext->Release();
}

void IMessageable::DoMessage(VMessage& /*message*/) {}

void IMessageable::StartMessaging()
{
    fContext->SetEnabled(true);
}

void IMessageable::StopMessaging()
{
    fContext->SetEnabled(false);
}

int32 IMessageable::GetMessagingTask() const
{
    return fContext->GetMessagingTask();
}

void IMessageable::SetMessagingTask(int32 taskID)
{
    fContext->SetMessagingTask(taskID);
}

VMessagingContext* IMessageable::RetainMessagingContext() const
{
    fContext->Retain();
    return fContext;
}

VTask* VMessagingContext::RetainValidTask() const
{
    if (!IsEnabled())
        return nullptr;
    const int32 id = GetMessagingTask();
    if (id == 0)
        return nullptr;
    return VTaskMgr::Get()->RetainTaskByID(id);
}

}  // namespace vemo
