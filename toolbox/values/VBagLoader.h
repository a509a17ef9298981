#pragma once
// The context of one load of objects from bags: it replaces the UUIDs read
// in bags by new ones when asked to, remembering each replacement so that
// references to a UUID read earlier resolve to the same new UUID.

#include <map>

#include "toolbox/foundation/VObject.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

class VValueBag;

class VBagLoader : public VObject {
public:
    VBagLoader(bool regenerateUUIDs, bool secondFlag);

    bool IsRegeneratingUUIDs() const { return fRegenerateUUIDs; }

    // The bag's "uuid" attribute, or its replacement when regenerating; a
    // new random UUID when the bag has none (false then).
    bool GetUUID(const VValueBag& bag, VUUID& uuid);
    // The replacement of a UUID read before; false when regenerating and the
    // UUID was never read.
    bool ResolveUUID(VUUID& uuid) const;

private:
    bool fRegenerateUUIDs;
    // Kept for the loaders of objects; nothing here reads them.
    [[maybe_unused]] bool fSecondFlag;
    [[maybe_unused]] bool fThirdFlag = true;
    [[maybe_unused]] bool fFourthFlag = true;
    std::map<VUUID, VUUID> fUUIDs;  // read -> replacement
};

}  // namespace vemo
