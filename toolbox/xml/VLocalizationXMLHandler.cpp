/*
 * Walks the XLIFF tree with one handler until an accepted file yields a group or trans-unit, which
 * gets a new handler of its own. The verdict comes from the file element's attribute, so it must
 * arrive before the elements below that file.
 */
#include "toolbox/xml/VLocalizationXMLHandler.h"

#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/xml/VLocalizationGroupHandler.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VLocalizationTransUnitHandler.h"

namespace vemo {

IXMLHandler* VLocalizationXMLHandler::StartElement(const VString& name)
{
    // Any other element clears the name, so a "target-language" further down is ignored.
    if (name.EqualToUSASCIICString("file"))
        fCurrentElement = name;
    else
        fCurrentElement.Clear();
    const bool read = fAccepted || fAvoidLanguageChecking;
    if (read && name.EqualToUSASCIICString("group"))
        return new VLocalizationGroupHandler(fOverride, fManager);
    if (read && name.EqualToUSASCIICString("trans-unit"))
        return new VLocalizationTransUnitHandler(fOverride, fManager);
    Retain();
    return this;
}

void VLocalizationXMLHandler::SetAttribute(const VString& name, const VString& value)
{
    if (!fCurrentElement.EqualToUSASCIICString("file") || !name.EqualToUSASCIICString("target-language"))
        return;
    VString tag;
    if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(fManager->GetLocalizationLanguage(), tag, '-') ||
        tag.IsEmpty())
        return;
    // Only a result of 4 lets the units override; 1 to 3 accept the file without that.
    switch (VIntlMgr::Compare2RFC3066LanguageCodes(tag, value)) {
        case 4:
            fAccepted = true;
            fOverride = true;
            break;
        case 1:
        case 2:
        case 3:
            fAccepted = true;
            fOverride = false;
            break;
        default: fAccepted = false; break;
    }
}

}  // namespace vemo
