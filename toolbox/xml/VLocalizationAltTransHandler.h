#pragma once
// The handler of an XLIFF alt-trans element: its text goes only into the
// parent unit's bag (list "alt-trans"), never into the manager's tables.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationAltTransHandler : public VObject, public IXMLHandler {
public:
    VLocalizationAltTransHandler(bool override, VLocalizationManager* manager);
    VLocalizationAltTransHandler(uint32 groupID, const std::vector<VString>& resnameStack, VValueBag* unitBag,
                                 bool override, VLocalizationManager* manager);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

private:
    VString fCurrentChild;
    int32 fInlineDepth = 0;
    VRefPtr<VValueBag> fParentUnitBag;
    VRefPtr<VValueBag> fAltBag;
    int32 fID = 0;
    VString fResname;
    VString fSource;
    VString fTarget;
    bool fHasSource = false;
    bool fHasTarget = false;
    bool fExcluded = false;
    std::vector<VString> fResnameStack;
};

}  // namespace vemo
