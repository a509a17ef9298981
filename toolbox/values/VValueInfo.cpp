/*
 * Ties the lifetime of a value info to its registration with VValue and supplies neutral defaults
 * for packed data: everything equal, every size 0. The two _Like comparisons call their plain
 * counterparts, so overriding those changes both; the comparison with options stands alone.
 */
#include "toolbox/values/VValueInfo.h"

namespace vemo {

VValueInfo::VValueInfo(ValueKind kind) : VValueInfo(kind, kind) {}

VValueInfo::VValueInfo(ValueKind kind, ValueKind registeredKind) : fKind(kind), fRegisteredKind(registeredKind)
{
    // Both kinds are already set here, but the derived part is not built yet, so a virtual call
    // made during registration would not reach the derived class.
    VValue::RegisterValueInfo(this);
}

VValueInfo::~VValueInfo()
{
    VValue::UnregisterValueInfo(this);
}

CompareResult VValueInfo::CompareTwoPtrToData(const void* /*a*/, const void* /*b*/, bool /*diacritical*/) const
{
    return CR_EQUAL;
}

CompareResult VValueInfo::CompareTwoPtrToDataBegining(const void* /*a*/, const void* /*b*/, bool /*diacritical*/) const
{
    return CR_EQUAL;
}

CompareResult VValueInfo::CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const
{
    return CompareTwoPtrToData(a, b, diacritical);
}

CompareResult VValueInfo::CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const
{
    return CompareTwoPtrToDataBegining(a, b, diacritical);
}

CompareResult VValueInfo::CompareTwoPtrToDataWithOptions(const void* /*a*/, const void* /*b*/,
                                                         const VCompareOptions& /*options*/) const
{
    return CR_EQUAL;
}

size_t VValueInfo::GetSizeOfValueDataPtr(const void* /*data*/) const
{
    return 0;
}

size_t VValueInfo::GetAvgSpace() const
{
    return 0;
}

}  // namespace vemo
