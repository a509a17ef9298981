#pragma once
// The summary a reader takes of an indicator: the outermost, middle and
// innermost sessions, how many are open, and the fraction done.

#include "toolbox/logging/VProgressIndicatorInfo.h"

namespace vemo {

struct VProgressSessionInfo {
    VProgressIndicatorInfo fOuter;
    VProgressIndicatorInfo fMiddle;
    VProgressIndicatorInfo fInner;
    int32 fSessionCount = 0;
    uint32 fShownCount = 0;
    float fPercentDone = 0;
    uint32 fChangeCounter = 0;
};

}  // namespace vemo
