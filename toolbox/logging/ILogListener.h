#pragma once
// A receiver of the process logger's entries, handed over in batches.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"

namespace vemo {

class VValueBag;

class ILogListener : public IRefCountable {
public:
    // The entries, oldest first; they stay the caller's during the call.
    virtual void Put(const std::vector<const VValueBag*>& entries) = 0;
};

}  // namespace vemo
