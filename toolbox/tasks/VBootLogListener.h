#pragma once
// The process logger's first listener: keeps the entries logged since
// start-up, so that they can be handed to the logger again once the program
// has its own listeners (VProcess::CleanBootLogListener). It keeps the
// newest kCapacity entries only, so a long-running program does not grow.

#include <deque>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/logging/ILogListener.h"

namespace vemo {

class VBootLogListener : public VObject, public ILogListener {
public:
    static constexpr size_t kCapacity = 1000;

    VBootLogListener() = default;
    VBootLogListener(const VBootLogListener&) = delete;
    VBootLogListener& operator=(const VBootLogListener&) = delete;

    // Keeps each entry (retained), dropping the oldest beyond the capacity.
    void Put(const std::vector<const VValueBag*>& entries) override;
    // The kept entries, oldest first, each retained for the caller.
    std::vector<const VValueBag*> RetainEntries() const;
    size_t GetCount() const;

protected:
    ~VBootLogListener() override;

private:
    mutable VCriticalSection fLock;
    std::deque<const VValueBag*> fEntries;  // one reference each
};

}  // namespace vemo
