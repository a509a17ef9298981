#pragma once
// The PluginMain of the layer's own tests: it keeps what the entry point
// handed it.

#include <gtest/gtest.h>

#include "plugin_api/PluginAPI.h"
#include "tests/plugin_api/TestHost.h"

struct PluginMainProbe {
    int calls = 0;
    int32_t selector = 0;
    PluginBlock block{};
};
extern PluginMainProbe gPluginMainProbe;

// Fields of the 2-byte packed records are compared as values (unary +):
// the test macros bind references to their arguments, and a reference to a
// misaligned field is undefined behaviour.

// A test host already started with the layer linked into the test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.Start(&OstraPackex, -1);
        host.ClearCalls();
    }
    vemo::testhost::TestHost host;
};

// A text of n units cycling through the alphabet.
inline std::u16string Letters(size_t n)
{
    std::u16string s;
    for (size_t i = 0; i < n; ++i)
        s += char16_t(u'a' + i % 26);
    return s;
}
