#pragma once
// A text array parameter of a command, element 0 included.

#include <cstdint>
#include <vector>

#include "taskroster/CUTF8String.h"

class ARRAY_TEXT {
public:
    ARRAY_TEXT();
    ~ARRAY_TEXT();
    ARRAY_TEXT(const ARRAY_TEXT&) = delete;
    ARRAY_TEXT& operator=(const ARRAY_TEXT&) = delete;

    void fromParamAtIndex(uint8_t** params, uint32_t i);
    // An undefined variable becomes a text array; a text array is resized
    // and filled; any other parameter is left unchanged.
    void toParamAtIndex(uint8_t** params, uint32_t i);
    void setSize(uint32_t n);

    void appendUTF16String(const PA_Unichar* text);
    void appendUTF16String(const PA_Unichar* units, uint32_t n);
    void appendUTF16String(const CUTF16String* text);
    void appendUTF16String(const PA_Unistring* u);
    // Appends the empty text when the bytes are not valid UTF-8.
    void appendUTF8String(const CUTF8String* text);
    void appendUTF8String(const uint8_t* bytes, uint32_t n);

    void setUTF16StringAtIndex(const CUTF16String* text, uint32_t k);
    void setUTF16StringAtIndex(const PA_Unichar* units, uint32_t n, uint32_t k);
    void setUTF16StringAtIndex(const PA_Unichar* text, uint32_t k);

    void copyUTF16StringAtIndex(CUTF16String* out, uint32_t k) const;
    void copyUTF8StringAtIndex(CUTF8String* out, uint32_t k) const;
    // Throws std::out_of_range for a k not below the size.
    CUTF16String copyUTF16StringAtIndex(uint32_t k) const;
    // Position k read as an HFS path: its POSIX path, empty when it is none.
    void copyPathAtIndex(CUTF8String* out, uint32_t k) const;
    uint32_t getSize() const { return uint32_t(fTexts->size()); }

private:
    std::vector<CUTF16String>* fTexts;
};
