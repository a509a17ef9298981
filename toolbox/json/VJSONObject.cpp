#include "toolbox/json/VJSONObject.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

VJSONValue VJSONObject::GetProperty(const VString& name) const
{
    const VJSONValue* value = FindProperty(to_string(name));
    return value != nullptr ? *value : VJSONValue();
}

void VJSONObject::SetProperty(const VString& name, const VJSONValue& value)
{
    SetPropertyUTF8(to_string(name), value);
}

void VJSONObject::RemoveProperty(const VString& name)
{
    _Remove(to_string(name));
}

const VJSONValue* VJSONObject::FindProperty(std::string_view name) const
{
    const auto found = fIndex.find(std::string(name));
    return found != fIndex.end() ? &fProperties[found->second].second : nullptr;
}

void VJSONObject::SetPropertyUTF8(std::string name, VJSONValue value)
{
    if (value.IsUndefined()) {
        _Remove(name);
        return;
    }
    const auto found = fIndex.find(name);
    if (found != fIndex.end()) {
        fProperties[found->second].second = std::move(value);
        return;
    }
    fIndex.emplace(name, fProperties.size());
    fProperties.emplace_back(std::move(name), std::move(value));
}

void VJSONObject::_Remove(std::string_view name)
{
    const auto found = fIndex.find(std::string(name));
    if (found == fIndex.end())
        return;
    const size_t position = found->second;
    fIndex.erase(found);
    // The value may hold the last reference to something that holds this
    // object: take it out before the vector changes.
    VJSONValue removed = std::move(fProperties[position].second);
    fProperties.erase(fProperties.begin() + static_cast<std::ptrdiff_t>(position));
    for (size_t i = position; i < fProperties.size(); ++i)
        fIndex[fProperties[i].first] = i;
}

void VJSONObject::Clone(VJSONValue& out, VJSONCloner& cloner) const
{
    const auto known = cloner.fCopies.find(this);
    if (known != cloner.fCopies.end()) {
        out = known->second;
        return;
    }
    VJSONValue copy(JSON_object);
    VJSONObject* target = copy.GetObject();
    cloner.fCopies.emplace(this, copy);
    for (const auto& [name, value] : fProperties)
        target->SetPropertyUTF8(name, cloner.CloneValue(value));
    out = std::move(copy);
}

void VJSONArray::Clone(VJSONValue& out, VJSONCloner& cloner) const
{
    const auto known = cloner.fCopies.find(this);
    if (known != cloner.fCopies.end()) {
        out = known->second;
        return;
    }
    VJSONValue copy(JSON_array);
    VJSONArray* target = copy.GetArray();
    cloner.fCopies.emplace(this, copy);
    for (const VJSONValue& value : fValues)
        target->Push(cloner.CloneValue(value));
    out = std::move(copy);
}

VJSONValue VJSONCloner::CloneValue(const VJSONValue& value)
{
    VJSONValue copy;
    if (const VJSONObject* object = value.GetObject())
        object->Clone(copy, *this);
    else if (const VJSONArray* array = value.GetArray())
        array->Clone(copy, *this);
    else
        copy = value;  // scalars; text is immutable and shared
    return copy;
}

}  // namespace vemo
