#pragma once
// A handler that takes a whole subtree and drops its attributes and text.
// Unlike a null StartElement result, processing instructions and entity
// resolution inside the subtree keep the defaults.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VNullXMLHandler : public VObject, public IXMLHandler {
public:
    // The handler itself, with one more reference, for every name.
    IXMLHandler* StartElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;
};

}  // namespace vemo
