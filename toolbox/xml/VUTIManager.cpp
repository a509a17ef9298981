/*
 * Fills a table of types from parsed property lists, links them and answers tag and conformance
 * queries from it. The parser's handler is built with this manager, and a type enters fTable
 * through AddNewUTI, while parents not yet known stand as placeholders. ProcessExtractedUTIs then
 * compares all pairs in the table, replaces placeholders by real links and passes the types on to
 * the file-kind manager. Queries walk the real links only, so they need that step to have run. The
 * table owns a reference to each type.
 */
#include "toolbox/xml/VUTIManager.h"

#include <mutex>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileKindManager.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VUTIManagerXMLHandler.h"
#include "toolbox/xml/VXMLParser.h"

namespace vemo {

namespace {

// The tag classes the lookups know, matched ignoring case; another class matches no type.
const char kExtensionClass[] = "public.filename-extension";
const char kOSTypeClass[] = "com.apple.ostype";
const char kMIMETypeClass[] = "public.mime-type";

std::mutex& SingletonMutex()
{
    // A local static is built on first use, so the lock works even during static initialization.
    static std::mutex mutex;
    return mutex;
}

void PushLoopError(const VUTI& child, const VUTI& parent)
{
    auto* error = new VErrorBase(VE_INVALID_PARAMETER);
    error->SetString(VString("message"), VString("the declared type hierarchy loops"));
    error->SetString(VString("identifier"), child.GetIdentifier());
    error->SetString(VString("parent"), parent.GetIdentifier());
    _PushRetainedError(error);
}

}  // namespace

VUTIManager* VUTIManager::fSingleton = nullptr;

VUTIManager* VUTIManager::GetUTIManager()
{
    std::lock_guard lock(SingletonMutex());
    if (fSingleton == nullptr)
        fSingleton = new VUTIManager();
    return fSingleton;
}

bool VUTIManager::DeInit()
{
    Delete();
    return true;
}

void VUTIManager::Delete()
{
    VUTIManager* manager = nullptr;
    {
        std::lock_guard lock(SingletonMutex());
        manager = fSingleton;
        fSingleton = nullptr;
    }
    // Released outside the lock, because the destructor may run here and the mutex is not
    // recursive.
    if (manager != nullptr)
        manager->Release();
}

VUTIManager::VUTIManager() : fParser(std::make_unique<VXMLParser>()), fHandler(nullptr)
{
    VXMLParser::Init();
    fHandler = new VUTIManagerXMLHandler(this);
}

VUTIManager::~VUTIManager()
{
    fHandler->Release();
    VXMLParser::DeInit();
    fParser.reset();  // before the table its handler filled
    // Linked types hold each other, so releasing the table alone would leak them. With A the
    // parent of B, A is held by the table and by B; detaching leaves the table's reference, which
    // ReleaseMap then drops. No type can die during this loop, as the table still holds it.
    for (const auto& [id, uti] : fTable)
        uti->_Detach();
    VUTI::ReleaseMap(fTable);
}

bool VUTIManager::LoadXMLFile(VFile* file)
{
    if (file == nullptr || !file->Exists())
        return false;
    // The types the handler took before a fault count: the parse's own
    // result decides nothing here.
    (void)fParser->Parse(file->GetPath(), fHandler, XML_ValidateNever);
    // Runs over the whole table, so a placeholder from an earlier file can be resolved by a type
    // in this one.
    return ProcessExtractedUTIs();
}

bool VUTIManager::AnalyzeXMLFile(const VFile* file)
{
    if (file != nullptr)
        (void)fParser->Parse(file->GetPath(), fHandler, XML_ValidateNever);  // the handler keeps what it read
    return false;
}

bool VUTIManager::AddNewUTI(VUTI* uti)
{
    if (uti == nullptr || uti->GetIdentifier().IsEmpty())
        return false;
    // The first declaration of an identifier wins; a later one is refused and not retained.
    if (!fTable.emplace(uti->GetIdentifier(), uti).second)
        return false;
    uti->Retain();
    return true;
}

VUTI* VUTIManager::GetUTI(const VString& identifier) const
{
    const auto found = fTable.find(identifier);
    // The pointer is borrowed: a caller who keeps it beyond the table's life must retain it.
    return found == fTable.end() ? nullptr : found->second;
}

bool VUTIManager::ProcessExtractedUTIs()
{
    bool noLoop = true;
    for (const auto& [aID, a] : fTable) {
        for (const auto& [bID, b] : fTable) {
            // A type that names itself as a parent keeps that placeholder, which the walks skip.
            if (a == b || a->GetIdentifier().EqualToString(b->GetIdentifier(), false))
                continue;
            // Works on a retained copy, because linking changes B's own map during the loop and
            // drops the placeholder p still points to.
            VUTIMap parents = b->GetParentUTIsMap();
            for (const auto& [pID, p] : parents) {
                if (!p->IsTemporary() || !p->GetIdentifier().EqualToString(a->GetIdentifier(), false))
                    continue;
                if (a->IsChildOrChildOfAParent(b) || a->IsParent(p))
                    continue;
                // A already conforms to B: making A a parent of B closes a
                // loop.
                if (a->ConformsToIdentifier(b->GetIdentifier())) {
                    // Suppose X and Y each declare the other as parent. With A = X and B = Y the
                    // link is made, since X's parent is still a placeholder. With A = Y and B = X,
                    // Y already conforms to X, so this second link is refused.
                    PushLoopError(*b, *a);
                    noLoop = false;
                    continue;
                }
                // The placeholder must go first: AddParentUTI ignores an identifier already listed
                // and would leave it in place.
                b->RemoveTemporaryUTI(a->GetIdentifier());
                a->AddChildUTI(b);
                b->AddParentUTI(a);
            }
            VUTI::ReleaseMap(parents);
        }
    }

    if (VFileKindManager::sManager != nullptr) {
        for (const auto& [id, uti] : fTable) {
            // The raw description stands in when there is no localization manager, no translation
            // or an empty one.
            VString description;
            if (fLocalizationManager == nullptr ||
                !fLocalizationManager->LocalizeStringWithDotStringsKey(uti->GetDescription(), description) ||
                description.IsEmpty())
                description = uti->GetDescription();
            std::vector<VString> parentIDs;
            // Unresolved placeholders are included, so the kind is registered with every parent it
            // declares.
            for (const auto& [parentID, parent] : uti->GetParents())
                parentIDs.push_back(parent->GetIdentifier());
            VFileKindManager::sManager->RegisterPrivateFileKind(uti->GetIdentifier(), uti->GetOSTypesVector(),
                                                                description, uti->GetExtensionsVector(), parentIDs);
        }
    }
    return noLoop;
}

std::vector<VUTI*>* VUTIManager::UTTypeCreateAllIdentifiersForTag(const VString& tagClass, const VString& tag,
                                                                  const VString& /*conformingTo*/)
{
    if (tagClass.IsEmpty() || tag.IsEmpty())
        return nullptr;
    auto* list = new std::vector<VUTI*>();
    for (const auto& [id, uti] : fTable) {
        // Stays false for an unknown tag class, which therefore gives an empty list rather than
        // null.
        bool conforms = false;
        if (tagClass.EqualToString(VString(kExtensionClass), false))
            conforms = uti->ConformsToExtension(tag);
        else if (tagClass.EqualToString(VString(kOSTypeClass), false))
            conforms = uti->ConformsToOSType(tag);
        else if (tagClass.EqualToString(VString(kMIMETypeClass), false))
            conforms = uti->ConformsToMIMEType(tag);
        if (conforms) {
            uti->Retain();
            list->push_back(uti);
        }
    }
    return list;
}

VUTI* VUTIManager::UTTypeCreatePreferredIdentifierForTag(const VString& tagClass, const VString& tag,
                                                         const VString& conformingTo)
{
    if (tagClass.IsEmpty() || tag.IsEmpty())
        return nullptr;
    // Each entry holds the reference its lookup returned.
    std::vector<VUTI*> candidates;
    for (const auto& [id, uti] : fTable) {
        VUTI* candidate = nullptr;
        if (tagClass.EqualToString(VString(kExtensionClass), false))
            candidate = uti->GetHighestParentThatConformsToExtension(tag);
        else if (tagClass.EqualToString(VString(kOSTypeClass), false))
            candidate = uti->GetHighestParentThatConformsToOSType(tag);
        else if (tagClass.EqualToString(VString(kMIMETypeClass), false))
            candidate = uti->GetHighestParentThatConformsToMIMEType(tag);
        if (candidate == nullptr)
            continue;
        // Several types can lead to the same ancestor, so a candidate already listed is dropped
        // along with its extra reference.
        bool keep = conformingTo.IsEmpty() || candidate->ConformsToIdentifier(conformingTo);
        for (VUTI* listed : candidates)
            keep = keep && listed != candidate;
        if (keep)
            candidates.push_back(candidate);
        else
            candidate->Release();
    }
    if (candidates.empty())
        return nullptr;
    bool anyPublic = false;
    bool anyPrivate = false;
    for (VUTI* candidate : candidates) {
        if (candidate->IsPublic())
            anyPublic = true;
        else
            anyPrivate = true;
    }
    VUTI* result = nullptr;
    for (VUTI* candidate : candidates) {
        // The public rule applies only when both sorts are present: of a private type followed by
        // "public.y" the second wins, while among private types alone the first does. Order
        // follows the table's identifiers. Only the winner keeps its reference, for the caller.
        if (result == nullptr && (!(anyPublic && anyPrivate) || candidate->IsPublic()))
            result = candidate;
        else
            candidate->Release();
    }
    return result;
}

bool VUTIManager::UTTypeConformsTo(VFile* file, const VString& identifier)
{
    if (file == nullptr || !file->Exists() || identifier.IsEmpty())
        return false;
    VString extension;
    file->GetExtension(extension);
    VUTI* byExtension = extension.IsEmpty()
                            ? nullptr
                            : UTTypeCreatePreferredIdentifierForTag(VString(kExtensionClass), extension, VString());
    uint32 kind = 0;
    // Without a readable Mac file type the extension decides alone.
    if (file->MAC_GetKind(&kind) != VE_OK) {
        const bool result = byExtension != nullptr && byExtension->ConformsToIdentifier(identifier);
        if (byExtension != nullptr)
            byExtension->Release();
        return result;
    }
    VString kindText;
    kindText.FromOsType(kind);
    VUTI* byType = UTTypeCreatePreferredIdentifierForTag(VString(kOSTypeClass), kindText, VString());
    // When the two disagree, the Mac file type wins only if it is a descendant of the extension's
    // type, and so the more specific one. If the extension gives T and the file type gives a child
    // of T, the child decides; for unrelated types the extension does.
    VUTI* deciding = nullptr;
    if (byExtension == nullptr)
        deciding = byType;
    else if (byType == nullptr)
        deciding = byExtension;
    else if (byExtension->GetIdentifier().EqualToString(byType->GetIdentifier(), false))
        deciding = byExtension;
    else if (byType->IsParent(byExtension))
        deciding = byType;
    else
        deciding = byExtension;
    // Computed before the releases, since deciding only borrows one of the two references.
    const bool result = deciding != nullptr && deciding->ConformsToIdentifier(identifier);
    if (byExtension != nullptr)
        byExtension->Release();
    if (byType != nullptr)
        byType->Release();
    return result;
}

}  // namespace vemo
