#pragma once
// The root handler of a type declaration property list: finds the
// "UTExportedTypeDeclarations" and "UTImportedTypeDeclarations" arrays at any
// depth (their key element right before them) and hands each to an array
// handler. Names and keys compare ignoring case and diacritics.

#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VUTIManager;

class VUTIManagerXMLHandler : public VObject, public IXMLHandler {
public:
    explicit VUTIManagerXMLHandler(VUTIManager* manager) : fManager(manager) {}

    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString&, const VString&) override {}
    void SetText(const VString& text) override;

    // Whether the text is the fixed string (ignoring case and diacritics).
    static bool Is(const VString& text, const char* fixed);

private:
    VUTIManager* fManager;
    VString fCurrentElement;
    VString fLastKey;
    bool fInKey = false;
};

}  // namespace vemo
