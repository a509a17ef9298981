#include "toolbox/tasks/IIdleable.h"

#include <utility>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/XIdleMessage.h"

namespace vemo {

IIdleable::~IIdleable()
{
    StopIdling();
}

void IIdleable::StartIdling(VTask* task)
{
    if (task == nullptr)
        return;
    fIdling = true;
    if (fTask != task) {
        if (fTask != nullptr) {
            fTask->UnregisterIdler(this);
            fTask->Release();
        }
        task->Retain();
        fTask = task;
    }
    task->RegisterIdler(this);
}

void IIdleable::StartIdling()
{
    StartIdling(VTask::GetCurrent());
}

void IIdleable::StopIdling()
{
    fIdling = false;
    if (VTask* task = std::exchange(fTask, nullptr)) {
        task->UnregisterIdler(this);
        task->Release();
    }
}

void IIdleable::Idle()
{
    if (fIdling)
        DoIdle();
}

void XIdleMessage::DoExecute()
{
    if (!fIdler->IsIdling())
        return;
    fIdler->DoIdle();
    VRefPtr<XIdleMessage> next(new XIdleMessage(fIdler));
    next->PostTo(VTask::GetCurrent(), false, 16);
}

}  // namespace vemo
