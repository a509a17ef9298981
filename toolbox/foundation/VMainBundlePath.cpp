/*
 * Names the running bundle, letting a stored override win over the platform's answer.
 */
#include "toolbox/foundation/VMainBundlePath.h"

#include <mutex>

#include "platform/Bundle.h"

namespace vemo {

namespace {

std::mutex sOverrideMutex;
std::string sOverride;

}  // namespace

std::string PathWithoutExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // For "/a.b/App" the dot at 2 lies before nameStart 5, so nothing is cut; "/x/App.app" becomes
    // "/x/App".
    if (dot == std::string_view::npos || dot <= nameStart)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string MainBundlePath()
{
    {
        // The lock covers the copy of the override and ends before the platform call.
        std::lock_guard lock(sOverrideMutex);
        if (!sOverride.empty())
            return sOverride;
    }
    return platform::MainBundleFolder();
}

void SetMainBundlePathForTests(std::string path)
{
    std::lock_guard lock(sOverrideMutex);
    sOverride = std::move(path);
}

}  // namespace vemo
