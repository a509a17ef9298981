#include "toolbox/xml/VXMLBagHandler.h"

#include "toolbox/values/VValueBag.h"

namespace vemo {

VXMLBagHandler::VXMLBagHandler(VValueBag* bag) : fBagStack(new VBagArray())
{
    fBagStack->AddTail(bag);
}

VXMLBagHandler::~VXMLBagHandler()
{
    fBagStack->Release();
}

VValueBag* VXMLBagHandler::_Current() const
{
    return fBagStack->GetNth(fBagStack->GetCount());
}

IXMLHandler* VXMLBagHandler::StartElement(const VString& elementName)
{
    VValueBag* current = _Current();
    if (current == nullptr)
        return nullptr;
    auto* bag = new VValueBag();
    current->AddElement(VValueBag::StKey(elementName), bag);
    fBagStack->AddTail(bag);
    bag->Release();
    Retain();
    return this;
}

void VXMLBagHandler::EndElement(const VString& /*elementName*/)
{
    fBagStack->DeleteNth(fBagStack->GetCount());
}

void VXMLBagHandler::SetAttribute(const VString& name, const VString& value)
{
    if (VValueBag* current = _Current())
        current->SetString(VValueBag::StKey(name), value);
}

void VXMLBagHandler::SetText(const VString& text)
{
    if (VValueBag* current = _Current())
        current->AppendToCData(text);
}

}  // namespace vemo
