#pragma once
// The root handler of the XLIFF files of a localization manager: checks each
// file element's "target-language" against the manager's language and hands
// out the handlers of groups and trans-units found anywhere below. Its
// accepted and override state carries over from file to file.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationXMLHandler : public VObject, public IXMLHandler {
public:
    explicit VLocalizationXMLHandler(VLocalizationManager* manager) : fManager(manager) {}

    IXMLHandler* StartElement(const VString& name) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString&) override {}

    void SetAvoidLanguageChecking(bool avoid) { fAvoidLanguageChecking = avoid; }
    bool IsAccepted() const { return fAccepted; }
    bool IsOverriding() const { return fOverride; }

private:
    VLocalizationManager* fManager;  // not retained
    bool fAccepted = false;
    bool fOverride = true;
    VString fCurrentElement;
    bool fAvoidLanguageChecking = false;
};

}  // namespace vemo
