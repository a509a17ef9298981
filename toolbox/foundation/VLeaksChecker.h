#pragma once
// A counter of blocks registered with the call stack that made them, and the
// leak report file beside the application bundle. Switched off at
// construction: registering counts nothing until SetLeaksCheck(true).

#include <cstdio>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class XMacStackCrawl;

class VLeaksChecker {
public:
    VLeaksChecker() = default;
    virtual ~VLeaksChecker() = default;

    // Answers the previous setting.
    bool SetLeaksCheck(bool check);
    bool GetLeaksCheck() const { return fLeaksCheck; }
    void SetStackFramesToSkip(int32 frames) { fStackFramesToSkip = frames; }
    int32 GetLeaksCount() const { return fLeaksCount; }

    // When switched on, fills the crawl with the current call stack (at most
    // 8 frames after the skipped ones) and counts a leak when it holds a
    // frame.
    void RegisterBlock(XMacStackCrawl& crawl);
    // Counts one leak less when the crawl holds a frame.
    void UnregisterBlock(XMacStackCrawl& crawl);

    // Opens "<bundle path without extension>.<name>.leaks" for writing,
    // replacing it, and writes the report's header: the local time and the
    // number of leaks. Null when there is no bundle path or the file cannot
    // be opened. The caller writes the details and closes the stream.
    FILE* OpenDumpFile(const char* name);

private:
    int32 fStackFramesToSkip = 4;
    int32 fLeaksCount = 0;
    bool fLeaksCheck = false;
};

}  // namespace vemo
