#pragma once
// The handler of a declaration's "UTTypeTagSpecification" dict: its
// "public.filename-extension", "public.mime-type" and "com.apple.ostype"
// keys, each with one string or an array of strings.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VUTI;
class VUTIManager;

class VUTIManagerUTIKeyUTISpecificationHandler : public VObject, public IXMLHandler {
public:
    VUTIManagerUTIKeyUTISpecificationHandler(VUTIManager* manager, VUTI* uti);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString&, const VString&) override {}
    void SetText(const VString& text) override;

protected:
    ~VUTIManagerUTIKeyUTISpecificationHandler() override;

private:
    [[maybe_unused]] VUTIManager* fManager;  // the registry the type belongs to
    VUTI* fUTI;                              // retained
    VString fCurrentElement;
    VString fLastKey;
    VString fTagClass;
    bool fInText = false;
    VString fExtension;
    VString fOSType;
    VString fMIMEType;
};

}  // namespace vemo
