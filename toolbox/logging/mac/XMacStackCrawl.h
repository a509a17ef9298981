#pragma once
// A record of captured call-stack frames: a count and the frame addresses.
// Error objects carry an empty record; the debug manager, the logger's assert
// entries and the leak checker fill one with the current call stack.

#include <cstdio>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VString;

class XMacStackCrawl {
public:
    static constexpr uint32 kMaxFrames = 48;

    virtual ~XMacStackCrawl() = default;

    // Captures the calling thread's stack (the caller of LoadFrames first),
    // drops the first `skip` frames and keeps at most `max` (and at most
    // kMaxFrames) of the rest; none when there are not more than `skip`.
    void LoadFrames(uint32 skip, uint32 max);
    // Writes each kept frame as "  :: frame %u: %s\n", the number counting
    // down to 0, with the frame's symbolic description; nothing without
    // frames.
    void Dump(FILE* stream) const;
    // Appends one line per kept frame: "   {n} ADDRESS - symbol\n", n
    // counting down to 0, the address in upper-case hexadecimal and the
    // demangled symbol, or "<inline>" when none is known.
    void Dump(VString& out) const;

    // Fewer frames first; then the first differing return address, compared
    // as an unsigned number.
    bool operator<(const XMacStackCrawl& other) const;

    uint32 GetCount() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    // The address of a kept frame, from 0; null past the count.
    void* GetFrame(uint32 index) const { return index < fCount ? fFrames[index] : nullptr; }

private:
    void* fFrames[kMaxFrames] = {};
    uint32 fCount = 0;
};

}  // namespace vemo
