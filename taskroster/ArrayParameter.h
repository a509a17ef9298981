#pragma once
// Writing an array wrapper back to a command's array parameter.

#include <cstdint>
#include <functional>

#include "plugin_api/PluginTypes.h"

// When parameter i holds an undefined variable it becomes a new array of the
// kind; when it holds an array of the kind, that array is resized to size - 1
// elements (0 for size 0) and setElement(array, j) fills each position j below
// size. Any other parameter is left unchanged.
void WriteArrayParameter(uint8_t** params, uint32_t i, uint8_t kind, uint32_t size,
                         const std::function<void(PA_Variable&, uint32_t)>& setElement);
// The array record of parameter i when it is of the kind, else null.
const PA_Variable* ReadArrayParameter(uint8_t** params, uint32_t i, uint8_t kind);
