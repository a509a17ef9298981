#include "toolbox/tasks/VActivityToken.h"

#include "toolbox/tasks/VProcess.h"

namespace vemo {

VActivityToken::VActivityToken(const VString& name) : fName(name)
{
    if (VProcess* process = VProcess::Get())
        process->RegisterActivityToken(this);
}

VActivityToken::~VActivityToken()
{
    if (VProcess* process = VProcess::Get())
        process->UnregisterActivityToken(this);
}

}  // namespace vemo
