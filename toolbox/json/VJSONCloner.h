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
#include <vector>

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

    // Copies the members of a container into its copy (an object's
    // properties, an array's elements): at once, or, while another copy runs
    // on this cloner, once the copies before it are done, so that a tree of
    // any depth is copied without recursion. The call that ran the copies
    // answers the first error among them; the copies left then are dropped.
    VError CopyMembers(const VJSONObject* source, VJSONObject* copy);
    VError CopyMembers(const VJSONArray* source, VJSONArray* copy);

    int32 GetSharingMode() const noexcept { return fSharingMode; }
    // The cloner's locker, made on first need and adopted (not retained for
    // the caller).
    VStorageLocker* GetStorageLockerAndAssignIfNecessary();
    void SetStorageLocker(VStorageLocker* locker);

private:
    template <class T>
    VError _Clone(const T* source, VJSONValue& out);
    // A source container and its copy, held until the members are copied.
    struct PendingCopy {
        VJSONValue fSource;
        VJSONValue fCopy;
    };
    VError _CopyMembers(VJSONValue source, VJSONValue copy);

    int32 fSharingMode;
    std::vector<PendingCopy> fPending;          // the members still to copy, last first
    bool fCopying = false;                      // a CopyMembers runs the pending copies
    std::map<const void*, VJSONValue> fCopies;  // source container -> its copy
    VStorageLocker* fLocker = nullptr;          // one reference, or null
};

}  // namespace vemo
