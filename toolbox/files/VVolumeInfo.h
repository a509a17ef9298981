#pragma once
// The last answer of a file's volume free-space query, kept for a while so
// that frequent callers do not ask the system each time.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VVolumeInfo : public VObject, public IRefCountable {
public:
    VVolumeInfo(uint32 stamp, bool availableOnly, int64 freeBytes, int64 totalBytes)
        : fStamp(stamp), fAvailableOnly(availableOnly), fFreeBytes(freeBytes), fTotalBytes(totalBytes)
    {
    }

    uint32 fStamp;        // the millisecond tick of the answer
    bool fAvailableOnly;  // what was asked: the space an unprivileged user may take
    int64 fFreeBytes;
    int64 fTotalBytes;
};

}  // namespace vemo
