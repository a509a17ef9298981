/*
 * Both constructors drop the override flag and the manager, so the handler keeps no way to the
 * tables; the second passes the unit's bag on to the base class.
 */
#include "toolbox/xml/VLocalizationAltTransHandler.h"

namespace vemo {

VLocalizationAltTransHandler::VLocalizationAltTransHandler(bool /*override*/, VLocalizationManager* /*manager*/) {}

VLocalizationAltTransHandler::VLocalizationAltTransHandler(uint32 /*groupID*/, const std::vector<VString>& resnameStack,
                                                           VValueBag* unitBag, bool /*override*/,
                                                           VLocalizationManager* /*manager*/)
    : VLocalizationUnitHandler(resnameStack, unitBag, "alt-trans")
{
}

}  // namespace vemo
