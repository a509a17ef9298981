/*
 * Gives multi-element values their defaults. Booleans go through FromWord and FromLong to
 * FromReal, bytes through FromLong, and 64-bit integers straight to FromReal, so an override of
 * FromLong does not catch FromLong8. Text, durations and times have no such path and are dropped.
 */
#include "toolbox/values/VValueMultiple.h"

namespace vemo {

VValue* VValueMultiple::Clone() const
{
    return nullptr;
}

bool VValueMultiple::CanBeEvaluated() const
{
    return false;
}

ValueKind VValueMultiple::GetValueKind() const
{
    return VK_DEFAULT;
}

void VValueMultiple::FromBoolean(uint8 value, int32 element)
{
    FromWord(static_cast<int16>(value), element);
}

void VValueMultiple::FromByte(char value, int32 element)
{
    // Through signed char the byte 0xFF gives -1, whether or not plain char is signed.
    FromLong(static_cast<int32>(static_cast<signed char>(value)), element);
}

void VValueMultiple::FromWord(int16 value, int32 element)
{
    FromLong(static_cast<int32>(value), element);
}

void VValueMultiple::FromLong(int32 value, int32 element)
{
    FromReal(static_cast<double>(value), element);
}

void VValueMultiple::FromLong8(int64 value, int32 element)
{
    // A double holds integers exactly up to 2^53; larger ones may be rounded here.
    FromReal(static_cast<double>(value), element);
}

void VValueMultiple::FromReal(double /*value*/, int32 /*element*/) {}

void VValueMultiple::FromString(const VString& /*text*/, int32 /*element*/) {}

void VValueMultiple::FromDuration(const VDuration& /*duration*/, int32 /*element*/) {}

void VValueMultiple::FromTime(const VTime& /*time*/, int32 /*element*/) {}

CompareResult VValueMultiple::CompareTo(const VValueSingle& /*other*/, bool /*diacritical*/, int32 /*element*/) const
{
    return CR_UNRELEVANT;
}

}  // namespace vemo
