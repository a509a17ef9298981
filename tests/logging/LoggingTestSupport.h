#pragma once
// Shared pieces of the logger tests: a listener that records what it is
// handed, and entry builders.

#include <string>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/ILogListener.h"
#include "toolbox/logging/ILogger.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"
#include "toolbox/values/VValueBag.h"

namespace vemo::test {

// Records the message of every entry and the size of every batch.
class RecordingListener : public VObject, public ILogListener {
public:
    void Put(const std::vector<const VValueBag*>& entries) override
    {
        StLocker<VCriticalSection> lock(fLock);
        fBatchSizes.push_back(entries.size());
        for (const VValueBag* entry : entries) {
            VString message;
            ILoggerBagKeys::message.Get(*entry, message);
            fMessages.push_back(to_string(message));
        }
    }
    std::vector<std::string> Messages()
    {
        StLocker<VCriticalSection> lock(fLock);
        return fMessages;
    }
    std::vector<size_t> BatchSizes()
    {
        StLocker<VCriticalSection> lock(fLock);
        return fBatchSizes;
    }

private:
    VCriticalSection fLock;
    std::vector<std::string> fMessages;
    std::vector<size_t> fBatchSizes;
};

// A new entry (one reference for the caller) with a message and, unless
// negative, a level.
inline VValueBag* MakeEntry(const std::string& message, int32 level = -1)
{
    auto* bag = new VValueBag();
    ILoggerBagKeys::message.Set(*bag, VString(message.c_str()));
    if (level >= 0)
        ILoggerBagKeys::level.Set(*bag, static_cast<EMessageLevel>(level));
    return bag;
}

}  // namespace vemo::test
