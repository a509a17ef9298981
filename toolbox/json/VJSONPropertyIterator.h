#pragma once
// Walks over the properties of a VJSONObject, for the duration of one walk;
// the iterators refer to their object without holding a reference.
//
//     for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
//         use(it.GetName(), it.GetValue());
//
// VJSONPropertyConstOrderedIterator gives the own properties in insertion
// order; the other two in the table's own order (which is insertion order
// too, but callers must not count on it). VJSONPropertyIterator may
// also set the value under the cursor. Options of the ordered walk: 0x1
// leaves out the native implementation's names, 0x2 the class's getter
// names; objects have neither yet, so every option walks the own properties.

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

class VJSONPropertyConstIterator : public VObject {
public:
    explicit VJSONPropertyConstIterator(const VJSONObject* object);

    bool IsValid() const noexcept { return fCursor < fObject->fTable.size(); }
    VJSONPropertyConstIterator& operator++() noexcept
    {
        ++fCursor;
        return *this;
    }
    VString GetName() const { return fObject->fTable[fCursor].GetName(); }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;

private:
    const VJSONObject* fObject;  // the object walked, not retained
    size_t fCursor = 0;
};

class VJSONPropertyIterator : public VObject {
public:
    explicit VJSONPropertyIterator(VJSONObject* object);

    bool IsValid() const noexcept { return fCursor < fObject->fTable.size(); }
    VJSONPropertyIterator& operator++() noexcept
    {
        ++fCursor;
        return *this;
    }
    VString GetName() const { return fObject->fTable[fCursor].GetName(); }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;
    // An undefined value is ignored (the property stays).
    void SetValue(const VJSONValue& value, VDBLanguageContext* context = nullptr);

private:
    VJSONObject* fObject;  // the object walked, not retained
    size_t fCursor = 0;
};

class VJSONPropertyConstOrderedIterator : public VObject {
public:
    VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 options);

    bool IsValid() const noexcept { return fCursor < fObject->fTable.size(); }
    VJSONPropertyConstOrderedIterator& operator++() noexcept
    {
        ++fCursor;
        return *this;
    }
    VString GetName() const { return fObject->fTable[fCursor].GetName(); }
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;
    // The value and the name's text record under the cursor, without copies.
    const VJSONValue& GetValueRef() const noexcept { return fObject->fTable[fCursor].fValue; }
    const VInlineString& GetNameRecord() const noexcept { return fObject->fTable[fCursor].fName; }

private:
    const VJSONObject* fObject;  // the object walked, not retained
    size_t fCursor = 0;          // the table is in insertion order
};

}  // namespace vemo
