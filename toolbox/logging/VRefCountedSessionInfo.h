#pragma once
// A snapshot of an indicator's sessions, shared with the readers that took
// it: copies of the stacked records outermost first, then the current one.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/logging/VProgressIndicatorInfo.h"

namespace vemo {

class VRefCountedSessionInfo : public VObject, public IRefCountable {
public:
    // Takes over the records; one reference for the creator.
    explicit VRefCountedSessionInfo(std::vector<VProgressIndicatorInfo*>&& records) : fRecords(std::move(records)) {}
    VRefCountedSessionInfo(const VRefCountedSessionInfo&) = delete;
    VRefCountedSessionInfo& operator=(const VRefCountedSessionInfo&) = delete;

    const std::vector<VProgressIndicatorInfo*>& GetRecords() const { return fRecords; }

protected:
    ~VRefCountedSessionInfo() override
    {
        for (VProgressIndicatorInfo* record : fRecords)
            delete record;
    }

private:
    std::vector<VProgressIndicatorInfo*> fRecords;
};

}  // namespace vemo
