#pragma once
// The localization interface through which error texts and localized strings
// are looked up. The toolbox holds localizers by pointer and never owns them.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VString;

class ILocalizer {
public:
    virtual ~ILocalizer() = default;

    // Looks the key up among the loaded strings (exact comparison of code
    // units): sets `text` and answers true when found; otherwise answers false
    // and leaves `text` unchanged.
    virtual bool LocalizeStringWithKey(const VString& key, VString& text) = 0;

    // The text template of an error code, looked up under its key
    // (GetErrorMessageKey).
    virtual bool LocalizeErrorMessage(VError code, VString& text);

    // The key of an error text: "ERR_%c%c%c%c_%d" filled with the four
    // signature characters and the signed error number, cut to at most 15
    // characters ("ERR_CARB_-43" for the OSStatus -43).
    static void GetErrorMessageKey(VError code, VString& key);
};

}  // namespace vemo
