#include "toolbox/xml/VLocalizationAltTransHandler.h"

#include "toolbox/xml/VLocalizationTransUnitHandler.h"

namespace vemo {

namespace {

bool IsSourceOrTarget(const VString& name)
{
    return name.EqualToUSASCIICString("source") || name.EqualToUSASCIICString("target");
}

}  // namespace

VLocalizationAltTransHandler::VLocalizationAltTransHandler(bool /*override*/, VLocalizationManager* /*manager*/) {}

VLocalizationAltTransHandler::VLocalizationAltTransHandler(uint32 /*groupID*/, const std::vector<VString>& resnameStack,
                                                           VValueBag* unitBag, bool /*override*/,
                                                           VLocalizationManager* /*manager*/)
    : fResnameStack(resnameStack)
{
    fParentUnitBag.Set(unitBag);
    if (unitBag != nullptr)
        fAltBag.Adopt(new VValueBag());
}

void VLocalizationAltTransHandler::SetAttribute(const VString& name, const VString& value)
{
    if (fInlineDepth > 0)
        return;
    if (fAltBag)
        fAltBag->SetString(VValueBag::StKey(name), value);
    if (name.EqualToUSASCIICString("id")) {
        const int32 id = value.GetLong();
        if (id > 0)
            fID = id;
    } else if (name.EqualToUSASCIICString("resname")) {
        fResname = value;
    } else if (name.EqualToUSASCIICString("ot:excludeIf")) {
        VLocalizationTransUnitHandler::CheckPlatformTag(value, false, &fExcluded);
    } else if (name.EqualToUSASCIICString("ot:includeIf")) {
        VLocalizationTransUnitHandler::CheckPlatformTag(value, true, &fExcluded);
    }
}

IXMLHandler* VLocalizationAltTransHandler::StartElement(const VString& name)
{
    if (IsSourceOrTarget(fCurrentChild)) {
        ++fInlineDepth;
        Retain();
        return this;
    }
    fCurrentChild = name;
    if (IsSourceOrTarget(name)) {
        Retain();
        return this;
    }
    return nullptr;
}

void VLocalizationAltTransHandler::SetText(const VString& text)
{
    if (fCurrentChild.EqualToUSASCIICString("source")) {
        fSource.AppendString(text);
        fHasSource = true;
    } else if (fCurrentChild.EqualToUSASCIICString("target")) {
        fTarget.AppendString(text);
        fHasTarget = true;
    }
}

void VLocalizationAltTransHandler::EndElement(const VString& /*name*/)
{
    if (fInlineDepth > 0) {
        --fInlineDepth;
        return;
    }
    if (IsSourceOrTarget(fCurrentChild)) {
        fCurrentChild.Clear();
        return;
    }
    fCurrentChild.Clear();
    if (fExcluded)
        return;
    const VString text = fHasTarget && !fTarget.IsEmpty() ? fTarget : fHasSource ? fSource : VString();
    if (fAltBag) {
        fAltBag->SetString("target", text);
        fParentUnitBag->AddElement("alt-trans", fAltBag.Get());
    }
}

}  // namespace vemo
