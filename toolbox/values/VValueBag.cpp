#include "toolbox/values/VValueBag.h"

#include <cmath>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

namespace {

// Markers of the JSON form: a child bag that stands for a JSON object, and
// the one attribute of a bag that stands for a scalar array item.
constexpr std::string_view kObjectMarker = "____objectunic";
constexpr std::string_view kFakeArrayElement = "____FakeArrayElement";

bool IsWholeNumber(double number)
{
    // Within +-2^63, so that the conversion to int64 is defined.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9223372036854775808.0;
}

}  // namespace

VValueBag::VValueBag() = default;

VValueBag::~VValueBag() = default;

VValueBag::Attribute& VValueBag::_SetAttribute(std::string_view key, Attribute::Kind kind)
{
    Attribute* attribute = const_cast<Attribute*>(_FindAttribute(key));
    if (attribute == nullptr) {
        attribute = &fAttributes.emplace_back();
        attribute->key = key;
    }
    attribute->kind = kind;
    attribute->integer = 0;
    attribute->real = 0;
    attribute->text.Clear();
    return *attribute;
}

const VValueBag::Attribute* VValueBag::_FindAttribute(std::string_view key) const
{
    for (const Attribute& attribute : fAttributes) {
        if (attribute.key == key)
            return &attribute;
    }
    return nullptr;
}

void VValueBag::SetString(std::string_view key, const VString& text)
{
    _SetAttribute(key, Attribute::Kind::kString).text.FromString(text);
}

void VValueBag::SetLong(std::string_view key, int32 value)
{
    _SetAttribute(key, Attribute::Kind::kLong).integer = value;
}

void VValueBag::SetLong8(std::string_view key, int64 value)
{
    _SetAttribute(key, Attribute::Kind::kLong8).integer = value;
}

void VValueBag::SetReal(std::string_view key, double value)
{
    _SetAttribute(key, Attribute::Kind::kReal).real = value;
}

void VValueBag::SetBool(std::string_view key, bool value)
{
    _SetAttribute(key, Attribute::Kind::kBool).integer = value ? 1 : 0;
}

bool VValueBag::GetString(std::string_view key, VString& out) const
{
    const Attribute* attribute = _FindAttribute(key);
    if (attribute == nullptr)
        return false;
    switch (attribute->kind) {
    case Attribute::Kind::kString:
        out.FromString(attribute->text);
        break;
    case Attribute::Kind::kBool:
        out.FromCString(attribute->integer != 0 ? "true" : "false");
        break;
    case Attribute::Kind::kReal: {
        std::string text;
        VJSONValue(attribute->real).GetString(text);
        out.FromCString(text.c_str());
        break;
    }
    default:
        out.FromCString(std::to_string(attribute->integer).c_str());
        break;
    }
    return true;
}

bool VValueBag::GetLong8(std::string_view key, int64& out) const
{
    const Attribute* attribute = _FindAttribute(key);
    if (attribute == nullptr || attribute->kind == Attribute::Kind::kString)
        return false;
    if (attribute->kind == Attribute::Kind::kReal)
        out = IsWholeNumber(std::trunc(attribute->real)) ? static_cast<int64>(attribute->real) : 0;
    else
        out = attribute->integer;
    return true;
}

bool VValueBag::GetLong(std::string_view key, int32& out) const
{
    int64 value = 0;
    if (!GetLong8(key, value))
        return false;
    out = static_cast<int32>(value);
    return true;
}

bool VValueBag::GetReal(std::string_view key, double& out) const
{
    const Attribute* attribute = _FindAttribute(key);
    if (attribute == nullptr || attribute->kind == Attribute::Kind::kString)
        return false;
    out = attribute->kind == Attribute::Kind::kReal ? attribute->real : static_cast<double>(attribute->integer);
    return true;
}

bool VValueBag::GetBool(std::string_view key, bool& out) const
{
    double value = 0;
    if (!GetReal(key, value))
        return false;
    out = value != 0;
    return true;
}

bool VValueBag::AttributeExists(std::string_view key) const
{
    return _FindAttribute(key) != nullptr;
}

void VValueBag::RemoveAttribute(std::string_view key)
{
    for (auto it = fAttributes.begin(); it != fAttributes.end(); ++it) {
        if (it->key == key) {
            fAttributes.erase(it);
            return;
        }
    }
}

const VBagArray* VValueBag::GetElements(std::string_view name) const
{
    for (const Element& element : fElements) {
        if (element.name == name)
            return element.bags.Get();
    }
    return nullptr;
}

VBagArray* VValueBag::_ElementsForWrite(std::string_view name)
{
    if (const VBagArray* bags = GetElements(name))
        return const_cast<VBagArray*>(bags);
    Element& element = fElements.emplace_back();
    element.name = name;
    element.bags.Adopt(new VBagArray());
    return element.bags.Get();
}

void VValueBag::AddElement(std::string_view name, VValueBag* bag)
{
    if (bag != nullptr)
        _ElementsForWrite(name)->AddTail(bag);
}

bool VValueBag::ReplaceElement(std::string_view name, VValueBag* bag)
{
    if (bag == nullptr) {
        RemoveElements(name);
        return true;
    }
    VRefPtr<VBagArray> bags(new VBagArray());
    bags->AddTail(bag);
    for (Element& element : fElements) {
        if (element.name == name) {
            element.bags = std::move(bags);
            return true;
        }
    }
    Element& element = fElements.emplace_back();
    element.name = name;
    element.bags = std::move(bags);
    return true;
}

void VValueBag::RemoveElements(std::string_view name)
{
    for (auto it = fElements.begin(); it != fElements.end(); ++it) {
        if (it->name == name) {
            fElements.erase(it);
            return;
        }
    }
}

VError VValueBag::FromJSONValue(const VJSONValue& value)
{
    const VJSONObject* object = value.GetObject();
    if (object == nullptr)
        return VE_INVALID_PARAMETER;
    for (size_t i = 0; i < object->GetPropertyCount(); ++i) {
        const std::string& name = object->GetPropertyNameAt(i);
        const VJSONValue& property = object->GetPropertyValueAt(i);
        switch (property.GetType()) {
        case JSON_false:
        case JSON_true:
            SetBool(name, property.GetBool());
            break;
        case JSON_number:
            if (IsWholeNumber(property.GetNumber()))
                SetLong8(name, static_cast<int64>(property.GetNumber()));
            else
                SetReal(name, property.GetNumber());
            break;
        case JSON_string: {
            VString text;
            property.GetString(text);
            SetString(name, text);
            break;
        }
        case JSON_object: {
            VRefPtr<VValueBag> child(new VValueBag());
            child->FromJSONValue(property);
            child->SetBool(kObjectMarker, true);
            AddElement(name, child.Get());
            break;
        }
        case JSON_array: {
            VBagArray* bags = _ElementsForWrite(name);
            const VJSONArray* array = property.GetArray();
            for (size_t j = 0; j < array->GetCount(); ++j) {
                const VJSONValue& item = array->GetValueAt(j);
                VRefPtr<VValueBag> child(new VValueBag());
                if (item.IsObject()) {
                    child->FromJSONValue(item);
                } else {
                    VJSONValue holder(JSON_object);
                    holder.GetObject()->SetPropertyUTF8(std::string(kFakeArrayElement), item);
                    child->FromJSONValue(holder);
                }
                bags->AddTail(child.Get());
            }
            break;
        }
        default:  // null and undefined
            break;
        }
    }
    return VE_OK;
}

namespace {

VJSONValue AttributeJSON(const VValueBag& bag, const std::string& key, bool isString, bool isBool)
{
    if (isString) {
        VString text;
        bag.GetString(key, text);
        return VJSONValue(text);
    }
    if (isBool) {
        bool value = false;
        bag.GetBool(key, value);
        return VJSONValue(value ? JSON_true : JSON_false);
    }
    double value = 0;
    bag.GetReal(key, value);
    return VJSONValue(value);
}

}  // namespace

VError VValueBag::GetJSONValue(VJSONValue& value) const
{
    VJSONValue result(JSON_object);
    VJSONObject* object = result.GetObject();
    for (const Attribute& attribute : fAttributes) {
        if (attribute.key == kObjectMarker)
            continue;
        object->SetPropertyUTF8(attribute.key, AttributeJSON(*this, attribute.key,
                                                             attribute.kind == Attribute::Kind::kString,
                                                             attribute.kind == Attribute::Kind::kBool));
    }
    for (const Element& element : fElements) {
        const VBagArray& bags = *element.bags;
        const VValueBag* first = bags.GetNth(1);
        if (bags.GetCount() == 1 && first->AttributeExists(kObjectMarker)) {
            VJSONValue child;
            first->GetJSONValue(child);
            object->SetPropertyUTF8(element.name, std::move(child));
            continue;
        }
        VJSONValue list(JSON_array);
        for (int32 i = 1; i <= bags.GetCount(); ++i) {
            const VValueBag* item = bags.GetNth(i);
            VJSONValue child;
            item->GetJSONValue(child);
            if (item->GetAttributesCount() == 1 && item->GetElementNamesCount() == 0 &&
                item->AttributeExists(kFakeArrayElement))
                child = child.GetProperty(kFakeArrayElement);
            list.GetArray()->Push(child);
        }
        object->SetPropertyUTF8(element.name, std::move(list));
    }
    value = std::move(result);
    return VE_OK;
}

VValueBag* VBagArray::GetNth(int32 position) const
{
    if (position < 1 || position > GetCount())
        return nullptr;
    return fBags[static_cast<size_t>(position - 1)].Get();
}

void VBagArray::AddTail(VValueBag* bag)
{
    if (bag == nullptr)
        return;
    VRefPtr<VValueBag> held;
    held.Set(bag);
    fBags.push_back(std::move(held));
}

}  // namespace vemo
