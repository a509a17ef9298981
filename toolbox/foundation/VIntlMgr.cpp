// VIntlMgr: creation, copies and the collation it forwards to its collator.

#include "toolbox/foundation/VIntlMgr.h"

#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/xml/ILocalizer.h"

namespace vemo {

namespace {

// The code resolved, then its primary code when the table lacks it, then
// 1033; found tells whether the table had the code or its primary code.
uint32 CompleteDialectCode(uint32 dialect, bool& found)
{
    const uint32 code = VIntlMgr::ResolveDialectCode(dialect);
    found = true;
    if (VIntlMgr::IsDialectCode(code))
        return code;
    // The low 10 bits hold the language and 0x400 selects its primary region: 3084 (0xC0C) becomes
    // 0x00C | 0x400 = 0x40C, which is 1036.
    const uint32 primary = (code & 0x3FF) | 0x400;
    if (VIntlMgr::IsDialectCode(primary))
        return primary;
    found = false;
    return VIntlMgr::kDefaultDialect;
}

}  // namespace

// Leaves fCollator null and the locale fields empty; Create fills both before it hands the manager
// out.
VIntlMgr::VIntlMgr(uint32 dialect) : fPlatform(dialect), fDialect(dialect) {}

// IRefCountable starts afresh, so the copy does not take over the count of the source. The
// collator is cloned rather than shared, as each manager releases its own; the clone can come back
// null, which Create tests for.
VIntlMgr::VIntlMgr(const VIntlMgr& other)
    : VObject(other), IRefCountable(), fPlatform(other.fPlatform), fSpare(other.fSpare),
      fComparisonKind(other.fComparisonKind),
      fCollator(other.fCollator == nullptr ? nullptr : other.fCollator->Clone()), fDialect(other.fDialect),
      fAMString(other.fAMString), fPMString(other.fPMString), fUseAmPm(other.fUseAmPm),
      fDecimalSeparator(other.fDecimalSeparator), fThousandsSeparator(other.fThousandsSeparator),
      fDateSeparator(other.fDateSeparator), fTimeSeparator(other.fTimeSeparator),
      fCurrencySymbol(other.fCurrencySymbol), fShortDatePattern(other.fShortDatePattern),
      fMediumDatePattern(other.fMediumDatePattern), fLongDatePattern(other.fLongDatePattern),
      fFullDatePattern(other.fFullDatePattern), fShortTimePattern(other.fShortTimePattern),
      fMediumTimePattern(other.fMediumTimePattern), fLongTimePattern(other.fLongTimePattern),
      fFullTimePattern(other.fFullTimePattern), fDateOrder(other.fDateOrder)
{
}

VIntlMgr::~VIntlMgr()
{
    if (fCollator != nullptr)
        fCollator->Release();
}

VIntlMgr* VIntlMgr::Create(uint32 dialect, uint32 collationDialect, uint8 options)
{
    bool found = false;
    const uint32 code = CompleteDialectCode(dialect, found);
    // Overwrites found, so the test below asks only about the collation code; a fallback to 1033
    // needs no replacement.
    uint32 collation = CompleteDialectCode(collationDialect, found);
    // Hungarian and Thai collate as English.
    if (found && (collation == 1038 || collation == 1054))
        collation = kDefaultDialect;

    // A copy of the current manager when it is the same, with its wildcard
    // back to the default so that a change made by its task does not leak.
    if (const VIntlMgr* current = VTask::GetCurrentIntlManager(); current != nullptr) {
        const VCollator* collator = current->GetCollator();
        if (current->GetDialectCode() == code && collator != nullptr && collator->GetDialectCode() == collation &&
            collator->GetOptions() == options) {
            auto* copy = new VIntlMgr(*current);
            if (copy->fCollator != nullptr) {
                // Acts on the clone, so the wildcard in use by the current task's manager stays as
                // it is.
                copy->fCollator->Reset();
                return copy;
            }
            // The collator could not be copied: make a new one below.
            copy->Release();
        }
    }

    auto* manager = new VIntlMgr(code);
    if (!manager->_InitCollator(collation, options)) {
        // Drops the only reference, so the half-made manager goes away before the error is
        // reported.
        manager->Release();
        _ThrowError(VE_INTL_MGR_FAILED);
        return nullptr;
    }
    // The copy path above has no such call because the copy constructor carries the locale fields
    // over.
    manager->_InitLocaleVariables();
    return manager;
}

VIntlMgr* VIntlMgr::Clone() const
{
    return new VIntlMgr(*this);
}

bool VIntlMgr::_InitCollator(uint32 collationDialect, uint8 /*options*/)
{
    // An existing collator is kept whatever dialect is asked for. The manager passes itself only
    // when both dialects agree: with 1038 for both, Create has changed the collation to 1033, so
    // null is passed.
    if (fCollator == nullptr)
        fCollator = VCollator_system::Create(collationDialect, collationDialect == fDialect ? this : nullptr);
    return fCollator != nullptr;
}

UniChar VIntlMgr::GetWildChar() const
{
    // fCollator is used untested here and in the forwarding methods below, so they need a manager
    // whose collator was made.
    return fCollator->GetWildChar();
}

void VIntlMgr::Reset()
{
    fCollator->Reset();
}

void VIntlMgr::GetStringComparisonAlgorithmSignature(VString& signature) const
{
    fCollator->GetStringComparisonAlgorithmSignature(signature);
}

void VIntlMgr::GetKewordAlgorithmSignature(VString& signature) const
{
    // Bit 0x1 wins over the others, so kind 3 gives "AlphaNum". With 0x2 or 0x4 but not 0x1 the
    // caller's text stays as it was; with none of the three it is emptied.
    if ((fComparisonKind & 0x1) != 0)
        signature.FromCString("AlphaNum");
    else if ((fComparisonKind & (0x2 | 0x4)) == 0)
        signature.Clear();
}

int32 VIntlMgr::CompareString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                   bool sensitive) const
{
    return fCollator->CompareString_Like(a, aLength, b, bLength, sensitive);
}

bool VIntlMgr::EqualString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
{
    return fCollator->EqualString_Like(a, aLength, b, bLength, sensitive);
}

int32 VIntlMgr::CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                              const VCompareOptions& options) const
{
    if (options.IsLike())
        return CompareString_Like(a, aLength, b, bLength, options.IsDiacritical());
    return CompareString(a, aLength, b, bLength, options.IsDiacritical());
}

VString LocalizeString(const VString& key, const char* defaultText)
{
    VString text;
    const VProcess* process = VProcess::Get();
    ILocalizer* localizer = process != nullptr ? process->GetLocalizer() : nullptr;
    // The null test stands first, so a missing localizer goes straight to the default text, as
    // does a key that is not known.
    if ((localizer == nullptr || !localizer->LocalizeStringWithKey(key, text)) && defaultText != nullptr)
        text.FromCString(defaultText);
    return text;
}

}  // namespace vemo
