/*
 * Makes a fresh null VEmpty for each way of creating or loading one, ignoring any blob or data,
 * and reports no order against other values.
 */
#include "toolbox/values/VEmpty.h"

namespace vemo {

const VEmpty_info VEmpty::sInfo;

VValue* VEmpty_info::Generate() const
{
    return new VEmpty;
}

VValue* VEmpty_info::Generate(VBlob* /*blob*/) const
{
    return new VEmpty;
}

VValue* VEmpty_info::LoadFromPtr(const void* /*data*/, bool /*reserved*/) const
{
    return new VEmpty;
}

// Nothing is stored, so the pointer stays where it is.
void* VEmpty_info::ByteSwapPtr(void* data, bool /*fromNative*/) const
{
    return data;
}

const VValueInfo* VEmpty::GetValueInfo() const
{
    return &sInfo;
}

VValue* VEmpty::Clone() const
{
    return new VEmpty;
}

bool VEmpty::CanBeEvaluated() const
{
    return false;
}

CompareResult VEmpty::CompareTo(const VValueSingle& /*other*/, bool /*diacritical*/) const
{
    return CR_UNRELEVANT;
}

}  // namespace vemo
