#pragma once
// A text parameter or result of a command, with its UTF-8 form and its path
// forms (HFS path, POSIX path, file URL).

#include <cstdint>

#include "taskroster/CUTF8String.h"

class C_TEXT {
public:
    C_TEXT();
    ~C_TEXT();
    C_TEXT(const C_TEXT&) = delete;
    C_TEXT& operator=(const C_TEXT&) = delete;

    // Throws std::length_error for a unistring of negative length.
    void fromParamAtIndex(uint8_t** params, uint16_t i);
    void toParamAtIndex(uint8_t** params, uint16_t i);
    void setReturn(int64_t* result);

    void setUTF16String(const CUTF16String* text);
    void setUTF16String(const PA_Unichar* units, uint32_t n);
    void setUTF16String(const PA_Unistring* u);
    // Unchanged when the bytes are not valid UTF-8.
    void setUTF8String(const CUTF8String* text);
    void setUTF8String(const uint8_t* bytes, uint32_t n);

    const PA_Unichar* getUTF16StringPtr() const { return fText->c_str(); }
    uint32_t getUTF16Length() const { return uint32_t(fText->size()); }
    void copyUTF16String(CUTF16String* out) const;
    void copyUTF8String(CUTF8String* out) const;

    // The text read as an HFS path: its POSIX path, empty when it is none.
    void copyPath(CUTF8String* out) const;
    // The text becomes its POSIX path (empty when it is no HFS path).
    void convertPath();
    // The text read as an HFS path: its file URL, empty when it is none.
    void copyUrlString(CUTF8String* out) const;
    // The text read as a file URL: its HFS path, empty when it is none.
    void copyPathString(CUTF8String* out) const;
    // The text becomes the HFS path of an absolute POSIX path; unchanged for
    // a null or relative one.
    void setPath(const CUTF8String* posix);

private:
    CUTF16String* fText;
};
