/*
 * Finds the array record behind a command's parameter, numbered from 1, and reads or refills it.
 * Writing works on a local copy of the record and puts the array fields back into the parameter at
 * the end.
 */
#include "taskroster/ArrayParameter.h"

#include <cstring>

#include "plugin_api/PluginArrays.h"
#include "plugin_api/PluginVariables.h"

void WriteArrayParameter(uint8_t** params, uint32_t i, uint8_t kind, uint32_t size,
                         const std::function<void(PA_Variable&, uint32_t)>& setElement)
{
    if (!params || i == 0 || !params[i - 1])
        return;
    auto* target = reinterpret_cast<PA_Variable*>(params[i - 1]);
    PA_Variable copy;
    std::memcpy(&copy, target, sizeof copy);
    if (copy.kind == eVK_Undefined) {
        PA_ClearVariable(&copy);
        copy = PA_CreateVariable(kind);
        target->kind = kind;
    }
    if (copy.kind != kind)
        return;
    // Element 0 is outside the count: size 4 resizes to 3 and fills positions 0 to 3. Size 0 is
    // handled apart because 0 - 1 would wrap in uint32_t.
    PA_ResizeArray(&copy, size == 0 ? 0 : int32_t(size - 1));
    for (uint32_t j = 0; j < size; ++j)
        setElement(copy, j);
    target->marker = 0;
    // The resize was done on the copy, so target has to be given the resulting fields.
    target->value.array.current = copy.value.array.current;
    target->value.array.count = copy.value.array.count;
    target->value.array.elements = copy.value.array.elements;
}

const PA_Variable* ReadArrayParameter(uint8_t** params, uint32_t i, uint8_t kind)
{
    if (!params || i == 0 || !params[i - 1])
        return nullptr;
    const auto* v = reinterpret_cast<const PA_Variable*>(params[i - 1]);
    return v->kind == kind ? v : nullptr;
}
