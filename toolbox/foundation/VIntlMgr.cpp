#include "toolbox/foundation/VIntlMgr.h"

#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {

VIntlMgr::VIntlMgr(uint32 dialect) : fDialect(dialect) {}

VIntlMgr::VIntlMgr(const VIntlMgr& other)
    : VObject(other),
      IRefCountable(),
      fSpare(other.fSpare),
      fComparisonKind(other.fComparisonKind),
      fCollator(other.fCollator == nullptr ? nullptr : other.fCollator->Clone()),
      fDialect(other.fDialect)
{
}

VIntlMgr::~VIntlMgr()
{
    if (fCollator != nullptr)
        fCollator->Release();
}

uint32 VIntlMgr::ResolveDialectCode(uint32 dialect)
{
    // The system's dialect; the dialect table and the user's preferred
    // languages come with the localization services.
    if (dialect == 0 || dialect == 0xFFFFFFFFu || dialect == 0xFFFFFFFEu)
        return kDefaultDialect;
    return dialect;
}

VIntlMgr* VIntlMgr::Create(uint32 dialect, uint32 collationDialect, uint8 options)
{
    const uint32 code = ResolveDialectCode(dialect);
    uint32 collation = ResolveDialectCode(collationDialect);
    // Hungarian and Thai collate as English.
    if (collation == 1038 || collation == 1054)
        collation = kDefaultDialect;
    auto* manager = new VIntlMgr(code);
    VCollator* collator = VCollator_system::Create(collation, collation == code ? manager : nullptr);
    if (collator == nullptr) {
        manager->Release();
        _ThrowError(VE_INTL_MGR_FAILED);
        return nullptr;
    }
    (void)options;
    manager->fCollator = collator;
    return manager;
}

VIntlMgr* VIntlMgr::Clone() const
{
    return new VIntlMgr(*this);
}

UniChar VIntlMgr::GetWildChar() const
{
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

int32 VIntlMgr::CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                              bool sensitive) const
{
    return fCollator->CompareString(a, aLength, b, bLength, sensitive);
}

bool VIntlMgr::EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const
{
    return fCollator->EqualString(a, aLength, b, bLength, sensitive);
}

int32 VIntlMgr::CompareString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                   bool sensitive) const
{
    return fCollator->CompareString_Like(a, aLength, b, bLength, sensitive);
}

bool VIntlMgr::EqualString_Like(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                bool sensitive) const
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

}  // namespace vemo
