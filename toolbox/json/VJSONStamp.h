#pragma once
// A change counter that the containers of one JSON tree share: every store
// into a container holding it raises it by one. Holders read and raise
// fCounter directly.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VJSONStamp : public VObject, public IRefCountable {
public:
    VJSONStamp() = default;
    VJSONStamp(const VJSONStamp&) = delete;
    VJSONStamp& operator=(const VJSONStamp&) = delete;

    int32 fCounter = 0;

protected:
    ~VJSONStamp() override = default;
};

}  // namespace vemo
