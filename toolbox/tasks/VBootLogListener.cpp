#include "toolbox/tasks/VBootLogListener.h"

#include "toolbox/values/VValueBag.h"

namespace vemo {

VBootLogListener::~VBootLogListener()
{
    for (const VValueBag* entry : fEntries)
        entry->Release();
}

void VBootLogListener::Put(const std::vector<const VValueBag*>& entries)
{
    fLock.Lock();
    for (const VValueBag* entry : entries) {
        if (entry == nullptr)
            continue;
        entry->Retain();
        fEntries.push_back(entry);
        if (fEntries.size() > kCapacity) {
            fEntries.front()->Release();
            fEntries.pop_front();
        }
    }
    fLock.Unlock();
}

std::vector<const VValueBag*> VBootLogListener::RetainEntries() const
{
    fLock.Lock();
    std::vector<const VValueBag*> out(fEntries.begin(), fEntries.end());
    for (const VValueBag* entry : out)
        entry->Retain();
    fLock.Unlock();
    return out;
}

size_t VBootLogListener::GetCount() const
{
    fLock.Lock();
    const size_t count = fEntries.size();
    fLock.Unlock();
    return count;
}

}  // namespace vemo
