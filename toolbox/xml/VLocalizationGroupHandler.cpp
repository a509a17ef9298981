/*
 * Follows nested XLIFF groups with a single handler and a stack of levels, which starts with one
 * level for the outermost group. StartElement pushes a level for an inner group, SetAttribute
 * writes to the last level, and EndElement gives that level's bag to the manager and pops it. Once
 * the outermost group has ended the stack is empty and further calls do nothing.
 */
#include "toolbox/xml/VLocalizationGroupHandler.h"

#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VLocalizationTransUnitHandler.h"

namespace vemo {

VLocalizationGroupHandler::VLocalizationGroupHandler(bool override, VLocalizationManager* manager)
    : fManager(manager), fOverride(override), fLevels(1)
{
}

std::vector<VString> VLocalizationGroupHandler::_ResnameStack() const
{
    std::vector<VString> stack;
    for (const Level& level : fLevels)
        stack.push_back(level.fResname);
    return stack;
}

void VLocalizationGroupHandler::SetAttribute(const VString& name, const VString& value)
{
    if (fLevels.empty())
        return;
    Level& level = fLevels.back();
    if (!level.fBag)
        level.fBag.Adopt(new VValueBag());
    if (name.EqualToUSASCIICString("id")) {
        // An id that reads as 0 leaves the level's current id alone, which for an inner group is
        // the one copied from the outer group.
        const int32 id = value.GetLong();
        if (id != 0)
            level.fGroupID = static_cast<uint32>(id);
    } else if (name.EqualToUSASCIICString("resname")) {
        if (!value.IsEmpty())
            level.fResname = value;
    } else if (name.EqualToUSASCIICString("restype")) {
        level.fRestype = value;
    }
    level.fBag->SetString(VValueBag::StKey(name), value);
}

IXMLHandler* VLocalizationGroupHandler::StartElement(const VString& name)
{
    if (fLevels.empty())
        return nullptr;
    if (name.EqualToUSASCIICString("trans-unit")) {
        const Level& level = fLevels.back();
        // The unit gets the group's bag only if the group has a restype, since EndElement hands no
        // other bag to the manager.
        return new VLocalizationTransUnitHandler(level.fGroupID, _ResnameStack(),
                                                 level.fRestype.IsEmpty() ? nullptr : level.fBag.Get(), fOverride,
                                                 fManager);
    }
    if (name.EqualToUSASCIICString("group")) {
        Level inner;
        inner.fGroupID = fLevels.back().fGroupID;
        fLevels.push_back(inner);
        // The caller gets a reference with each handler it is given, so handing out this object
        // again takes one more.
        Retain();
        return this;
    }
    return nullptr;
}

void VLocalizationGroupHandler::EndElement(const VString& /*name*/)
{
    if (fLevels.empty())
        return;
    Level& level = fLevels.back();
    if (level.fBag && !level.fRestype.IsEmpty()) {
        if (!level.fResname.IsEmpty())
            level.fBag->SetString("resname", level.fResname);
        fManager->_InsertGroupBag(level.fResname, level.fRestype, level.fBag.Get());
    }
    fLevels.pop_back();
}

}  // namespace vemo
