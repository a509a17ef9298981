/*
 * Copies four bytes between fValue and a parameter, numbered from 1, or the result; a null pointer
 * or index 0 copies nothing, so fValue keeps its earlier value.
 */
#include "taskroster/C_LONGINT.h"

#include <cstring>

void C_LONGINT::fromParamAtIndex(uint8_t** params, uint16_t i)
{
    if (params && i > 0 && params[i - 1])
        std::memcpy(&fValue, params[i - 1], sizeof fValue);
}

void C_LONGINT::toParamAtIndex(uint8_t** params, uint16_t i)
{
    if (params && i > 0 && params[i - 1])
        std::memcpy(params[i - 1], &fValue, sizeof fValue);
}

void C_LONGINT::setReturn(int64_t* result)
{
    if (result)
        std::memcpy(result, &fValue, sizeof fValue);
}
