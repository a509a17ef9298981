/*
 * Carries a text array between a command's parameter and a vector of UTF-16 strings. Reading
 * replaces the whole vector with the array's elements; the append and set methods then change it
 * in memory, and the parameter sees nothing until toParamAtIndex writes the vector back. Vector
 * position and array index are the same number. UTF-8 and path forms are converted on the way in
 * or out and not stored.
 */
#include "taskroster/ARRAY_TEXT.h"

#include <stdexcept>

#include "plugin_api/PluginArrays.h"
#include "plugin_api/PluginEntry.h"
#include "taskroster/ArrayParameter.h"
#include "taskroster/C_TEXT.h"

ARRAY_TEXT::ARRAY_TEXT() : fTexts(new std::vector<CUTF16String>) {}

ARRAY_TEXT::~ARRAY_TEXT()
{
    delete fTexts;
}

void ARRAY_TEXT::fromParamAtIndex(uint8_t** params, uint32_t i)
{
    // Emptied first, so a parameter that is not a text array leaves size 0.
    fTexts->clear();
    const PA_Variable* v = ReadArrayParameter(params, i, eVK_ArrayText);
    if (!v)
        return;
    const int32_t count = v->value.array.count;
    // The count leaves out element 0, hence the inclusive bound: a count of 2 gives positions 0, 1
    // and 2, so size 3.
    for (int32_t j = 0; j <= count; ++j) {
        const PA_Unistring u = PA_GetStringInArray(*v, j);
        appendUTF16String(&u);
    }
}

void ARRAY_TEXT::toParamAtIndex(uint8_t** params, uint32_t i)
{
    WriteArrayParameter(params, i, eVK_ArrayText, getSize(), [this](PA_Variable& array, uint32_t j) {
        PA_Unistring u = PA_CreateUnistring((*fTexts)[j].c_str());
        PA_SetStringInArray(array, int32_t(j), &u);
        // The array takes the unistring only when it has that element (the
        // right kind, element data, the index within its count); one it did
        // not take is ours and must not outlive the command.
        if (u.text && PA_GetStringInArray(array, int32_t(j)).text != u.text)
            PA_DisposeUnistring(&u);
    });
}

void ARRAY_TEXT::setSize(uint32_t n)
{
    fTexts->resize(n);
}

void ARRAY_TEXT::appendUTF16String(const PA_Unichar* text)
{
    fTexts->push_back(text ? CUTF16String(text) : CUTF16String());
}

void ARRAY_TEXT::appendUTF16String(const PA_Unichar* units, uint32_t n)
{
    fTexts->push_back(units ? CUTF16String(units, n) : CUTF16String());
}

void ARRAY_TEXT::appendUTF16String(const CUTF16String* text)
{
    fTexts->push_back(text ? *text : CUTF16String());
}

void ARRAY_TEXT::appendUTF16String(const PA_Unistring* u)
{
    // A null record, a null text or a length of 0 or less still appends an empty text, so later
    // positions do not shift.
    const PA_Unichar* text = u ? u->text : nullptr;
    const int32_t length = u ? u->length : 0;
    fTexts->push_back(text && length > 0 ? CUTF16String(text, size_t(length)) : CUTF16String());
}

void ARRAY_TEXT::appendUTF8String(const CUTF8String* text)
{
    // Stays empty when the conversion fails and is appended all the same, so one call adds one
    // position.
    CUTF16String decoded;
    if (text)
        convertFromUTF8(text->data(), text->size(), decoded);
    fTexts->push_back(decoded);
}

void ARRAY_TEXT::appendUTF8String(const uint8_t* bytes, uint32_t n)
{
    CUTF16String decoded;
    if (bytes)
        convertFromUTF8(bytes, n, decoded);
    fTexts->push_back(decoded);
}

void ARRAY_TEXT::setUTF16StringAtIndex(const CUTF16String* text, uint32_t k)
{
    if (k < fTexts->size())
        (*fTexts)[k] = text ? *text : CUTF16String();
}

void ARRAY_TEXT::setUTF16StringAtIndex(const PA_Unichar* units, uint32_t n, uint32_t k)
{
    if (k < fTexts->size())
        (*fTexts)[k] = units ? CUTF16String(units, n) : CUTF16String();
}

void ARRAY_TEXT::setUTF16StringAtIndex(const PA_Unichar* text, uint32_t k)
{
    if (k < fTexts->size())
        (*fTexts)[k] = text ? CUTF16String(text) : CUTF16String();
}

void ARRAY_TEXT::copyUTF16StringAtIndex(CUTF16String* out, uint32_t k) const
{
    if (out && k < fTexts->size())
        *out = (*fTexts)[k];
}

void ARRAY_TEXT::copyUTF8StringAtIndex(CUTF8String* out, uint32_t k) const
{
    // For a lone surrogate convertToUTF8 leaves out as it was, just as a k past the end does.
    if (out && k < fTexts->size())
        convertToUTF8((*fTexts)[k].data(), (*fTexts)[k].size(), *out);
}

CUTF16String ARRAY_TEXT::copyUTF16StringAtIndex(uint32_t k) const
{
    if (k >= fTexts->size())
        throw std::out_of_range("ARRAY_TEXT position");
    return (*fTexts)[k];
}

void ARRAY_TEXT::copyPathAtIndex(CUTF8String* out, uint32_t k) const
{
    if (!out)
        return;
    C_TEXT text;
    // For a k past the end the text stays empty and goes through copyPath like that.
    if (k < fTexts->size())
        text.setUTF16String(&(*fTexts)[k]);
    text.copyPath(out);
}
