/*
 * Collects one unit from parser events, with fCurrentChild naming the open source or target and
 * fInlineDepth counting the elements nested in it. StartElement moves that state, SetText files
 * text by it, and EndElement uses it to tell an inline end, a child's end and the unit's own end
 * apart. Attributes may mark the unit excluded, which takes effect only at its own end.
 */
#include "toolbox/xml/VLocalizationUnitHandler.h"

namespace vemo {

namespace {

bool IsSourceOrTarget(const VString& name)
{
    return name.EqualToUSASCIICString("source") || name.EqualToUSASCIICString("target");
}

}  // namespace

VLocalizationUnitHandler::VLocalizationUnitHandler(const std::vector<VString>& resnameStack, VValueBag* ownerBag,
                                                   const char* listName)
    : fResnameStack(resnameStack), fListName(listName)
{
    fOwnerBag.Set(ownerBag);
    if (ownerBag != nullptr)
        fBag.Adopt(new VValueBag());
}

void VLocalizationUnitHandler::SetAttribute(const VString& name, const VString& value)
{
    // An inline element's attributes must not overwrite the unit's own, such as its id.
    if (fInlineDepth > 0)
        return;
    if (fBag)
        fBag->SetString(VValueBag::StKey(name), value);
    if (name.EqualToUSASCIICString("id")) {
        const int32 id = value.GetLong();
        if (id > 0)
            fID = id;
    } else if (name.EqualToUSASCIICString("resname")) {
        fResname = value;
    } else if (name.EqualToUSASCIICString("ot:excludeIf")) {
        CheckPlatformTag(value, false, &fExcluded);
    } else if (name.EqualToUSASCIICString("ot:includeIf")) {
        CheckPlatformTag(value, true, &fExcluded);
    }
}

IXMLHandler* VLocalizationUnitHandler::StartElement(const VString& name)
{
    if (IsSourceOrTarget(fCurrentChild)) {
        // Inline markup: its text belongs to the translation.
        ++fInlineDepth;
        // The returned handler carries a reference for the caller, so handing out this one takes
        // one more.
        Retain();
        return this;
    }
    fCurrentChild = name;
    if (IsSourceOrTarget(name)) {
        Retain();
        return this;
    }
    return _StartOtherChild(name);
}

void VLocalizationUnitHandler::SetText(const VString& text)
{
    if (fCurrentChild.EqualToUSASCIICString("source")) {
        fSource.AppendString(text);
        fHasSource = true;
    } else if (fCurrentChild.EqualToUSASCIICString("target")) {
        fTarget.AppendString(text);
        fHasTarget = true;
    }
}

void VLocalizationUnitHandler::EndElement(const VString& /*name*/)
{
    if (fInlineDepth > 0) {
        --fInlineDepth;
        return;
    }
    if (IsSourceOrTarget(fCurrentChild)) {
        fCurrentChild.Clear();
        return;
    }
    // Neither inline markup nor source or target is open, so this is the unit's own end. The name
    // of another child may still be set here.
    fCurrentChild.Clear();
    if (fExcluded)
        return;
    // An empty target counts as untranslated: source "Open" with an empty target gives "Open".
    const VString text = fHasTarget && !fTarget.IsEmpty() ? fTarget : fHasSource ? fSource : VString();
    if (fBag) {
        fBag->SetString("target", text);
        if (fOwnerBag)
            fOwnerBag->AddElement(fListName, fBag.Get());
    }
    _EndUnit(text);
}

IXMLHandler* VLocalizationUnitHandler::_StartOtherChild(const VString& /*name*/)
{
    return nullptr;
}

void VLocalizationUnitHandler::_EndUnit(const VString& /*text*/) {}

void VLocalizationUnitHandler::CheckPlatformTag(const VString& list, bool isInclude, bool* excluded)
{
    std::vector<VString> items;
    list.GetSubStrings(u' ', items, false, true);
    bool mac = false;
    bool any = false;
    for (const VString& item : items) {
        if (item.EqualToString(VString("mac"), false)) {
            mac = true;
            any = true;
        } else if (item.EqualToString(VString("win"), false) || item.EqualToString(VString("linux"), false)) {
            any = true;
        }
    }
    // Without a known platform name the list has no effect. Include "win linux" excludes, exclude
    // "win" does not. The flag is only ever set, so both attributes may come in either order.
    if (any && excluded != nullptr && ((isInclude && !mac) || (!isInclude && mac)))
        *excluded = true;
}

}  // namespace vemo
