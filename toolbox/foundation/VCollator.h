#pragma once
// Comparison, search and LIKE matching of UTF-16 text for one dialect.
//
// VCollator holds the dialect, the LIKE wildcard and an option byte, and
// builds begins-with, ends-with and the LIKE algorithms on four primitives
// (compare, equal, find, find last). VCollator_system supplies the
// primitives through the platform's locale-aware comparison and search.
//
// Two sensitivities: true compares case and diacritics, false ignores both;
// character widths are always ignored. Positions are 1-based (0: not found);
// texts are not NUL-terminated.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/mac/XMacStringCompare.h"

namespace vemo {

class VIntlMgr;
class VString;

class VCollator : public VObject, public IRefCountable {
public:
    // Option bit: wildcards in the middle of a LIKE pattern are ordinary
    // characters.
    static constexpr uint8 kOptionIgnoreWildCharInMiddle = 0x2;
    // The wildcard of a new or reset collator, U+0040.
    static UniChar sDefaultWildChar;

    VCollator(uint32 dialect, uint8 options);
    ~VCollator() override = default;

    // -1, 0 or 1. `sensitive` true compares case and diacritics, false
    // ignores both.
    virtual int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                bool sensitive) const = 0;
    virtual bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                             bool sensitive) const = 0;
    // Position of the first (last) occurrence; the matched length, which may
    // differ from the pattern's, goes to matchLength when given.
    virtual int32 FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                             bool sensitive, int32* matchLength) const = 0;
    virtual int32 ReversedFindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                     bool sensitive, int32* matchLength) const = 0;
    virtual bool BeginsWithString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                  bool sensitive, int32* matchLength) const;
    virtual bool EndsWithString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                bool sensitive, int32* matchLength) const;
    // A new collator with the same fields, one reference for the caller.
    virtual VCollator* Clone() const = 0;
    virtual void SetWildChar(UniChar wildChar);
    // Names the comparison algorithm, so that stored sorted data can tell
    // when it must be sorted again.
    virtual void GetStringComparisonAlgorithmSignature(VString& signature) const = 0;
    // Back to the default wildcard.
    virtual void Reset();
    // LIKE comparisons: -1, 0 (match) or 1; the second text is the pattern.
    virtual int32 _CompareString_Like_IgnoreWildCharInMiddle(const UniChar* text, int32 textLength,
                                                             const UniChar* pattern, int32 patternLength,
                                                             bool sensitive) const;
    virtual int32 _CompareString_Like_SupportWildCharInMiddle(const UniChar* text, int32 textLength,
                                                              const UniChar* pattern, int32 patternLength,
                                                              bool sensitive) const;

    // The algorithm of the option byte: middle wildcards ignored or supported.
    int32 CompareString_Like(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                             bool sensitive) const;
    // Walks plain ASCII itself and hands anything else (a unit from U+0080,
    // "`", "^", a wildcard) to CompareString_Like. Units U+0000-U+0008,
    // U+000E-U+001F and U+007F are ignored on both sides.
    bool EqualString_Like(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                          bool sensitive) const;
    // Whether sorted data can answer the LIKE pattern by a binary search: no
    // wildcard, or only a trailing one after no kana.
    bool IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, int32 length) const;

    uint32 GetDialectCode() const { return fDialect; }
    UniChar GetWildChar() const { return fWildChar; }
    uint8 GetOptions() const { return fOptions; }

protected:
    VCollator(const VCollator& other);

    // The start of the last occurrence, searching again just after the start
    // of each occurrence found.
    int32 _FindLast(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength, bool sensitive,
                    int32* matchLength) const;

private:
    uint32 fDialect;
    UniChar fWildChar;
    uint8 fOptions;
};

class VCollator_system : public VCollator {
public:
    // A collator for the dialect with the default wildcard and option byte 1,
    // sharing the manager's locale when one is given; null when the platform
    // has no collation for it.
    static VCollator_system* Create(uint32 dialect, VIntlMgr* manager);

    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                        bool sensitive) const override;
    bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const override;
    int32 FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength, bool sensitive,
                     int32* matchLength) const override;
    int32 ReversedFindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                             bool sensitive, int32* matchLength) const override;
    // Null when the platform collation cannot be copied.
    VCollator* Clone() const override;
    // "system:" and the version of the platform's collation rules.
    void GetStringComparisonAlgorithmSignature(VString& signature) const override;

private:
    VCollator_system(uint32 dialect, uint8 options, VIntlMgr* manager);
    VCollator_system(const VCollator_system& other) = default;

    XMacStringCompare fCompare;
};

}  // namespace vemo
