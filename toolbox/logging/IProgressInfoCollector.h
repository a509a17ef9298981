#pragma once
// What the owner of a progress session adds to it: asked on the working
// task whenever a snapshot of the sessions is built.

namespace vemo {

class VJSONObject;
class VProgressIndicator;

class IProgressInfoCollector {
public:
    virtual ~IProgressInfoCollector() = default;
    // A new object (one reference, handed over) or null. `outermost` is true
    // for the session that encloses all others.
    virtual VJSONObject* CollectProgressInfo(VProgressIndicator* indicator, bool outermost) = 0;
};

}  // namespace vemo
