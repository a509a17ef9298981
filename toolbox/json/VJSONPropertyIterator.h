#pragma once
// Walks over the properties of a VJSONObject, for the duration of one walk;
// the iterators refer to their object without holding a reference.
//
//     for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
//         use(it.GetName(), it.GetValue());
//
// A walk first visits a list of names (the native implementation's, then
// the class's getters), whose values are read with GetProperty, then the
// own properties. VJSONPropertyConstOrderedIterator gives the own
// properties in insertion order; the other two in the table's own order.
// A shared object's own properties are read by name too, each under the
// object's read lock. Options of the ordered walk: 0x1 leaves out the
// native implementation's names, 0x2 the class's getter names.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

class VJSONUser;

// What the three iterators share.
class VJSONPropertyWalk : public VObject {
public:
    bool IsValid() const noexcept
    {
        return fNameCursor < fNames.size() || (fEntries && fCursor < fObject->fTable.size());
    }
    VString GetName() const;
    VJSONValue GetValue(VDBLanguageContext* context = nullptr) const;
    // Whether the cursor is on an own property of the table (not a name of
    // the list): only then do the two references below hold.
    bool IsOnEntry() const noexcept { return fNameCursor >= fNames.size(); }
    // The value and the name's text record under the cursor, without copies.
    const VJSONValue& GetValueRef() const noexcept { return fObject->fTable[fCursor].fValue; }
    const VInlineString& GetNameRecord() const noexcept { return fObject->fTable[fCursor].fName; }

protected:
    VJSONPropertyWalk() = default;
    void _Start(const VJSONObject* object, uint32 options);
    void _Next() noexcept
    {
        if (fNameCursor < fNames.size())
            ++fNameCursor;
        else
            ++fCursor;
    }

    const VJSONObject* fObject = nullptr;  // the object walked, not retained
    std::vector<VString> fNames;
    size_t fNameCursor = 0;
    size_t fCursor = 0;  // the table is in insertion order
    bool fEntries = true;
};

class VJSONPropertyConstIterator : public VJSONPropertyWalk {
public:
    explicit VJSONPropertyConstIterator(const VJSONObject* object);
    VJSONPropertyConstIterator& operator++() noexcept
    {
        _Next();
        return *this;
    }
};

// Holds the use of a shared object's locker for its whole life.
class VJSONPropertyIterator : public VJSONPropertyWalk {
public:
    explicit VJSONPropertyIterator(VJSONObject* object);
    ~VJSONPropertyIterator() override;
    VJSONPropertyIterator(const VJSONPropertyIterator&) = delete;
    VJSONPropertyIterator& operator=(const VJSONPropertyIterator&) = delete;
    VJSONPropertyIterator& operator++() noexcept
    {
        _Next();
        return *this;
    }
    // On an own property an undefined value is ignored (the property stays).
    void SetValue(const VJSONValue& value, VDBLanguageContext* context = nullptr);

private:
    VJSONUser* fUser;  // owned
};

class VJSONPropertyConstOrderedIterator : public VJSONPropertyWalk {
public:
    VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 options);
    VJSONPropertyConstOrderedIterator& operator++() noexcept
    {
        _Next();
        return *this;
    }
};

}  // namespace vemo
