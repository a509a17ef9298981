#pragma once
// A plug-in bundle loaded the way a host loads it: Contents/Info.plist names
// the module in Contents/MacOS, which is opened with dlopen and entered
// through OstraPackex.

#include <memory>
#include <string>

#include "plugin_api/PluginTypes.h"

namespace vemo::testhost {

class PluginBundle {
public:
    // Null, with the reason in error, when the bundle cannot be loaded.
    static std::unique_ptr<PluginBundle> Load(const std::string& bundlePath, std::string* error);
    ~PluginBundle();
    PluginBundle(const PluginBundle&) = delete;
    PluginBundle& operator=(const PluginBundle&) = delete;

    PA_EntryPoint Entry() const { return fEntry; }
    const std::string& ModulePath() const { return fModulePath; }
    // A symbol of the module as dlsym finds it, or null.
    void* Symbol(const char* name) const;

private:
    PluginBundle() = default;

    void* fModule = nullptr;
    PA_EntryPoint fEntry = nullptr;
    std::string fModulePath;
};

}  // namespace vemo::testhost
