/*
 * Runs one of twelve commands on the registry and writes the answers into the host's parameter
 * block. RunCommand checks the selector and splits the work three ways: List fills three parallel
 * arrays, FindPath looks up a bundle by identifier, and WithApp resolves parameter 1 to an
 * application through GetApp before it acts or answers. The functions keep no state of their own
 * between calls; the wrapper classes carry parameters in and results out.
 */
#include "taskroster/Commands.h"

#include <optional>

#include "platform/plugins/HfsPath.h"
#include "platform/plugins/RunningApplications.h"
#include "plugin_api/PluginObjects.h"
#include "plugin_api/PluginVariables.h"
#include "taskroster/ARRAY_LONGINT.h"
#include "taskroster/ARRAY_TEXT.h"
#include "taskroster/C_LONGINT.h"
#include "taskroster/C_TEXT.h"

using vemo::platform::ApplicationRegistry;
using vemo::platform::RunningApplication;

namespace {

// Numbered on from 1, so kFindPath is 12; RunCommand's range check relies on kList being first and
// kFindPath last.
enum Command : int32_t {
    kList = 1,
    kTerminate,
    kForceTerminate,
    kIsActive,
    kActivate,
    kGetIcon,
    kHide,
    kShow,
    kIsHidden,
    kGetPath,
    kGetLocalizedName,
    kFindPath,
};

uint8_t** Params(PluginBlock* block)
{
    return static_cast<uint8_t**>(block->params);
}

// How the slot is used depends on the writer: C_LONGINT stores four bytes there, C_TEXT expects a
// unistring's address in it.
int64_t* Result(PluginBlock* block)
{
    return static_cast<int64_t*>(block->result);
}

CUTF8String Bytes(const std::string& text)
{
    return CUTF8String(text.begin(), text.end());
}

// The application an id names: the host itself for "__CURRENT__", else the
// first listed application with that identifier.
std::optional<RunningApplication> GetApp(const C_TEXT& id, ApplicationRegistry& apps)
{
    const CUTF16String text(id.getUTF16StringPtr(), id.getUTF16Length());
    if (text == u"__CURRENT__")
        return apps.Current();
    CUTF8String identifier;
    id.copyUTF8String(&identifier);
    // Also reached when the id has a lone surrogate, as the conversion then leaves identifier
    // empty. Without this test an application listed with an empty identifier would match.
    if (identifier.empty())
        return std::nullopt;
    for (RunningApplication& app : apps.List())
        if (Bytes(app.identifier) == identifier)
            return app;
    return std::nullopt;
}

void SetHfsResult(PluginBlock* block, const std::string& posix)
{
    C_TEXT result;
    // An empty or relative path leaves result empty, and that is still returned, so the command
    // answers with an empty text.
    if (!posix.empty()) {
        const CUTF8String bytes = Bytes(posix);
        result.setPath(&bytes);
    }
    result.setReturn(Result(block));
}

void List(PluginBlock* block, ApplicationRegistry& apps)
{
    ARRAY_TEXT names;
    ARRAY_TEXT identifiers;
    ARRAY_LONGINT pids;
    // Element 0 is created empty, so applications start at index 1: three of them give size 4 and
    // an array count of 3.
    names.setSize(1);
    identifiers.setSize(1);
    pids.setSize(1);
    for (const RunningApplication& app : apps.List()) {
        const CUTF8String name = Bytes(app.name);
        const CUTF8String identifier = Bytes(app.identifier);
        // One append to each array per application keeps the indexes matched; a name that is not
        // valid UTF-8 still takes its place as an empty text.
        names.appendUTF8String(&name);
        identifiers.appendUTF8String(&identifier);
        pids.appendIntValue(app.pid);
    }
    names.toParamAtIndex(Params(block), 1);
    identifiers.toParamAtIndex(Params(block), 2);
    pids.toParamAtIndex(Params(block), 3);
}

void FindPath(PluginBlock* block, ApplicationRegistry& apps)
{
    C_TEXT id;
    id.fromParamAtIndex(Params(block), 1);
    CUTF8String identifier;
    id.copyUTF8String(&identifier);
    std::optional<std::string> path;
    if (!identifier.empty())
        path = apps.FindBundle(std::string(identifier.begin(), identifier.end()));
    SetHfsResult(block, path.value_or(std::string()));
}

void WithApp(int32_t selector, PluginBlock* block, ApplicationRegistry& apps)
{
    C_TEXT id;
    id.fromParamAtIndex(Params(block), 1);
    const std::optional<RunningApplication> found = GetApp(id, apps);
    // Starts at 0, so kIsActive and kIsHidden answer 0 when no application was found.
    C_LONGINT flag;
    C_TEXT text;
    switch (selector) {
        case kTerminate:
            if (found)
                apps.Terminate(*found);
            break;
        case kForceTerminate:
            if (found)
                apps.ForceTerminate(*found);
            break;
        case kActivate:
            if (found)
                apps.Activate(*found);
            break;
        case kHide:
            if (found)
                apps.Hide(*found);
            break;
        case kShow:
            if (found)
                apps.Show(*found);
            break;
        case kIsActive:
        case kIsHidden:
            if (found)
                flag.setIntValue((selector == kIsActive ? apps.IsActive(*found) : apps.IsHidden(*found)) ? 1 : 0);
            flag.setReturn(Result(block));
            break;
        case kGetPath:
            // The bundle path comes first, the executable path serves an application without one,
            // and an unknown application gives an empty text.
            SetHfsResult(block, !found                       ? std::string()
                                : !found->bundlePath.empty() ? found->bundlePath
                                                             : found->executablePath);
            break;
        case kGetLocalizedName:
            if (found) {
                const CUTF8String name = Bytes(found->name);
                text.setUTF8String(&name);
            }
            text.setReturn(Result(block));
            break;
        case kGetIcon:
            if (found) {
                // No icon, or one that cannot be encoded, leaves the result.
                if (const std::optional<std::string> tiff = apps.IconTiff(*found)) {
                    const PA_Picture picture = PA_CreatePicture(tiff->data(), int32_t(tiff->size()));
                    if (picture)
                        PA_ReturnPicture(block, picture);
                }
            }
            break;
        default: break;
    }
}

}  // namespace

void RunCommand(int32_t selector, PluginBlock* block, ApplicationRegistry& apps)
{
    if (!block || selector < kList || selector > kFindPath)
        return;
    // C_TEXT::fromParamAtIndex, for one, throws on a unistring of negative length.
    try {
        if (selector == kList)
            List(block, apps);
        else if (selector == kFindPath)
            FindPath(block, apps);
        else
            WithApp(selector, block, apps);
    } catch (...) {
        // A command that fails ends with what it had already written.
    }
}
