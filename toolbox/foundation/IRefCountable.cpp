#include "toolbox/foundation/IRefCountable.h"

namespace vemo {

int32 IRefCountable::Retain(const char* /*tag*/) const
{
    return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32 IRefCountable::Release(const char* /*tag*/) const
{
    // Release ordering publishes this holder's writes; the thread that drops
    // the last reference acquires them all before destroying the object.
    const int32 count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        const_cast<IRefCountable*>(this)->DoOnRefCountZero();
    return count;
}

void IRefCountable::ReleaseDependencies() {}

void IRefCountable::DoOnRefCountZero()
{
    delete this;
}

}  // namespace vemo
