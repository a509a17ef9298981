#pragma once
// The handler of one declaration dict: reads "UTTypeIdentifier",
// "UTTypeDescription", "UTTypeConformsTo" (an array of strings) and
// "UTTypeTagSpecification" (a dict), and hands the type to the registry when
// the dict ends.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VUTI;
class VUTIManager;

class VUTIManagerUTIHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerUTIHandler(VUTIManager* manager);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString&, const VString&) override {}
    void SetText(const VString& text) override;

protected:
    ~VUTIManagerUTIHandler() override;

private:
    VUTIManager* fManager;
    VUTI* fUTI;
    VString fCurrentElement;
    VString fLastKey;
    VString fValueKey;
    bool fInText = false;
    std::vector<VString> fOpenElements;
};

}  // namespace vemo
