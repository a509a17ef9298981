#pragma once
// Intrusive reference count of the shared toolbox objects.

#include <atomic>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IRefCountable {
public:
    // The creator holds the first reference.
    IRefCountable() noexcept : fRefCount(1) {}
    // A copy is a new object with a reference of its own.
    IRefCountable(const IRefCountable&) noexcept : fRefCount(1) {}
    IRefCountable& operator=(const IRefCountable&) noexcept { return *this; }
    virtual ~IRefCountable() = default;

    // Adds one reference; answers the new count. The tag is a debugging label.
    virtual int32 Retain(const char* tag = nullptr) const;
    // Drops one reference; answers the new count. At 0 the object is gone and
    // the caller must not touch it again.
    virtual int32 Release(const char* tag = nullptr) const;
    // Hook for dropping the references this object holds to others, used to
    // break reference cycles.
    virtual void ReleaseDependencies();

    int32 GetRefCount() const noexcept { return fRefCount.load(std::memory_order_relaxed); }

protected:
    // Called by the release that drops the last reference: destroys the object.
    virtual void DoOnRefCountZero();

private:
    mutable std::atomic<int32> fRefCount;
};

}  // namespace vemo
