#pragma once
// A 32-bit integer parameter or result of a command.

#include <cstdint>

class C_LONGINT {
public:
    void fromParamAtIndex(uint8_t** params, uint16_t i);
    void toParamAtIndex(uint8_t** params, uint16_t i);
    // Writes the first four bytes of the result slot.
    void setReturn(int64_t* result);
    void setIntValue(int32_t value) { fValue = value; }
    int32_t getIntValue() const { return fValue; }

private:
    int32_t fValue = 0;
};
