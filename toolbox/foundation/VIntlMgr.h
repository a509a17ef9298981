#pragma once
// The international manager of one dialect: owns the collator that compares
// text for it. Every task has a current manager (VTask::GetCurrentIntlManager)
// through which text is compared and searched.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VCollator;
class VCompareOptions;
class VString;

class VIntlMgr : public VObject, public IRefCountable {
public:
    // English, United States: the fallback dialect.
    static constexpr uint32 kDefaultDialect = 1033;

    // A new manager with one reference for the caller, or null with vemo 305
    // pushed when no collator can be made. The codes 0, 0xFFFFFFFF and
    // 0xFFFFFFFE stand for the system's dialect.
    static VIntlMgr* Create(uint32 dialect, uint32 collationDialect, uint8 options);
    // A copy with a cloned collator, one reference for the caller.
    VIntlMgr* Clone() const;
    ~VIntlMgr() override;

    VIntlMgr(const VIntlMgr& other);
    VIntlMgr& operator=(const VIntlMgr&) = delete;

    static uint32 ResolveDialectCode(uint32 dialect);

    uint32 GetDialectCode() const { return fDialect; }
    VCollator* GetCollator() const { return fCollator; }
    UniChar GetWildChar() const;
    // Puts the collator's wildcard back to the default.
    void Reset();
    void GetStringComparisonAlgorithmSignature(VString& signature) const;

    // Forwarded to the collator; `sensitive` true compares case and
    // diacritics. The LIKE forms take the second text as the pattern.
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const;
    bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const;
    int32 CompareString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                             bool sensitive) const;
    bool EqualString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const;
    // LIKE or plain by the options, their diacritical flag as the sensitivity.
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                        const VCompareOptions& options) const;

private:
    explicit VIntlMgr(uint32 dialect);

    uint8 fSpare = 0;
    uint32 fComparisonKind = 1;
    VCollator* fCollator = nullptr;
    uint32 fDialect;
};

}  // namespace vemo
