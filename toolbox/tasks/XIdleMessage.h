#pragma once
// A message that calls an idler about every 16 ms while it idles, reposting
// itself to the current task.

#include "toolbox/tasks/VMessage.h"

namespace vemo {

class IIdleable;

class XIdleMessage : public VMessage {
public:
    explicit XIdleMessage(IIdleable* idler) : fIdler(idler) {}
    void DoExecute() override;

private:
    IIdleable* fIdler;  // not owned
};

}  // namespace vemo
