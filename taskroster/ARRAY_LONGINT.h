#pragma once
// A longint array parameter of a command, element 0 included.

#include <cstdint>
#include <vector>

class ARRAY_LONGINT {
public:
    ARRAY_LONGINT();
    ~ARRAY_LONGINT();
    ARRAY_LONGINT(const ARRAY_LONGINT&) = delete;
    ARRAY_LONGINT& operator=(const ARRAY_LONGINT&) = delete;

    void fromParamAtIndex(uint8_t** params, uint32_t i);
    // An undefined variable becomes a longint array; a longint array is
    // resized and filled; any other parameter is left unchanged.
    void toParamAtIndex(uint8_t** params, uint32_t i);
    void setSize(uint32_t n);
    void appendIntValue(int32_t v);
    void setIntValueAtIndex(int32_t v, uint32_t k);
    int32_t getIntValueAtIndex(uint32_t k) const;
    uint32_t getSize() const { return uint32_t(fValues->size()); }

private:
    std::vector<int32_t>* fValues;
};
