/*
 * Lets the first root element through to a VXMLBagHandler that fills the given bag, provided its
 * name fits, and refuses every later one. Text that reaches this handler itself is dropped.
 */
#include "toolbox/xml/VXMLBagHandler_UniqueElement.h"

#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/VXMLBagHandler.h"

namespace vemo {

VXMLBagHandler_UniqueElement::VXMLBagHandler_UniqueElement(VValueBag* bag, const VString& rootName)
    : fBag(bag), fRootName(rootName)
{
    if (fBag != nullptr)
        fBag->Retain();
}

VXMLBagHandler_UniqueElement::~VXMLBagHandler_UniqueElement()
{
    if (fBag != nullptr)
        fBag->Release();
}

IXMLHandler* VXMLBagHandler_UniqueElement::StartElement(const VString& elementName)
{
    // Counted before the name check, so a first element with the wrong name also uses up the one
    // chance.
    ++fStartCount;
    if (!fRootName.IsEmpty() && !elementName.EqualToString(fRootName, false))
        return nullptr;
    if (fStartCount != 1 || fBag == nullptr)
        return nullptr;
    if (fRootName.IsEmpty())
        fRootName = elementName;
    fReadRoot = true;
    return new VXMLBagHandler(fBag);
}

void VXMLBagHandler_UniqueElement::SetText(const VString& /*text*/) {}

}  // namespace vemo
