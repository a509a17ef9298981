/*
 * Keeps a graph of types linked both ways through fParents and fChildren, where each map entry
 * owns a reference. Tag and identifier queries start at the type itself and climb the parents,
 * while the IsParent and IsChild family looks only at linked types. The walks keep no record of
 * visited types, so they end only if the real links form no loop. Linked types keep each other
 * alive, so _Detach has to be called before they can go away.
 */
#include "toolbox/xml/VUTI.h"

namespace vemo {

namespace {

bool Listed(const std::vector<VString>& tags, const VString& tag)
{
    for (const VString& item : tags) {
        if (item.EqualToString(tag, false))
            return true;
    }
    return false;
}

// The copy shares the types and owns one reference for each entry, which ReleaseMap gives back.
VUTIMap CopyMap(const VUTIMap& map)
{
    for (const auto& [id, uti] : map)
        uti->Retain();
    return map;
}

}  // namespace

VUTI::~VUTI()
{
    _Detach();
}

void VUTI::ReleaseMap(VUTIMap& map)
{
    // The map is emptied before the first Release, so a destructor run by it never meets a
    // half-released map.
    VUTIMap old;
    old.swap(map);
    for (const auto& [id, uti] : old)
        uti->Release();
}

void VUTI::_AddTag(std::vector<VString>& tags, const VString& tag)
{
    if (!Listed(tags, tag))
        tags.push_back(tag);
}

void VUTI::_Add(VUTIMap& map, VUTI* uti)
{
    if (uti == nullptr || uti->GetIdentifier().IsEmpty())
        return;
    // Retains only on a real insertion, so a duplicate leaves the count alone. The key is the
    // identifier as it is now and does not follow a later SetIdentifier.
    if (map.emplace(uti->GetIdentifier(), uti).second)
        uti->Retain();
}

void VUTI::GetAllExtensionsVector(std::vector<VString>& out) const
{
    // The list is not cleared first, so tags the caller already has in it are not repeated either.
    for (const VString& tag : fExtensions)
        _AddTag(out, tag);
    for (const auto& [id, parent] : fParents) {
        if (!parent->IsTemporary())
            parent->GetAllExtensionsVector(out);
    }
}

// The search stops at the first holder of the tag, so a type that has it hides its ancestors.
// Parents are tried in identifier order: if "a.x" and "b.x" both have the tag, "a.x" is returned.
// The one reference taken at the hit passes up through the recursion to the caller.
VUTI* VUTI::_HighestParentFor(TagClass tagClass, const VString& tag)
{
    const std::vector<VString>& tags = tagClass == TagClass::kExtension ? fExtensions
                                       : tagClass == TagClass::kOSType  ? fOSTypes
                                                                        : fMIMETypes;
    if (Listed(tags, tag)) {
        Retain();
        return this;
    }
    for (const auto& [id, parent] : fParents) {
        if (parent->IsTemporary())
            continue;
        if (VUTI* found = parent->_HighestParentFor(tagClass, tag))
            return found;
    }
    return nullptr;
}

VUTI* VUTI::GetHighestParentThatConformsToExtension(const VString& tag)
{
    return _HighestParentFor(TagClass::kExtension, tag);
}

VUTI* VUTI::GetHighestParentThatConformsToOSType(const VString& tag)
{
    return _HighestParentFor(TagClass::kOSType, tag);
}

VUTI* VUTI::GetHighestParentThatConformsToMIMEType(const VString& tag)
{
    return _HighestParentFor(TagClass::kMIMEType, tag);
}

bool VUTI::ConformsToExtension(const VString& tag)
{
    VUTI* found = GetHighestParentThatConformsToExtension(tag);
    // Only the answer matters here, so the reference that came with it is dropped.
    if (found != nullptr)
        found->Release();
    return found != nullptr;
}

bool VUTI::ConformsToOSType(const VString& tag)
{
    VUTI* found = GetHighestParentThatConformsToOSType(tag);
    if (found != nullptr)
        found->Release();
    return found != nullptr;
}

bool VUTI::ConformsToMIMEType(const VString& tag)
{
    VUTI* found = GetHighestParentThatConformsToMIMEType(tag);
    if (found != nullptr)
        found->Release();
    return found != nullptr;
}

bool VUTI::ConformsToIdentifier(const VString& identifier) const
{
    if (identifier.IsEmpty())
        return false;
    // A type conforms to itself, unlike in IsParent, which starts at the parents.
    if (fIdentifier.EqualToString(identifier, false))
        return true;
    for (const auto& [id, parent] : fParents) {
        if (!parent->IsTemporary() && parent->ConformsToIdentifier(identifier))
            return true;
    }
    return false;
}

VUTIMap VUTI::GetParentUTIsMap() const
{
    return CopyMap(fParents);
}

void VUTI::SetParentUTIsMap(const VUTIMap& map)
{
    // Copying before releasing keeps types that are in both maps alive and lets the caller pass
    // this type's own map.
    VUTIMap copy = CopyMap(map);
    ReleaseMap(fParents);
    fParents.swap(copy);
}

VUTIMap VUTI::GetChildrenUTIsMap() const
{
    return CopyMap(fChildren);
}

void VUTI::SetChildrenUTIsMap(const VUTIMap& map)
{
    VUTIMap copy = CopyMap(map);
    ReleaseMap(fChildren);
    fChildren.swap(copy);
}

bool VUTI::IsParent(const VUTI* uti) const
{
    if (uti == nullptr)
        return false;
    for (const auto& [id, parent] : fParents) {
        if (parent->IsTemporary())
            continue;
        if (parent->GetIdentifier().EqualToString(uti->GetIdentifier(), false) || parent->IsParent(uti))
            return true;
    }
    return false;
}

// Differs from IsParent in that a direct placeholder with the identifier counts too. Deeper levels
// go through IsParent and so see real parents only.
bool VUTI::CouldBeAParent(const VUTI* uti) const
{
    if (uti == nullptr)
        return false;
    for (const auto& [id, parent] : fParents) {
        if (parent->GetIdentifier().EqualToString(uti->GetIdentifier(), false))
            return true;
        if (!parent->IsTemporary() && parent->IsParent(uti))
            return true;
    }
    return false;
}

bool VUTI::IsChild(const VUTI* uti) const
{
    if (uti == nullptr)
        return false;
    for (const auto& [id, child] : fChildren) {
        if (child->IsTemporary())
            continue;
        if (child->GetIdentifier().EqualToString(uti->GetIdentifier(), false) || child->IsChild(uti))
            return true;
    }
    return false;
}

bool VUTI::CouldBeAChild(const VUTI* uti) const
{
    if (uti == nullptr)
        return false;
    for (const auto& [id, child] : fChildren) {
        if (child->GetIdentifier().EqualToString(uti->GetIdentifier(), false))
            return true;
        if (!child->IsTemporary() && child->IsChild(uti))
            return true;
    }
    return false;
}

// True when the given type lies below this one or below any real ancestor of it, so siblings under
// a common parent count.
bool VUTI::IsChildOrChildOfAParent(const VUTI* uti) const
{
    if (IsChild(uti))
        return true;
    for (const auto& [id, parent] : fParents) {
        if (!parent->IsTemporary() && parent->IsChildOrChildOfAParent(uti))
            return true;
    }
    return false;
}

void VUTI::RemoveTemporaryUTI(const VString& identifier)
{
    for (VUTIMap* map : {&fParents, &fChildren}) {
        const auto found = map->find(identifier);
        if (found != map->end() && found->second->IsTemporary()) {
            VUTI* uti = found->second;
            // The entry goes before its reference, so the map never points to a destroyed type.
            map->erase(found);
            uti->Release();
        }
    }
}

// A linked parent and child hold references to each other, and neither count can reach zero until
// one side is detached.
void VUTI::_Detach()
{
    ReleaseMap(fParents);
    ReleaseMap(fChildren);
}

}  // namespace vemo
