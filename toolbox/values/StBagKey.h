#pragma once
// Static typed keys of bag attributes: the attribute's key made once from a
// literal, the native type callers use and the value class it is stored as.
// Reading through a key with a default gives the default when the attribute
// is absent.

#include <type_traits>
#include <utility>
#include <vector>

#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

template <class Native, class Value>
class StBagKeyNoDefault {
public:
    explicit StBagKeyNoDefault(const char* name) : fKey(name) {}

    const StPackedDictionaryKey& GetKey() const { return fKey; }
    // The attribute as the native type; false when absent.
    bool Get(const VValueBag& bag, Native& out) const
    {
        Value value;
        if (!bag.GetAttribute(fKey, value))
            return false;
        out = ToNative(value);
        return true;
    }
    void Set(VValueBag& bag, const Native& value) const { bag.SetAttribute(fKey, ToValue(value)); }

    static Native ToNative(const Value& value)
    {
        if constexpr (std::is_same_v<Native, Value>)
            return value;
        else
            return static_cast<Native>(value.Get());
    }

    static Value ToValue(const Native& native)
    {
        if constexpr (std::is_same_v<Native, Value>)
            return native;
        else
            return Value(static_cast<decltype(std::declval<Value>().Get())>(native));
    }

protected:
    StPackedDictionaryKey fKey;
    // The element path of the attribute; empty for every static key.
    std::vector<StPackedDictionaryKey> fPath;
};

template <class Native, class Value>
class StBagKeyWithDefault : public StBagKeyNoDefault<Native, Value> {
public:
    StBagKeyWithDefault(const char* name, const Native& defaultValue)
        : StBagKeyNoDefault<Native, Value>(name), fDefault(defaultValue)
    {
    }

    const Native& GetDefault() const { return fDefault; }
    // The attribute as the native type, or the default when absent.
    Native Get(const VValueBag& bag) const
    {
        Native out = fDefault;
        StBagKeyNoDefault<Native, Value>::Get(bag, out);
        return out;
    }
    using StBagKeyNoDefault<Native, Value>::Get;

private:
    Native fDefault;
};

}  // namespace vemo
