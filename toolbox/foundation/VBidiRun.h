#pragma once
// One run of text at one bidirectional embedding level.

#include "toolbox/foundation/VObject.h"

namespace vemo {

class VBidiRun : public VObject {
public:
    VBidiRun() = default;
    VBidiRun(int32 first, int32 length, int32 reserved, int32 level)
        : fFirst(first), fLength(length), fReserved(reserved), fLevel(level)
    {
    }

    // 0-based position of the run's first code unit.
    int32 GetFirst() const { return fFirst; }
    int32 GetLength() const { return fLength; }
    // 0 in every run made so far.
    int32 GetReserved() const { return fReserved; }
    // Even: left to right; odd: right to left.
    int32 GetLevel() const { return fLevel; }

private:
    int32 fFirst = 0;
    int32 fLength = 0;
    int32 fReserved = 0;
    int32 fLevel = 0;
};

}  // namespace vemo
