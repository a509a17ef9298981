#pragma once
// The platform comparer of VCollator_system: the platform's locale-aware
// comparison and search of UTF-16 text, read in place.

#include <memory>

#include "platform/Collation.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

namespace platform {
class Locale;
}

class XMacIntlMgr;

class XMacStringCompare {
public:
    // Shares the manager's locale.
    explicit XMacStringCompare(const XMacIntlMgr& manager);
    // Makes a locale for the dialect.
    explicit XMacStringCompare(uint32 dialect);
    // Copies the locale and the collation rules.
    XMacStringCompare(const XMacStringCompare& other);
    XMacStringCompare& operator=(const XMacStringCompare&) = delete;
    ~XMacStringCompare();

    // False when the platform collation could not be made.
    bool IsValid() const { return fCollation != nullptr; }

    // -1, 0 or 1. Texts that the platform cannot compare are never equal
    // unless their code units are the same: they are ordered by code units,
    // and a text that cannot be read (null with units, negative length)
    // orders before the other.
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
    {
        int result = 0;
        if (fCollation != nullptr && fCollation->Compare(a, aLength, b, bLength, sensitive, result))
            return result;
        return _FallbackOrder(a, aLength, b, bLength);
    }
    bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
    {
        return CompareString(a, aLength, b, bLength, sensitive) == 0;
    }
    // 1-based position of the first occurrence in the whole text and the
    // matched length, or 0 and length 0.
    int32 FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength, bool sensitive,
                     int32* matchLength) const;

private:
    void _MakeCollation();
    // The order of two texts that the platform could not compare.
    static int32 _FallbackOrder(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength);

    std::shared_ptr<const platform::Locale> fLocale;
    std::unique_ptr<platform::Collation> fCollation;
};

}  // namespace vemo
