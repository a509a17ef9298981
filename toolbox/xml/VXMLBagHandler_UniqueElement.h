#pragma once
// The root handler that reads one root element into a bag: its attributes,
// children and text become the bag's own. A root element of another name
// (ignoring case and diacritics) is not read.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VValueBag;

class VXMLBagHandler_UniqueElement : public VObject, public IXMLHandler {
public:
    // An empty name accepts any root element.
    VXMLBagHandler_UniqueElement(VValueBag* bag, const VString& rootName);
    ~VXMLBagHandler_UniqueElement() override;

    IXMLHandler* StartElement(const VString& elementName) override;
    void SetText(const VString& text) override;

    // Whether the root element was taken into the bag.
    bool HasReadRoot() const { return fReadRoot; }

private:
    VValueBag* fBag;  // one reference
    VString fRootName;
    int32 fStartCount = 0;
    bool fReadRoot = false;
};

}  // namespace vemo
