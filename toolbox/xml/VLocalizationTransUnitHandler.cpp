#include "toolbox/xml/VLocalizationTransUnitHandler.h"

#include "toolbox/xml/VLocalizationAltTransHandler.h"
#include "toolbox/xml/VLocalizationManager.h"

namespace vemo {

namespace {

const char kSeparator[] = "#}[{@";

bool IsSourceOrTarget(const VString& name)
{
    return name.EqualToUSASCIICString("source") || name.EqualToUSASCIICString("target");
}

}  // namespace

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(bool override, VLocalizationManager* manager)
    : fManager(manager), fOverride(override)
{
}

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(uint32 groupID, const std::vector<VString>& resnameStack,
                                                             VValueBag* groupBag, bool override,
                                                             VLocalizationManager* manager)
    : fManager(manager), fGroupID(groupID), fOverride(override), fResnameStack(resnameStack)
{
    fGroupBag.Set(groupBag);
    if (groupBag != nullptr)
        fUnitBag.Adopt(new VValueBag());
}

void VLocalizationTransUnitHandler::SetAttribute(const VString& name, const VString& value)
{
    if (fInlineDepth > 0)
        return;
    if (fUnitBag)
        fUnitBag->SetString(VValueBag::StKey(name), value);
    if (name.EqualToUSASCIICString("id")) {
        const int32 id = value.GetLong();
        if (id > 0)
            fUnitID = id;
    } else if (name.EqualToUSASCIICString("resname")) {
        fResname = value;
    } else if (name.EqualToUSASCIICString("ot:excludeIf")) {
        CheckPlatformTag(value, false, &fExcluded);
    } else if (name.EqualToUSASCIICString("ot:includeIf")) {
        CheckPlatformTag(value, true, &fExcluded);
    }
}

IXMLHandler* VLocalizationTransUnitHandler::StartElement(const VString& name)
{
    if (IsSourceOrTarget(fCurrentChild)) {
        // Inline markup: its text belongs to the translation.
        ++fInlineDepth;
        Retain();
        return this;
    }
    fCurrentChild = name;
    if (IsSourceOrTarget(name)) {
        Retain();
        return this;
    }
    if (name.EqualToUSASCIICString("alt-trans"))
        return new VLocalizationAltTransHandler(0, fResnameStack, fUnitBag.Get(), false, fManager);
    return nullptr;
}

void VLocalizationTransUnitHandler::SetText(const VString& text)
{
    if (fCurrentChild.EqualToUSASCIICString("source")) {
        fSource.AppendString(text);
        fHasSource = true;
    } else if (fCurrentChild.EqualToUSASCIICString("target")) {
        fTarget.AppendString(text);
        fHasTarget = true;
    }
}

void VLocalizationTransUnitHandler::EndElement(const VString& /*name*/)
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
    if (fUnitBag) {
        fUnitBag->SetString("target", text);
        if (fGroupBag)
            fGroupBag->AddElement("trans-unit", fUnitBag.Get());
    }
    if (fInserted)
        return;
    if (fUnitID != 0 && fGroupID != 0) {
        STRSharpCodes codes;
        codes.fID = static_cast<int32>(fGroupID);
        codes.fIndex = static_cast<uint32>(fUnitID);
        fInserted = fManager->_InsertSTRSharpCodeAndString(codes, text, fOverride);
    }
    if (text.IsEmpty())
        return;
    if (fResnameStack.size() >= 2 && !fResname.IsEmpty()) {
        const VString& inner = fResnameStack[fResnameStack.size() - 1];
        const VString& parent = fResnameStack[fResnameStack.size() - 2];
        if (!inner.IsEmpty() && !parent.IsEmpty() && parent.GetUniChar(1) == u'[' &&
            parent.GetUniChar(parent.GetLength()) == u']') {
            VString key = parent;
            key.AppendCString(kSeparator);
            key.AppendString(inner);
            key.AppendCString(kSeparator);
            key.AppendString(fResname);
            fManager->_InsertDotStringsKeyAndString(key, text, fOverride);
            fInserted = true;
            return;
        }
    }
    if (!fResname.IsEmpty()) {
        fManager->_InsertDotStringsKeyAndString(fResname, text, fOverride);
        fInserted = true;
    }
    for (auto entry = fResnameStack.rbegin(); entry != fResnameStack.rend(); ++entry) {
        fManager->_InsertIDAndStringInAGroup(static_cast<uint32>(fUnitID), text, *entry, fOverride);
        fInserted = true;
    }
}

void VLocalizationTransUnitHandler::CheckPlatformTag(const VString& list, bool isInclude, bool* excluded)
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
    if (any && excluded != nullptr && ((isInclude && !mac) || (!isInclude && mac)))
        *excluded = true;
}

}  // namespace vemo
