#pragma once
// The handler of one XLIFF trans-unit: collects its source and target (inline
// markup inside them keeps its text in the translation) and, at the unit's
// end, stores the target (else the source) in the manager's tables. Units
// restricted to other platforms by "ot:includeIf" or "ot:excludeIf" are
// skipped; this platform counts as "mac" there, as the files are written.

#include <vector>

#include "toolbox/xml/VLocalizationUnitHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationTransUnitHandler : public VLocalizationUnitHandler {
public:
    // A unit outside any group.
    VLocalizationTransUnitHandler(bool override, VLocalizationManager* manager);
    // A unit inside groups; the group bag (or null) gets the unit's bag.
    VLocalizationTransUnitHandler(uint32 groupID, const std::vector<VString>& resnameStack, VValueBag* groupBag,
                                  bool override, VLocalizationManager* manager);

    // CheckPlatformTag, the platform rule of "ot:includeIf" and
    // "ot:excludeIf", comes from VLocalizationUnitHandler.

private:
    // An alt-trans child gets its own handler, which adds to the unit's bag.
    IXMLHandler* _StartOtherChild(const VString& name) override;
    // Stores the text in the manager's tables.
    void _EndUnit(const VString& text) override;

    VLocalizationManager* fManager;
    uint32 fGroupID = 0;
    bool fInserted = false;
    bool fOverride;
};

}  // namespace vemo
