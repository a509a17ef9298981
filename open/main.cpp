// open: starts an application bundle, detached from the caller.
//
//     open -a BUNDLE [--args ARGUMENT ...]
//
// The bundle's Contents/Info.plist names its executable (CFBundleExecutable)
// in Contents/MacOS; it is started in a session of its own, with /dev/null
// for its standard streams, and receives the arguments after "--args" as
// they are. The exit status is 0 once the executable has started, 1 for a
// wrong command line, 2 when the bundle cannot be started.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/FileContent.h"
#include "platform/FileQueries.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/SystemErrorText.h"

namespace {

int Usage()
{
    std::fputs("usage: open -a BUNDLE [--args ARGUMENT ...]\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.size() < 2 || arguments[0] != "-a" || arguments[1].empty())
        return Usage();
    if (arguments.size() > 2 && arguments[2] != "--args")
        return Usage();

    const std::string bundle = vemo::platform::RealPath(arguments[1]);
    const auto executable = bundle.empty() ? std::nullopt : vemo::platform::BundleExecutablePath(bundle);
    if (!executable) {
        // An Info.plist that cannot be read (a FIFO, a device, one too large)
        // is named with the reason.
        std::string why;
        const std::string info = bundle + "/Contents/Info.plist";
        if (!bundle.empty() && vemo::platform::PathExists(info) && !vemo::platform::PropertyList::ReadFile(info, &why))
            std::fprintf(stderr, "open: cannot read %s: %s\n", info.c_str(), why.c_str());
        else
            std::fprintf(stderr, "open: %s is no application bundle with an executable\n", arguments[1].c_str());
        return 2;
    }

    vemo::platform::SpawnRequest request;
    request.binary = *executable;
    request.arguments.push_back(*executable);
    if (arguments.size() > 3)
        request.arguments.insert(request.arguments.end(), arguments.begin() + 3, arguments.end());
    request.detached = true;
    int pid = 0;
    if (const int error = vemo::platform::SpawnProcess(request, pid)) {
        std::fprintf(stderr, "open: cannot start %s: %s\n", executable->c_str(),
                     vemo::platform::PosixErrorText(error).c_str());
        return 2;
    }
    return 0;
}
