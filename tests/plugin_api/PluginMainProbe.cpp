/*
 * Keeps the selector, a copy of the block and a call count.
 */
#include "tests/plugin_api/PluginMainProbe.h"

PluginMainProbe gPluginMainProbe;

void PluginMain(int32_t selector, PluginBlock* block)
{
    ++gPluginMainProbe.calls;
    gPluginMainProbe.selector = selector;
    gPluginMainProbe.block = *block;
}
