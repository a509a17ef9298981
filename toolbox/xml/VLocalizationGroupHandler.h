#pragma once
// The handler of an outermost XLIFF group element and of the groups nested in
// it. Each open group keeps its own id, resname, restype and bag, so an inner
// group's end leaves the outer group's data as it was; an inner group without
// an id of its own takes the outer group's.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VLocalizationManager;

class VLocalizationGroupHandler : public VObject, public IXMLHandler {
public:
    VLocalizationGroupHandler(bool override, VLocalizationManager* manager);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString&) override {}

private:
    struct Level {
        uint32 fGroupID = 0;
        VString fResname;
        VString fRestype;
        VRefPtr<VValueBag> fBag;
    };

    std::vector<VString> _ResnameStack() const;

    VLocalizationManager* fManager;
    bool fOverride;
    std::vector<Level> fLevels;  // innermost last
};

}  // namespace vemo
