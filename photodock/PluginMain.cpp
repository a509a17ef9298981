// photodock's entry from the host: its one command, the camera import.
#include "photodock/ImportCommand.h"
#include "plugin_api/PluginEntry.h"

void PluginMain(int32_t selector, PluginBlock* block)
{
    photodock::RunCommand(selector, block);
}
