/*
 * Captures the calling thread's return addresses into a fixed array, prints them as text and
 * orders two captures. LoadFrames replaces the record, and the other methods read only its first
 * fCount entries, so older addresses beyond that count do no harm.
 */
#include "toolbox/logging/mac/XMacStackCrawl.h"

#include <algorithm>
#include <string>

#include "platform/CallStack.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {

void XMacStackCrawl::LoadFrames(uint32 skip, uint32 max)
{
    // The capture starts with LoadFrames itself, which is dropped.
    void* captured[kMaxFrames + 1];
    const int got = platform::CaptureCallStack(captured, static_cast<int>(kMaxFrames) + 1);
    const uint32 count = got > 1 ? static_cast<uint32>(got - 1) : 0;
    fCount = 0;
    // Returning here keeps the unsigned subtraction below from wrapping, and leaves the record
    // empty.
    if (count <= skip)
        return;
    // With 20 frames captured, skip 2 and max 10, count is 19 and min(17, 10) keeps 10, copied
    // from captured[3] on.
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

void XMacStackCrawl::Dump(VString& out) const
{
    for (uint32 index = 0; index < fCount; ++index) {
        VString symbol;
        std::string raw;
        if (platform::SymbolNameOfAddress(fFrames[index], raw))
            VSystem::DemangleSymbol(raw.c_str(), symbol);
        else
            symbol = "<inline>";
        // Upper-case digits without leading zeros, padded to 4, 8 or a
        // multiple of 8.
        VString digits;
        digits.FromHexLong(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(fFrames[index])));
        // Nine digits give (9 + 7) / 8 * 8 = 16, so seven zeros go in front; five digits give 8.
        int32 width = digits.GetLength() <= 4 ? 4 : (digits.GetLength() + 7) / 8 * 8;
        out.AppendCString("   {");
        out.AppendLong(static_cast<int32>(fCount - 1 - index));
        out.AppendCString("} ");
        for (int32 pad = digits.GetLength(); pad < width; ++pad)
            out.AppendUniChar('0');
        out.AppendString(digits);
        out.AppendCString(" - ");
        out.AppendString(symbol);
        out.AppendUniChar('\n');
    }
}

bool XMacStackCrawl::operator<(const XMacStackCrawl& other) const
{
    if (fCount != other.fCount)
        return fCount < other.fCount;
    for (uint32 index = 0; index < fCount; ++index) {
        // Compared as integers, since the order of unrelated pointers is not defined by the
        // language. Equal records answer false both ways, as sorted containers require.
        const auto mine = reinterpret_cast<uintptr_t>(fFrames[index]);
        const auto theirs = reinterpret_cast<uintptr_t>(other.fFrames[index]);
        if (mine != theirs)
            return mine < theirs;
    }
    return false;
}

}  // namespace vemo
