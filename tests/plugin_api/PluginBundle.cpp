/*
 * Loads a plug-in module by reading its name from the bundle's property list, opening it and
 * looking up its entry point, and closes it again on destruction.
 */
#include "tests/plugin_api/PluginBundle.h"

#include <dlfcn.h>

#include "platform/PropertyList.h"

namespace vemo::testhost {

std::unique_ptr<PluginBundle> PluginBundle::Load(const std::string& bundlePath, std::string* error)
{
    const auto plist = platform::PropertyList::ReadFile(bundlePath + "/Contents/Info.plist");
    if (!plist) {
        *error = "no readable Contents/Info.plist in " + bundlePath;
        return nullptr;
    }
    const auto executable = plist->GetString("CFBundleExecutable");
    // A slash could lead out of Contents/MacOS, so only a plain file name is accepted.
    if (!executable || executable->empty() || executable->find('/') != std::string::npos) {
        *error = "no usable CFBundleExecutable in " + bundlePath;
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<PluginBundle> bundle(new PluginBundle);
    bundle->fModulePath = bundlePath + "/Contents/MacOS/" + *executable;
    bundle->fModule = dlopen(bundle->fModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!bundle->fModule) {
        const char* reason = dlerror();
        *error = reason ? reason : "dlopen failed";
        return nullptr;
    }
    bundle->fEntry = reinterpret_cast<PA_EntryPoint>(dlsym(bundle->fModule, "OstraPackex"));
    if (!bundle->fEntry) {
        *error = "no OstraPackex in " + bundle->fModulePath;
        // Returning here destroys the bundle, and its destructor closes the module already opened.
        return nullptr;
    }
    return bundle;
}

PluginBundle::~PluginBundle()
{
    // The module can be null when dlopen failed.
    if (fModule)
        dlclose(fModule);
}

void* PluginBundle::Symbol(const char* name) const
{
    return fModule ? dlsym(fModule, name) : nullptr;
}

}  // namespace vemo::testhost
