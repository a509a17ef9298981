#include "toolbox/logging/mac/XMacStackCrawl.h"

#include <algorithm>
#include <string>

#include "platform/CallStack.h"

namespace vemo {

void XMacStackCrawl::LoadFrames(uint32 skip, uint32 max)
{
    // The capture starts with LoadFrames itself, which is dropped.
    void* captured[kMaxFrames + 1];
    const int got = platform::CaptureCallStack(captured, static_cast<int>(kMaxFrames) + 1);
    const uint32 count = got > 1 ? static_cast<uint32>(got - 1) : 0;
    fCount = 0;
    if (count <= skip)
        return;
    fCount = std::min(count - skip, std::min(max, kMaxFrames));
    std::copy(captured + 1 + skip, captured + 1 + skip + fCount, fFrames);
}

void XMacStackCrawl::Dump(FILE* stream) const
{
    if (stream == nullptr)
        return;
    for (uint32 index = 0; index < fCount; ++index) {
        const std::string description = platform::DescribeCodeAddress(fFrames[index]);
        std::fprintf(stream, "  :: frame %u: %s\n", fCount - 1 - index, description.c_str());
    }
}

}  // namespace vemo
