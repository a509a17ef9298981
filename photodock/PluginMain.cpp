// photodock's entry from the host. Its command comes with the camera import;
// until then no selector does anything.
#include "plugin_api/PluginEntry.h"

void PluginMain(int32_t selector, PluginBlock* block)
{
    (void)selector;
    (void)block;
}
