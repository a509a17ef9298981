#include "toolbox/json/VJSONImporter.h"

#include <cmath>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

constexpr StPackedDictionaryKey kObjectMarker("____objectunic");
constexpr StPackedDictionaryKey kFakeArrayElement("____FakeArrayElement");
constexpr const char* kCDataProperty = "__CDATA";

bool IsWholeNumber(double number)
{
    // Within +-2^63, so that the conversion to int64 is defined.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9223372036854775808.0;
}

StPackedDictionaryKey NameKey(const VString& name)
{
    if (name.EqualToStringRaw(VString(kCDataProperty)))
        return VValueBag::CDataAttributeName();
    return StPackedDictionaryKey(name);
}

// A scalar as an attribute; false for what has no attribute form.
bool SetScalar(VValueBag& bag, const StPackedDictionaryKey& key, const VJSONValue& value)
{
    switch (value.GetType()) {
        case JSON_false:
        case JSON_true:
            bag.SetBool(key, value.GetBool());
            return true;
        case JSON_number:
            if (IsWholeNumber(value.GetNumber()))
                bag.SetLong8(key, static_cast<int64>(value.GetNumber()));
            else
                bag.SetReal(key, value.GetNumber());
            return true;
        case JSON_string: {
            VString text;
            value.GetString(text);
            bag.SetString(key, text);
            return true;
        }
        default:
            return false;
    }
}

void FillBag(const VJSONObject& object, VValueBag& bag);

void AddArray(VValueBag& bag, const StPackedDictionaryKey& key, const VJSONArray& array)
{
    VRefPtr<VBagArray> list;
    list.Adopt(new VBagArray());
    for (size_t j = 0; j < array.GetCount(); ++j) {
        const VJSONValue item = array.GetAt(j);
        VRefPtr<VValueBag> child;
        child.Adopt(new VValueBag());
        if (const VJSONObject* object = item.GetObject())
            FillBag(*object, *child);
        else if (const VJSONArray* inner = item.GetArray())
            AddArray(*child, kFakeArrayElement, *inner);
        else
            SetScalar(*child, kFakeArrayElement, item);
        list->AddTail(child.Get());
    }
    bag.SetElements(key, list.Get());
}

void FillBag(const VJSONObject& object, VValueBag& bag)
{
    for (VJSONPropertyConstOrderedIterator it(&object, 3); it.IsValid(); ++it) {
        const StPackedDictionaryKey key = NameKey(it.GetName());
        const VJSONValue property = it.GetValue();
        if (SetScalar(bag, key, property))
            continue;
        if (const VJSONObject* child = property.GetObject()) {
            VRefPtr<VValueBag> element;
            element.Adopt(new VValueBag());
            FillBag(*child, *element);
            element->SetBool(kObjectMarker, true);
            bag.AddElement(key, element.Get());
        } else if (const VJSONArray* array = property.GetArray()) {
            AddArray(bag, key, *array);
        }
    }
}

}  // namespace

VJSONImporter::VJSONImporter(const VString& text, uint32 options) : fText(text), fOptions(options) {}

VJSONImporter::~VJSONImporter() = default;

VError VJSONImporter::JSONObjectToBag(VValueBag& bag)
{
    VJSONValue value;
    const VError error = value.ParseFromString(to_string(fText));
    if (error != VE_OK)
        return error;
    return JSONValueToBag(value, bag);
}

VError VJSONImporter::JSONValueToBag(const VJSONValue& value, VValueBag& bag)
{
    const VJSONObject* object = value.GetObject();
    if (object == nullptr)
        return VE_INVALID_PARAMETER;
    FillBag(*object, bag);
    return VE_OK;
}

}  // namespace vemo
