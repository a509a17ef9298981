#pragma once
// The handler of an XLIFF alt-trans element: its text goes only into the
// parent unit's bag (list "alt-trans"), never into the manager's tables.

#include <vector>

#include "toolbox/xml/VLocalizationUnitHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationAltTransHandler : public VLocalizationUnitHandler {
public:
    VLocalizationAltTransHandler(bool override, VLocalizationManager* manager);
    VLocalizationAltTransHandler(uint32 groupID, const std::vector<VString>& resnameStack, VValueBag* unitBag,
                                 bool override, VLocalizationManager* manager);
};

}  // namespace vemo
