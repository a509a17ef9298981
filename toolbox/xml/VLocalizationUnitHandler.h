#pragma once
// What the handlers of an XLIFF trans-unit and of an alt-trans share: they
// read the same attributes, collect the source and target the same way
// (inline markup inside them keeps its text in the translation), skip the
// element when "ot:includeIf" or "ot:excludeIf" rules this platform out, and
// at the element's end put the target (else the source) in the element's bag
// and that bag in its owner's list. What a trans-unit does beyond that goes
// in _StartOtherChild and _EndUnit.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VLocalizationUnitHandler : public VObject, public IXMLHandler {
public:
    IXMLHandler* StartElement(const VString& name) override;
    void EndElement(const VString& name) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

    // The platform rule of "ot:includeIf" (isInclude) and "ot:excludeIf":
    // sets *excluded when the list rules this platform out; this platform
    // counts as "mac" there, as the files are written.
    static void CheckPlatformTag(const VString& list, bool isInclude, bool* excluded);

protected:
    // Without an owner bag: no bag of its own either.
    VLocalizationUnitHandler() = default;
    // With an owner bag (or null), which receives this element's bag in the
    // list `listName` at the element's end.
    VLocalizationUnitHandler(const std::vector<VString>& resnameStack, VValueBag* ownerBag, const char* listName);

    // A child other than source and target; the handler for it, or null.
    virtual IXMLHandler* _StartOtherChild(const VString& name);
    // The element's end once it is not excluded and its bag is stored.
    virtual void _EndUnit(const VString& text);

    VRefPtr<VValueBag> fBag;
    int32 fID = 0;
    VString fResname;
    std::vector<VString> fResnameStack;

private:
    VString fCurrentChild;
    int32 fInlineDepth = 0;  // open elements inside the source or target
    VRefPtr<VValueBag> fOwnerBag;
    const char* fListName = "";
    VString fSource;
    VString fTarget;
    bool fHasSource = false;
    bool fHasTarget = false;
    bool fExcluded = false;
};

}  // namespace vemo
