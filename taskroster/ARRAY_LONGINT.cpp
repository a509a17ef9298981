/*
 * Holds a long integer array parameter as a vector, loaded from the host, edited by index and
 * written back.
 */
#include "taskroster/ARRAY_LONGINT.h"

#include "plugin_api/PluginArrays.h"
#include "taskroster/ArrayParameter.h"

ARRAY_LONGINT::ARRAY_LONGINT() : fValues(new std::vector<int32_t>) {}

ARRAY_LONGINT::~ARRAY_LONGINT()
{
    delete fValues;
}

void ARRAY_LONGINT::fromParamAtIndex(uint8_t** params, uint32_t i)
{
    // Cleared before the check, so a parameter that cannot be read leaves an empty array instead
    // of old values.
    fValues->clear();
    const PA_Variable* v = ReadArrayParameter(params, i, eVK_ArrayLongint);
    if (!v)
        return;
    const int32_t count = v->value.array.count;
    // The bound is inclusive because element 0 exists besides the counted ones: a count of 3 loads
    // 4 values.
    for (int32_t j = 0; j <= count; ++j)
        fValues->push_back(PA_GetLongintInArray(*v, j));
}

void ARRAY_LONGINT::toParamAtIndex(uint8_t** params, uint32_t i)
{
    WriteArrayParameter(params, i, eVK_ArrayLongint, getSize(), [this](PA_Variable& array, uint32_t j) {
        PA_SetLongintInArray(array, int32_t(j), (*fValues)[j]);
    });
}

void ARRAY_LONGINT::setSize(uint32_t n)
{
    fValues->resize(n, 0);
}

void ARRAY_LONGINT::appendIntValue(int32_t v)
{
    fValues->push_back(v);
}

void ARRAY_LONGINT::setIntValueAtIndex(int32_t v, uint32_t k)
{
    // Writes past the end are ignored; growing takes setSize or appendIntValue.
    if (k < fValues->size())
        (*fValues)[k] = v;
}

int32_t ARRAY_LONGINT::getIntValueAtIndex(uint32_t k) const
{
    return k < fValues->size() ? (*fValues)[k] : 0;
}
