#pragma once
// A value bag: named attributes, each one scalar value, and named lists of
// child bags (elements), both in the order of first insertion.
//
// This is the in-memory tree with its JSON form, as far as error objects and
// error contexts use them (an error saves itself into a bag, its parameters
// become a child bag). The bag as a value of its own kind, its stream and XML
// forms and its paths come with the rest of the value bags.

#include <string>
#include <string_view>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VBagArray;
class VJSONValue;

class VValueBag : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VValueBag();
    VValueBag(const VValueBag&) = delete;
    VValueBag& operator=(const VValueBag&) = delete;

    // Attributes. A setter replaces the value of an existing key in its place.
    void SetString(std::string_view key, const VString& text);
    void SetLong(std::string_view key, int32 value);
    void SetLong8(std::string_view key, int64 value);
    void SetReal(std::string_view key, double value);
    void SetBool(std::string_view key, bool value);
    // Each getter answers false and leaves `out` unchanged when the key is
    // absent. Numbers read any numeric attribute (reals are truncated);
    // GetString gives any attribute as text.
    bool GetString(std::string_view key, VString& out) const;
    bool GetLong(std::string_view key, int32& out) const;
    bool GetLong8(std::string_view key, int64& out) const;
    bool GetReal(std::string_view key, double& out) const;
    bool GetBool(std::string_view key, bool& out) const;
    bool AttributeExists(std::string_view key) const;
    void RemoveAttribute(std::string_view key);
    size_t GetAttributesCount() const { return fAttributes.size(); }

    // Elements. The list of a name, or null (borrowed).
    const VBagArray* GetElements(std::string_view name) const;
    // Appends the bag (retained); null is ignored.
    void AddElement(std::string_view name, VValueBag* bag);
    // Makes the bag the name's only element; null removes the name.
    bool ReplaceElement(std::string_view name, VValueBag* bag);
    void RemoveElements(std::string_view name);
    size_t GetElementNamesCount() const { return fElements.size(); }

    // JSON form. A JSON object fills the bag: text, booleans and numbers
    // (whole numbers as 64-bit integers, others as reals) become attributes;
    // an object becomes a child bag marked "____objectunic"; an array becomes
    // an element list whose scalar items are bags holding the one attribute
    // "____FakeArrayElement"; nulls are left out. Anything but an object
    // answers vemo 3 and leaves the bag as it was.
    VError FromJSONValue(const VJSONValue& value);
    // The reverse: the bag as a JSON object.
    VError GetJSONValue(VJSONValue& value) const;

private:
    ~VValueBag() override;

    struct Attribute {
        enum class Kind : uint8 { kString, kLong, kLong8, kReal, kBool };
        std::string key;
        Kind kind = Kind::kString;
        int64 integer = 0;
        double real = 0;
        VString text;
    };
    struct Element {
        std::string name;
        VRefPtr<VBagArray> bags;
    };

    Attribute& _SetAttribute(std::string_view key, Attribute::Kind kind);
    const Attribute* _FindAttribute(std::string_view key) const;
    VBagArray* _ElementsForWrite(std::string_view name);

    std::vector<Attribute> fAttributes;
    std::vector<Element> fElements;
};

// A reference-counted list of bags, positions from 1.
class VBagArray : public VObject, public IRefCountable {
public:
    VBagArray() = default;
    VBagArray(const VBagArray&) = delete;
    VBagArray& operator=(const VBagArray&) = delete;

    int32 GetCount() const { return static_cast<int32>(fBags.size()); }
    // The bag at a position from 1, or null outside 1..count (borrowed).
    VValueBag* GetNth(int32 position) const;
    // Appends the bag (retained); null is refused.
    void AddTail(VValueBag* bag);

private:
    ~VBagArray() override = default;

    std::vector<VRefPtr<VValueBag>> fBags;
};

}  // namespace vemo
