#include "toolbox/json/VJSONCloner.h"

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

VError VJSONCloner::CloneValue(VJSONValue& value)
{
    const void* source = value.GetObject() != nullptr ? static_cast<const void*>(value.GetObject())
                                                      : static_cast<const void*>(value.GetArray());
    if (source == nullptr)
        return VE_OK;  // scalars stay; text buffers are shared
    if (const VJSONValue* copy = FindCopy(source)) {
        value = *copy;
        return VE_OK;
    }
    VJSONValue copy;
    const VError error =
        value.IsObject() ? value.GetObject()->Clone(copy, *this) : value.GetArray()->Clone(copy, *this);
    value = std::move(copy);
    return error;
}

const VJSONValue* VJSONCloner::FindCopy(const void* source) const
{
    const auto found = fCopies.find(source);
    return found != fCopies.end() ? &found->second : nullptr;
}

void VJSONCloner::AddCopy(const void* source, const VJSONValue& copy)
{
    fCopies.emplace(source, copy);
}

}  // namespace vemo
