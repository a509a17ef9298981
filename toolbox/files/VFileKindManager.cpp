/*
 * Keeps the file kinds of the process in a map ordered by identifier and fills it on demand. A
 * lookup searches the map first and asks XMacFile only when nothing matches, so a registered kind
 * hides the system's. Each kind returned carries a reference that the caller must release, apart
 * from the one the map holds. Init has to run before sManager can be used, and nothing here takes
 * a lock.
 */
#include "toolbox/files/VFileKindManager.h"

#include "toolbox/files/mac/XMacFile.h"

namespace vemo {

VFileKindManager* VFileKindManager::sManager = nullptr;

// Two identifiers of which neither is smaller are one key to the map, so "Text/Plain" finds the
// entry of "text/plain".
bool VFileKindManager::Less::operator()(const VString& a, const VString& b) const
{
    return a.CompareToString(b, false) == CR_SMALLER;
}

bool VFileKindManager::Init()
{
    // A second call keeps the existing registry and its kinds.
    if (sManager == nullptr)
        sManager = new VFileKindManager;
    return true;
}

void VFileKindManager::DeInit()
{
    if (VFileKindManager* manager = sManager) {
        // The pointer is cleared before the release, so code that runs while the registry is
        // destroyed finds null and not a dying object.
        sManager = nullptr;
        manager->Release();
    }
}

VFileKindManager::VFileKindManager() : fTexts{VString("All"), VString("All readable documents")} {}

VFileKind* VFileKindManager::RetainFileKind(const VString& id)
{
    if (const auto found = fKinds.find(id); found != fKinds.end()) {
        VFileKind* kind = found->second.Get();
        if (kind != nullptr)
            kind->Retain();
        return kind;
    }
    VFileKind* kind = XMacFile::CreatePublicFileKind(id);
    if (kind == nullptr)
        return nullptr;
    // Two owners need a reference: the map entry made on the next line and the caller.
    kind->Retain();
    fKinds[id] = VRefPtr<VFileKind>(kind);
    return kind;
}

void VFileKindManager::RegisterPrivateFileKind(const VString& id, const std::vector<VString>& osKinds,
                                               const VString& description, const std::vector<VString>& extensions,
                                               const std::vector<VString>& parentIDs)
{
    VRefPtr<VFileKind> kind(VFileKind::Create(id, osKinds, description, extensions, parentIDs, false));
    // An equal key keeps its first spelling; its kind is replaced.
    fKinds[id] = kind;
}

void VFileKindManager::RegisterPrivateFileKind(const VString& id, const VString& description,
                                               const std::vector<VString>& extensions,
                                               const std::vector<VString>& parentIDs)
{
    // No OS kinds are given, so MatchOsKind never finds this kind.
    RegisterPrivateFileKind(id, {}, description, extensions, parentIDs);
}

void VFileKindManager::RegisterLocalizedString(long index, const VString& text)
{
    // An empty text is ignored, which keeps the default or the earlier text. An index other than 0
    // or 1 would fall outside the array.
    if ((index == 0 || index == 1) && !text.IsEmpty())
        fTexts[index] = text;
}

void VFileKindManager::GetLocalizedString(long index, VString& out) const
{
    // For another index `out` keeps what the caller had in it.
    if (index == 0 || index == 1)
        out = fTexts[index];
}

VFileKind* VFileKindManager::RetainFirstFileKindMatchingWithExtension(const VString& extension)
{
    // The walk follows the order of the identifiers, not of registration, so of two kinds that
    // share an extension the one with the smaller identifier wins.
    for (const auto& [id, kind] : fKinds) {
        if (kind.Get() == nullptr)
            continue;
        for (const VString& own : kind->GetExtensions()) {
            if (own.EqualToString(extension, false)) {
                kind->Retain();
                return kind.Get();
            }
        }
    }
    VFileKind* kind = XMacFile::CreatePublicFileKindFromExtension(extension);
    if (kind == nullptr)
        return nullptr;
    // The map may already hold this identifier with a kind that does not list the extension. That
    // entry stays as it is, and the new kind goes to the caller alone.
    if (fKinds.find(kind->GetID()) == fKinds.end()) {
        kind->Retain();
        fKinds[kind->GetID()] = VRefPtr<VFileKind>(kind);
    }
    return kind;
}

VFileKind* VFileKindManager::RetainFirstFileKindMatchingWithOsKind(const VString& osKind)
{
    for (const auto& [id, kind] : fKinds) {
        if (kind.Get() != nullptr && kind->MatchOsKind(osKind)) {
            kind->Retain();
            return kind.Get();
        }
    }
    // Unlike the extension lookup, the system's answer is not stored, so the next call asks again.
    return XMacFile::CreatePublicFileKindFromOsKind(osKind);
}

}  // namespace vemo
