/*
 * Answers questions about one document kind from lists fixed at construction, and leaves
 * conformance to the platform. Extension and OS kind lookups walk those lists in order, and the
 * first entry is the preferred one. Conformance to an identifier goes through the registry to find
 * the other kind, then on to XMacFile with both kinds.
 */
#include "toolbox/files/VFileKind.h"

#include "toolbox/files/VFileKindManager.h"
#include "toolbox/files/mac/XMacFile.h"

namespace vemo {

VFileKind::VFileKind(const VString& id, const std::vector<VString>& osKinds, const VString& description,
                     const std::vector<VString>& extensions, const std::vector<VString>& parentIDs, bool isPublic)
    : fDescription(description), fID(id), fOsKinds(osKinds), fExtensions(extensions), fParentIDs(parentIDs),
      fIsPublic(isPublic)
{
}

VFileKind* VFileKind::Create(const VString& id, const std::vector<VString>& osKinds, const VString& description,
                             const std::vector<VString>& extensions, const std::vector<VString>& parentIDs,
                             bool isPublic)
{
    return new VFileKind(id, osKinds, description, extensions, parentIDs, isPublic);
}

bool VFileKind::MatchExtension(const VString& extension) const
{
    for (const VString& own : fExtensions) {
        // `false` turns off the case and diacritics distinction, so "TXT" matches a stored "txt".
        // No dot is stripped, so the argument has to be in the same form as the stored entries.
        if (own.EqualToString(extension, false))
            return true;
    }
    return false;
}

bool VFileKind::MatchOsKind(const VString& osKind) const
{
    for (const VString& own : fOsKinds) {
        if (own.EqualToStringRaw(osKind))
            return true;
    }
    return false;
}

bool VFileKind::GetPreferredExtension(VString& out) const
{
    if (fExtensions.empty()) {
        // The caller's string is emptied so that a value from an earlier call is not mistaken for
        // an answer.
        out.Clear();
        return false;
    }
    out = fExtensions.front();
    return true;
}

bool VFileKind::GetPreferredOsKind(VString& out) const
{
    if (fOsKinds.empty()) {
        out.Clear();
        return false;
    }
    out = fOsKinds.front();
    return true;
}

bool VFileKind::GetParentIDs(std::vector<VString>& out) const
{
    // The whole list is copied over `out`, so without parents the caller gets an empty list
    // together with false.
    out = fParentIDs;
    return !out.empty();
}

bool VFileKind::ConformsTo(const VFileKind& other) const
{
    return XMacFile::IsFileKindConformsTo(*this, other);
}

bool VFileKind::ConformsTo(const VString& id) const
{
    // Without the registry there is no way to turn the identifier into a kind, so the answer is
    // false rather than an error.
    if (VFileKindManager::sManager == nullptr)
        return false;
    // This lookup may create the public kind and add it to the registry. It hands over one
    // reference, which is released below once the answer is known.
    VFileKind* other = VFileKindManager::sManager->RetainFileKind(id);
    if (other == nullptr)
        return false;
    const bool conforms = ConformsTo(*other);
    other->Release();
    return conforms;
}

}  // namespace vemo
