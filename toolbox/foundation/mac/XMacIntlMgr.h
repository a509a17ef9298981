#pragma once
// The platform side of the intl manager: the dialect's platform locale, made
// on first need, the platform's case mapping, and the making of system
// converters.

#include <memory>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

namespace platform {
class Locale;
}

class VFromUnicodeConverter;
class VToUnicodeConverter;

class XMacIntlMgr {
public:
    explicit XMacIntlMgr(uint32 dialect) : fDialect(dialect) {}
    // Keeps the dialect; the copy makes its platform objects again on need.
    XMacIntlMgr(const XMacIntlMgr& other) : fDialect(other.fDialect) {}
    XMacIntlMgr& operator=(const XMacIntlMgr&) = delete;
    ~XMacIntlMgr();

    uint32 GetDialectCode() const { return fDialect; }
    // The locale of the dialect, shared; null only when memory runs out.
    std::shared_ptr<const platform::Locale> GetLocale() const;

    // A locale for the dialect's BCP 47 tag (the root locale for a code
    // without one).
    static std::shared_ptr<const platform::Locale> CreateLocale(uint32 dialect);

    // Maps the source into the destination, whose capacity destinationLength
    // gives in code units; at most that many are written and
    // destinationLength receives the mapped length, which may exceed it.
    // True when the mapped text is not empty or the source was empty.
    static bool ToUpperLowerCase(const UniChar* source, int32 length, UniChar* destination,
                                 int32& destinationLength, bool upper);

    // A new system converter for the character set with one reference for
    // the caller, or null when the set has no valid system encoding.
    static VToUnicodeConverter* NewToUnicodeConverter(CharSet charSet);
    static VFromUnicodeConverter* NewFromUnicodeConverter(CharSet charSet);

private:
    uint32 fDialect;
    mutable std::shared_ptr<const platform::Locale> fLocale;
};

}  // namespace vemo
