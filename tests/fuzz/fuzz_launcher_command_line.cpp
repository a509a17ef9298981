// Splits arbitrary text into a child's arguments, as the process launcher
// does with a command line. Whatever the text, the split never invents
// characters: each argument is valid UTF-8 when the text is, the arguments
// together are never longer than the text, and a text without quotes,
// backslashes or blanks is one argument, the text itself. The first
// argument also becomes the binary.

#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcessLauncher.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using vemo::VString;

bool IsValidUTF8(const std::string& text)
{
    VString round;
    round.FromBlock(text.data(), text.size(), vemo::VTC_UTF_8);
    return vemo::to_string(round) == text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vemo::VTaskMgr::Init(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemo::StErrorContextInstaller dropped(false, true);
    VString line;
    line.FromBlock(data, size, vemo::VTC_UTF_8);
    const std::string text = vemo::to_string(line);

    vemo::VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(line);
    size_t total = 0;
    for (const VString& argument : launcher.GetArguments()) {
        const std::string bytes = vemo::to_string(argument);
        FUZZ_CHECK(IsValidUTF8(bytes));
        total += bytes.size();
    }
    FUZZ_CHECK(total <= text.size());
    if (!text.empty() && text.find_first_of(" \"'\\") == std::string::npos) {
        FUZZ_CHECK(launcher.GetArguments().size() == 1);
        FUZZ_CHECK(vemo::to_string(launcher.GetArguments().front()) == text);
    }
    return 0;
}
