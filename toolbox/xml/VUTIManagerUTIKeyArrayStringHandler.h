#pragma once
// The handler of an array of strings under one key of a declaration: the
// identifiers of "UTTypeConformsTo" (each a placeholder parent until the
// registry resolves it) or the tags of one tag class.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VUTI;

class VUTIManagerUTIKeyArrayStringHandler : public VObject, public IXMLHandler {
public:
    VUTIManagerUTIKeyArrayStringHandler(VUTI* uti, const VString& key);

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString&, const VString&) override {}
    void SetText(const VString& text) override;

protected:
    ~VUTIManagerUTIKeyArrayStringHandler() override;

private:
    VUTI* fUTI;  // retained
    const VString fKey;
    VString fCurrentElement;
    bool fInText = false;
    VString fConformsTo;
    VString fExtension;
    VString fOSType;
    VString fMIMEType;
};

}  // namespace vemo
