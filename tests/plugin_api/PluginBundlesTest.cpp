// The plug-in bundles as a host loads them: both in one process, each
// exporting its entry point and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "tests/plugin_api/PluginBundle.h"
#include "tests/plugin_api/TestHost.h"

using vemo::testhost::PluginBundle;
using vemo::testhost::TestHost;

namespace {

// Bundle() turns each name into a path under PLUGINS_DIR, so a further plug-in added here also
// goes through the export check.
const char* const kPlugins[] = {"photodock", "taskroster"};

std::string Bundle(const char* name)
{
    return std::string(PLUGINS_DIR) + "/" + name + ".bundle";
}

// The defined global symbols of a module, as nm lists them.
std::vector<std::string> DefinedSymbols(const std::string& module, bool* ran)
{
    std::vector<std::string> symbols;
    // The single quotes keep a path with spaces as one shell argument.
    const std::string command = "nm -D --defined-only '" + module + "'";
    FILE* pipe = popen(command.c_str(), "r");
    *ran = pipe != nullptr;
    if (!pipe)
        return symbols;
    char line[1024];
    // The pipe is read to its end before pclose, whose zero status then decides *ran. A failed nm
    // is thus told apart from a module without symbols.
    while (fgets(line, sizeof line, pipe)) {
        // A line such as "0000000000001139 T OstraPackex" yields the name as its third field. With
        // fewer fields the name stays empty and the line is skipped.
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty())
            symbols.push_back(name);
    }
    *ran = pclose(pipe) == 0;
    return symbols;
}

TEST(PluginBundles, ExportOnlyTheEntryPoint)
{
    for (const char* name : kPlugins) {
        std::string error;
        auto bundle = PluginBundle::Load(Bundle(name), &error);
        ASSERT_NE(bundle, nullptr) << error;
        bool ran = false;
        const auto symbols = DefinedSymbols(bundle->ModulePath(), &ran);
        ASSERT_TRUE(ran) << "nm on " << bundle->ModulePath();
        // Comparing whole vectors fails on an additional export as well as on a missing entry
        // point.
        EXPECT_EQ(symbols, std::vector<std::string>{"OstraPackex"}) << name;
        EXPECT_EQ(bundle->Symbol("gCallOstra"), nullptr) << name;
        // This is the C++ mangled form of PA_GetLastError(), where 15 is the length of the name.
        EXPECT_EQ(bundle->Symbol("_Z15PA_GetLastErrorv"), nullptr) << name;
    }
}

TEST(PluginBundles, BothLoadIntoOneProcessAndStartOnTheirOwn)
{
    std::string error;
    auto photodock = PluginBundle::Load(Bundle("photodock"), &error);
    ASSERT_NE(photodock, nullptr) << error;
    auto taskroster = PluginBundle::Load(Bundle("taskroster"), &error);
    ASSERT_NE(taskroster, nullptr) << error;
    // Both modules export the same name, so different addresses show that the second load did not
    // resolve to the first module's entry.
    EXPECT_NE(reinterpret_cast<void*>(photodock->Entry()), reinterpret_cast<void*>(taskroster->Entry()));

    TestHost host;
    for (const auto* bundle : {photodock.get(), taskroster.get()}) {
        for (int32_t selector : {-1, -200}) {
            bool untouched = false;
            EXPECT_EQ(host.Start(bundle->Entry(), selector, &untouched), 0x1400) << bundle->ModulePath();
            EXPECT_TRUE(untouched) << bundle->ModulePath();
        }
        // A selector that no plug-in knows does nothing.
        int64_t result = 0x1234;
        void* params[1] = {nullptr};
        // The result is preset to a non-zero value, so even a plug-in writing zero would be
        // noticed.
        bundle->Entry()(13, params, nullptr, &result);
        EXPECT_EQ(result, 0x1234);
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST(PluginBundles, AMissingBundleIsReported)
{
    std::string error;
    EXPECT_EQ(PluginBundle::Load(Bundle("none"), &error), nullptr);
    // A null return alone is not enough: the message has to name the file that could not be read.
    EXPECT_NE(error.find("Info.plist"), std::string::npos);
}

}  // namespace
