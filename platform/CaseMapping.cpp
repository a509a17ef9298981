/*
 * Checks the arguments and hands the text to ICU's upper or lower casing, turning its status into
 * a length or -1.
 */
#include "platform/CaseMapping.h"

#include <unicode/ustring.h>

namespace vemo::platform {

int32_t MapCase(const char16_t* text, int32_t length, char16_t* destination, int32_t capacity, bool upper)
{
    if (length < 0 || capacity < 0 || (text == nullptr && length > 0) || (destination == nullptr && capacity > 0))
        return -1;
    if (length == 0)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: no language-specific rules.
    const int32_t mapped = upper ? u_strToUpper(destination, capacity, text, length, "", &status)
                                 : u_strToLower(destination, capacity, text, length, "", &status);
    // Not a failure: ICU still reports the full length needed, so upper-casing "ß" with capacity 1
    // answers 2.
    if (status == U_BUFFER_OVERFLOW_ERROR)
        return mapped;
    return U_FAILURE(status) ? -1 : mapped;
}

}  // namespace vemo::platform
