#pragma once
// The handler of a declarations array: each "dict" is one declaration.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VUTIManager;

class VUTIManagerArrayHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerArrayHandler(VUTIManager* manager) : fManager(manager) {}

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString&) override {}
    void SetText(const VString&) override {}

private:
    VUTIManager* fManager;
};

}  // namespace vemo
