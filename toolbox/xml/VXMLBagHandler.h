#pragma once
// The handler that turns an element and everything inside it into a bag:
// attributes become string attributes of the bag, child elements child bags
// in the list of their name, and every piece of text is appended to the
// bag's CDATA attribute "<>".

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VValueBag;

class VXMLBagHandler : public VObject, public IXMLHandler {
public:
    // The bag (not null) receives the element this handler is handed out for.
    explicit VXMLBagHandler(VValueBag* bag);
    ~VXMLBagHandler() override;

    // A new child bag of the current bag, which becomes the current bag; the
    // handler itself with one more reference.
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

private:
    VValueBag* _Current() const;

    // The bag the handler was built on, then one bag per open element.
    VBagArray* fBagStack;
};

}  // namespace vemo
