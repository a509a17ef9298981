/*
 * Decides under which keys a unit's text can be found later. The base class calls back into
 * _StartOtherChild and _EndUnit; the latter may file one text several times: by group and unit
 * number, by resname, and in the table of each enclosing group. A unit inside a bracketed parent
 * group gets a composed key in place of the last two.
 */
#include "toolbox/xml/VLocalizationTransUnitHandler.h"

#include "toolbox/xml/VLocalizationAltTransHandler.h"
#include "toolbox/xml/VLocalizationManager.h"

namespace vemo {

namespace {

const char kSeparator[] = "#}[{@";

}  // namespace

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(bool override, VLocalizationManager* manager)
    : fManager(manager), fOverride(override)
{
}

VLocalizationTransUnitHandler::VLocalizationTransUnitHandler(uint32 groupID, const std::vector<VString>& resnameStack,
                                                             VValueBag* groupBag, bool override,
                                                             VLocalizationManager* manager)
    : VLocalizationUnitHandler(resnameStack, groupBag, "trans-unit"), fManager(manager), fGroupID(groupID),
      fOverride(override)
{
}

IXMLHandler* VLocalizationTransUnitHandler::_StartOtherChild(const VString& name)
{
    if (name.EqualToUSASCIICString("alt-trans"))
        return new VLocalizationAltTransHandler(0, fResnameStack, fBag.Get(), false, fManager);
    return nullptr;
}

void VLocalizationTransUnitHandler::_EndUnit(const VString& text)
{
    // A unit that has been stored is not stored again if its end is handled twice.
    if (fInserted)
        return;
    // The numbered entry is made even for an empty text, and it does not keep the text from
    // getting named entries below.
    if (fID != 0 && fGroupID != 0) {
        STRSharpCodes codes;
        codes.fID = static_cast<int32>(fGroupID);
        codes.fIndex = static_cast<uint32>(fID);
        fInserted = fManager->_InsertSTRSharpCodeAndString(codes, text, fOverride);
    }
    if (text.IsEmpty())
        return;
    if (fResnameStack.size() >= 2 && !fResname.IsEmpty()) {
        const VString& inner = fResnameStack[fResnameStack.size() - 1];
        const VString& parent = fResnameStack[fResnameStack.size() - 2];
        if (!inner.IsEmpty() && !parent.IsEmpty() && parent.GetUniChar(1) == u'[' &&
            parent.GetUniChar(parent.GetLength()) == u']') {
            // With groups "[Form]" and "Button" around a unit "title", the key becomes
            // "[Form]#}[{@Button#}[{@title".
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
    // Outer groups get the text too, so their ordered strings include those of units in the groups
    // nested inside them.
    for (auto entry = fResnameStack.rbegin(); entry != fResnameStack.rend(); ++entry) {
        fManager->_InsertIDAndStringInAGroup(static_cast<uint32>(fID), text, *entry, fOverride);
        fInserted = true;
    }
}

}  // namespace vemo
