/*
 * Counts blocks whose call stack was captured and opens the report that states the count.
 * RegisterBlock fills the caller's crawl, and that same crawl must come back to UnregisterBlock,
 * because its being empty or not decides whether the count moves.
 */
#include "toolbox/foundation/VLeaksChecker.h"

#include <ctime>
#include <string>

#include "toolbox/foundation/VMainBundlePath.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"

namespace vemo {

namespace {

constexpr size_t kLongestPath = 4096;
constexpr uint32 kKeptFrames = 8;

}  // namespace

bool VLeaksChecker::SetLeaksCheck(bool check)
{
    const bool previous = fLeaksCheck;
    fLeaksCheck = check;
    return previous;
}

void VLeaksChecker::RegisterBlock(XMacStackCrawl& crawl)
{
    if (!fLeaksCheck)
        return;
    // A negative skip becomes 0 here, since a cast of -1 to uint32 would skip 4294967295 frames.
    crawl.LoadFrames(fStackFramesToSkip > 0 ? static_cast<uint32>(fStackFramesToSkip) : 0, kKeptFrames);
    if (!crawl.IsEmpty())
        ++fLeaksCount;
}

void VLeaksChecker::UnregisterBlock(XMacStackCrawl& crawl)
{
    // The switch is not consulted, so a block counted while checking was on still leaves the count
    // after it is switched off.
    if (!crawl.IsEmpty())
        --fLeaksCount;
}

FILE* VLeaksChecker::OpenDumpFile(const char* name)
{
    std::string path = PathWithoutExtension(MainBundlePath());
    if (path.empty() || path.size() >= kLongestPath)
        return nullptr;
    path += '.';
    path += name != nullptr ? name : "";
    path += ".leaks";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return nullptr;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[200];
    if (std::strftime(stamp, sizeof stamp, "%A, %B %d, %Y %I:%M:%S %p\n", &local) > 0)
        std::fputs(stamp, file);
    if (fLeaksCount == 0)
        std::fputs("No memory leaks.\n", file);
    else if (fLeaksCount == 1)
        std::fputs("You have one leak:\n\n", file);
    else
        std::fprintf(file, "You have %i leaks:\n\n", fLeaksCount);
    return file;
}

}  // namespace vemo
