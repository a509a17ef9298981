#pragma once
// Walks over the properties of a VJSONObject, for the duration of one walk;
// the iterators refer to their object without holding a reference.
//
//     for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
//         use(it.GetName(), it.GetValue());
//
// VJSONPropertyConstOrderedIterator gives the own properties in insertion
// order; the other two in the table's own order. VJSONPropertyIterator may
// also set the value under the cursor. Options of the ordered walk: 0x1
// leaves out the native implementation's names, 0x2 the class's getter
// names; objects have neither yet, so every option walks the own properties.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

class VJSONPropertyConstIterator : public VObject {
public:
    explicit VJSONPropertyConstIterator(const VJSONObject* object);

    bool IsValid() const noexcept { return fCurrent != fEnd; }
    VJSONPropertyConstIterator& operator++() noexcept
    {
        ++fCurrent;
        return *this;
    }
    const VString& GetName() const noexcept { return fCurrent->first; }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;

private:
    const VJSONObject* fObject;
    VJSONObject::Table::const_iterator fCurrent;
    VJSONObject::Table::const_iterator fEnd;
};

class VJSONPropertyIterator : public VObject {
public:
    explicit VJSONPropertyIterator(VJSONObject* object);

    bool IsValid() const noexcept { return fCurrent != fEnd; }
    VJSONPropertyIterator& operator++() noexcept
    {
        ++fCurrent;
        return *this;
    }
    const VString& GetName() const noexcept { return fCurrent->first; }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;
    // An undefined value is ignored (the property stays).
    void SetValue(const VJSONValue& value, VDBLanguageContext* context = nullptr);

private:
    VJSONObject* fObject;
    VJSONObject::Table::iterator fCurrent;
    VJSONObject::Table::iterator fEnd;
};

class VJSONPropertyConstOrderedIterator : public VObject {
public:
    VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 options);

    bool IsValid() const noexcept { return fCursor < fEntries.size(); }
    VJSONPropertyConstOrderedIterator& operator++() noexcept
    {
        ++fCursor;
        return *this;
    }
    const VString& GetName() const noexcept { return fEntries[fCursor]->first; }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;

private:
    const VJSONObject* fObject;
    std::vector<const VJSONObject::Table::value_type*> fEntries;  // by insertion index
    size_t fCursor = 0;
};

}  // namespace vemo
