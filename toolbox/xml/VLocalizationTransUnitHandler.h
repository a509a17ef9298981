#pragma once
// The handler of one XLIFF trans-unit: collects its source and target (inline
// markup inside them keeps its text in the translation) and, at the unit's
// end, stores the target (else the source) in the manager's tables. Units
// restricted to other platforms by "ot:includeIf" or "ot:excludeIf" are
// skipped; this platform counts as "mac" there, as the files are written.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationTransUnitHandler : public VObject, public IXMLHandler {
public:
    // A unit outside any group.
    VLocalizationTransUnitHandler(bool override, VLocalizationManager* manager);
    // A unit inside groups; the group bag (or null) gets the unit's bag.
    VLocalizationTransUnitHandler(uint32 groupID, const std::vector<VString>& resnameStack, VValueBag* groupBag,
                                  bool override, VLocalizationManager* manager);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

    // The platform rule of "ot:includeIf" (isInclude) and "ot:excludeIf":
    // sets *excluded when the list rules this platform out.
    static void CheckPlatformTag(const VString& list, bool isInclude, bool* excluded);

private:
    VLocalizationManager* fManager;
    VString fCurrentChild;
    int32 fInlineDepth = 0;  // open elements inside the source or target
    uint32 fGroupID = 0;
    VRefPtr<VValueBag> fGroupBag;
    VRefPtr<VValueBag> fUnitBag;
    int32 fUnitID = 0;
    VString fResname;
    VString fSource;
    VString fTarget;
    bool fHasSource = false;
    bool fHasTarget = false;
    bool fInserted = false;
    bool fOverride;
    bool fExcluded = false;
    std::vector<VString> fResnameStack;
};

}  // namespace vemo
