#pragma once
// The copies made so far by one deep copy of JSON values: made on the stack,
// passed to the containers' Clone, destroyed afterwards. A container met
// again gives its first copy, so shared and cyclic parts stay shared.
//
// Sharing modes: 0 copies everything; 1 leaves shared containers (those
// with a storage locker, or sharable objects) uncopied, the copy referring
// to the same container; 2 puts every new container under one storage
// locker of the cloner.

#include <map>

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VStorageLocker;

class VJSONCloner : public VObject {
public:
    explicit VJSONCloner(int32 sharingMode = 0) : fSharingMode(sharingMode) {}
    ~VJSONCloner() override;
    VJSONCloner(const VJSONCloner&) = delete;
    VJSONCloner& operator=(const VJSONCloner&) = delete;

    // Replaces an object or array value by its copy; other values stay.
    VError CloneValue(VJSONValue& value);
    // The copy of the container into `out` (undefined for null); a container
    // already copied gives its first copy. vemo 100 when the record of the
    // copy cannot be made.
    VError CloneObject(const VJSONObject* source, VJSONValue& out);
    VError CloneArray(const VJSONArray* source, VJSONValue& out);

    // The copy already made of a container, or null.
    const VJSONValue* FindCopy(const void* source) const;
    // Records the copy unless one is recorded.
    void AddCopy(const void* source, const VJSONValue& copy);

    int32 GetSharingMode() const noexcept { return fSharingMode; }
    // The cloner's locker, made on first need and adopted (not retained for
    // the caller).
    VStorageLocker* GetStorageLockerAndAssignIfNecessary();
    void SetStorageLocker(VStorageLocker* locker);

private:
    template <class T>
    VError _Clone(const T* source, VJSONValue& out);

    int32 fSharingMode;
    std::map<const void*, VJSONValue> fCopies;  // source container -> its copy
    VStorageLocker* fLocker = nullptr;          // one reference, or null
};

}  // namespace vemo
