#pragma once
// A record of captured call-stack frames: a count and the frame addresses.
// Capturing and writing the frames come with the logging layer; error objects
// carry an empty record.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class XMacStackCrawl {
public:
    static constexpr uint32 kMaxFrames = 58;

    uint32 GetCount() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    // The address of a kept frame, from 0; null past the count.
    void* GetFrame(uint32 index) const { return index < fCount ? fFrames[index] : nullptr; }

private:
    uint32 fCount = 0;
    void* fFrames[kMaxFrames] = {};
};

}  // namespace vemo
